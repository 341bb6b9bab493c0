/*
 * Checks how a system error number becomes an exception with a cause, a portable error, a file
 * name and a message. The exceptions are built in three ways: directly from a cause, from a given
 * system number, or from the error last recorded with fs::RecordError. That record is the state
 * shared between the recording calls and FromLastError, LastOsError and LastErrorText, and it has
 * to be separate for each thread.
 */
#include "platform/fs/FileException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <thread>

namespace {

TEST(FileException, DefaultsAreNoCauseNoOsErrorNoName) {
    fs::FileException e;
    EXPECT_EQ(e.m_cause, fs::FileException::none);
    // The default is -1, not 0: an error recorded without a system number reads back as 0 further
    // down.
    EXPECT_EQ(e.m_lOsError, -1);
    EXPECT_EQ(e.m_strFileName, "");
}

// System error numbers of the two families, named here without their headers.
#ifdef _WIN32
constexpr long kNotFound = 2, kPathNotFound = 3, kTooManyOpen = 4, kAccessDenied = 5, kBadHandle = 6, kSeekFailed = 25,
               kSharing = 32, kLock = 33, kDiskFull = 112, kNameTooLong = 206, kDirNotEmpty = 145, kExists = 183,
               kNoUnicode = 1113, kIoDevice = 1117, kOther = 1460;
#else
// One table of cases serves both families because the names are the same. kOther has to be a
// number that the mapping does not list, since its case expects the fallback pair of other and
// generic.
constexpr long kNotFound = ENOENT, kPathNotFound = ENOTDIR, kTooManyOpen = EMFILE, kAccessDenied = EACCES,
               kBadHandle = EBADF, kSeekFailed = ESPIPE, kSharing = EAGAIN, kLock = ENOLCK, kDiskFull = ENOSPC,
               kNameTooLong = ENAMETOOLONG, kDirNotEmpty = ENOTEMPTY, kExists = EEXIST, kNoUnicode = EILSEQ,
               kIoDevice = EIO, kOther = ECONNRESET;
#endif

// Several errors share one cause: pathNotFound, nameTooLong and unnamable all become badPath, and
// exists becomes accessDenied. m_error keeps the finer distinction, so both fields are compared in
// each case.
TEST(FileException, ReasonAndCauseFollowTheOsError) {
    struct Case {
        long osError;
        fs::Error error;
        fs::FileException::Cause cause;
    } cases[] = {
        {kNotFound, fs::Error::notFound, fs::FileException::fileNotFound},
        {kPathNotFound, fs::Error::pathNotFound, fs::FileException::badPath},
        {kAccessDenied, fs::Error::accessDenied, fs::FileException::accessDenied},
        {kTooManyOpen, fs::Error::tooManyOpenFiles, fs::FileException::tooManyOpenFiles},
        {kDiskFull, fs::Error::diskFull, fs::FileException::diskFull},
        {kSharing, fs::Error::sharingViolation, fs::FileException::sharingViolation},
        {kLock, fs::Error::lockViolation, fs::FileException::lockViolation},
        {kIoDevice, fs::Error::ioError, fs::FileException::hardIO},
        {kBadHandle, fs::Error::badHandle, fs::FileException::invalidFile},
        {kNameTooLong, fs::Error::nameTooLong, fs::FileException::badPath},
        {kNoUnicode, fs::Error::unnamable, fs::FileException::badPath},
        {kSeekFailed, fs::Error::badSeek, fs::FileException::badSeek},
        {kExists, fs::Error::exists, fs::FileException::accessDenied},
        {kDirNotEmpty, fs::Error::notEmpty, fs::FileException::generic},
        {kOther, fs::Error::other, fs::FileException::generic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.osError);
        fs::FileException e = fs::FileException::FromOsError(c.osError, "x");
        EXPECT_EQ(e.m_error, c.error);
        EXPECT_EQ(e.m_cause, c.cause);
        EXPECT_EQ(e.m_lOsError, c.osError);
        EXPECT_EQ(e.m_strFileName, "x");
    }
}

TEST(FileException, TheLastErrorOfThisThreadIsTheOneReported) {
    fs::RecordError(fs::Error::sharingViolation, kSharing);
    // The other thread records its error later than this one and is joined before the check. A
    // record shared by the whole process would therefore give diskFull below instead of
    // sharingViolation.
    std::thread other([] { fs::RecordError(fs::Error::diskFull, kDiskFull); });
    other.join();
    const fs::FileException e = fs::FileException::FromLastError("in use.bin");
    EXPECT_EQ(e.m_error, fs::Error::sharingViolation);
    EXPECT_EQ(e.m_cause, fs::FileException::sharingViolation);
    EXPECT_EQ(e.m_lOsError, kSharing);
    EXPECT_FALSE(fs::LastErrorText().empty());

    fs::RecordError(fs::Error::cannotSwap);  // found without a system call: described by the layer
    // The one-argument form has to reset the system number. If kSharing from above stayed behind,
    // the text would describe that older error instead of the missing swap.
    EXPECT_EQ(fs::LastOsError(), 0);
    EXPECT_NE(fs::LastErrorText().find("swap"), std::string::npos) << fs::LastErrorText();
}

TEST(FileException, DescriptionNamesFileCauseAndSystemText) {
    // The name holds raw code page 936 bytes, which have to come through into the message
    // unconverted.
    fs::FileException e = fs::FileException::FromOsError(kAccessDenied, "/tmp/\xD5\xFD.bin");
    const std::string message = e.GetErrorMessage();
    EXPECT_NE(message.find("/tmp/\xD5\xFD.bin"), std::string::npos) << message;  // cp936 name kept
    EXPECT_NE(message.find("denied"), std::string::npos) << message;
#ifndef _WIN32
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
#endif
    EXPECT_NE(message.find("error " + std::to_string(kAccessDenied)), std::string::npos) << message;
    // what() and GetErrorMessage() have to agree, so code that catches only std::exception sees
    // the same text.
    EXPECT_EQ(std::string(e.what()), message);

    // An exception without a file name puts a placeholder where the name would go, so the message
    // still reads as a sentence.
    const std::string unnamed = fs::FileException(fs::FileException::diskFull).GetErrorMessage();
    EXPECT_NE(unnamed.find("unnamed file"), std::string::npos) << unnamed;
    EXPECT_NE(unnamed.find("full"), std::string::npos) << unnamed;
}

TEST(FileException, EveryCauseHasItsOwnDescription) {
    std::set<std::string> seen;
    // The causes are walked as consecutive integers, with none as 0 and endOfFile as the last. A
    // cause added after endOfFile would not be visited until this bound is moved.
    for (int cause = fs::FileException::none; cause <= fs::FileException::endOfFile; ++cause) {
        seen.insert(fs::FileException(cause, -1, "f").GetErrorMessage());
    }
    // The number and name are the same in each round, so only the cause can make texts differ. Two
    // causes with one description would collapse in the set and leave it one short.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(fs::FileException::endOfFile + 1));
}

}  // namespace
