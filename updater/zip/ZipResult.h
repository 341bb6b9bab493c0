#pragma once
// Results of the zip reader and of ExtractZip: 0 for success, a distinct code for each failure.
// (ExtractZip also returns -1 when it could not start at all.)
enum ZipResult : int {
    kZipOk = 0,
    kZipBadArgument = 1,     // null handle or name, index out of range
    kZipFileError = 2,       // the archive cannot be opened, or a target file cannot be created
    kZipReadFailed = 3,      // reading or inflating failed, data short or not matching its checksum
    kZipHeaderMismatch = 4,  // an entry's local header does not match its directory record
    kZipWriteFailed = 5,     // writing a target file failed
    kZipPathTooLong = 6,     // a name or path does not fit its 260-character buffer
    kZipLinkRefused = 7,     // a symbolic-link entry (never created as a link, never followed)
    kZipNameRefused = 8,     // an absolute, drive-like or ".." entry name
    kZipFolderFailed = 9     // an entry's folder could not be made
};
