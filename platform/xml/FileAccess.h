#pragma once
// What the XML piece asks of the file system: the one part of it that differs per OS. Paths are
// code page 936 text like every name in this system; canonical paths are compared with each other
// only, so their form is the OS's business.
#include <cstddef>
#include <string>

namespace xml {

class FileAccess {
public:
    // Reads a whole regular file of at most maxSize bytes; false with the reason in *error.
    static bool ReadWhole(const std::string& path, std::size_t maxSize, std::string& content, std::string* error);

    // The absolute path of an existing file with every link resolved; "" when there is none.
    static std::string CanonicalPath(const std::string& path);

    // The canonical path of relativeName taken from the document's folder, when it lies in that
    // folder or below; "" for an absolute name, a name outside the folder, or a missing file.
    static std::string CanonicalPathBeside(const std::string& documentPath, const std::string& relativeName);

    // The address libxml2 is given for a document at path, from which it forms the addresses of
    // the files the document names (its DTD).
    static std::string UrlOfPath(const std::string& path);

    // The local path an address names (a file: URL or a plain path); "" for any other scheme.
    static std::string PathOfUrl(const char* url);
};

}  // namespace xml
