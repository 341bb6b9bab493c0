/*
 * Looks at files through the Win32 attribute calls so that tests can compare what is on disk with
 * what they expect. The permission and time checks share one attribute query that throws when it
 * fails, while the link check answers false for a path it cannot query.
 */
#include <filesystem>
#include <stdexcept>

#include "platform/win32/WindowsApi.h"
#include "tests/zip/ZipFixture.h"

namespace ziptest {

namespace {

// Test paths are plain ASCII below the temporary folder, so the wide form is a byte widening.
std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

WIN32_FILE_ATTRIBUTE_DATA AttributesOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data))
        throw std::runtime_error("GetFileAttributesEx " + path);
    return data;
}

int64_t UnixSecondsOf(const FILETIME& time) {
    // FILETIME counts 100-nanosecond ticks since 1601. The high half is widened before the shift
    // so that its bits survive. 116444736000000000 ticks give 11644473600 seconds and so 0, the
    // start of 1970.
    const uint64_t ticks = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

}  // namespace

testing::AssertionResult PermissionsMatch(const std::string& path, unsigned posixMode) {
    const bool readOnly = (AttributesOf(path).dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Only the owner's write bit of the mode counts here: 0644 expects a writable file, 0444 a
    // read-only one.
    const bool expectReadOnly = (posixMode & 0200) == 0;
    if (readOnly == expectReadOnly) return testing::AssertionSuccess();
    return testing::AssertionFailure() << path << (readOnly ? " is" : " is not") << " read-only, expected mode 0"
                                       << std::oct << posixMode;
}

bool IsSymbolicLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int64_t LastWriteSeconds(const std::string& path) { return UnixSecondsOf(AttributesOf(path).ftLastWriteTime); }
int64_t LastAccessSeconds(const std::string& path) { return UnixSecondsOf(AttributesOf(path).ftLastAccessTime); }

bool MakeSymbolicLink(const std::string& target, const std::string& link, bool toFolder) {
    const DWORD flags = (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Wine 8 reports success and makes nothing: only a link that is there counts.
    return CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(), flags) != 0 && IsSymbolicLink(link);
}

}  // namespace ziptest
