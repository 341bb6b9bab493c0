#include "platform/fs/FileException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace {

TEST(FileException, DefaultsAreNoCauseNoOsErrorNoName) {
    fs::FileException e;
    EXPECT_EQ(e.m_cause, fs::FileException::none);
    EXPECT_EQ(e.m_lOsError, -1);
    EXPECT_EQ(e.m_strFileName, "");
}

TEST(FileException, CauseFollowsTheOsError) {
    struct Case {
        int err;
        fs::FileException::Cause cause;
    } cases[] = {{ENOENT, fs::FileException::fileNotFound},     {EACCES, fs::FileException::accessDenied},
                 {EMFILE, fs::FileException::tooManyOpenFiles}, {ENOSPC, fs::FileException::diskFull},
                 {EAGAIN, fs::FileException::sharingViolation}, {EIO, fs::FileException::hardIO},
                 {EBADF, fs::FileException::invalidFile},       {ENAMETOOLONG, fs::FileException::badPath},
                 {ESPIPE, fs::FileException::badSeek},          {ECONNRESET, fs::FileException::generic}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        fs::FileException e = fs::FileException::FromErrno(c.err, "x");
        EXPECT_EQ(e.m_cause, c.cause);
        EXPECT_EQ(e.m_lOsError, c.err);
    }
}

TEST(FileException, DescriptionNamesFileCauseAndSystemText) {
    fs::FileException e(fs::FileException::accessDenied, EACCES, "/tmp/\xD5\xFD.bin");
    const std::string message = e.GetErrorMessage();
    EXPECT_NE(message.find("/tmp/\xD5\xFD.bin"), std::string::npos) << message;  // cp936 name kept
    EXPECT_NE(message.find("denied"), std::string::npos) << message;
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_EQ(std::string(e.what()), message);

    const std::string unnamed = fs::FileException(fs::FileException::diskFull).GetErrorMessage();
    EXPECT_NE(unnamed.find("unnamed file"), std::string::npos) << unnamed;
    EXPECT_NE(unnamed.find("full"), std::string::npos) << unnamed;
}

TEST(FileException, EveryCauseHasItsOwnDescription) {
    std::set<std::string> seen;
    for (int cause = fs::FileException::none; cause <= fs::FileException::endOfFile; ++cause) {
        seen.insert(fs::FileException(cause, -1, "f").GetErrorMessage());
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(fs::FileException::endOfFile + 1));
}

}  // namespace
