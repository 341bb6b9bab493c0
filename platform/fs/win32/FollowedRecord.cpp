/*
 * Opens a name with its links followed and gathers size, times and identity through one handle, so
 * the values describe the same object even if the name changes hands meanwhile. Failures are
 * recorded and give nullopt.
 */
#include "platform/fs/win32/FollowedRecord.h"

#include "platform/fs/NativeName.h"
#include "platform/fs/win32/ScopedHandle.h"
#include "platform/fs/win32/WinErrorRecord.h"

namespace fs {
namespace {

// 100-nanosecond intervals from 1601 to 1970.
constexpr std::int64_t kIntervalsFrom1601To1970 = 116'444'736'000'000'000;

// One second after 1970 lies 10,000,000 intervals past the offset and gives 1,000,000,000; earlier
// times come out negative.
std::int64_t UnixNanoseconds(const LARGE_INTEGER& time) { return (time.QuadPart - kIntervalsFrom1601To1970) * 100; }

}  // namespace

std::optional<FollowedRecord> ReadFollowedRecord(const std::string& path) {
    if (path.empty()) {
        RecordWinError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    NativePath native(path);
    if (!native.Valid()) return std::nullopt;
    // Backup semantics lets the same call open folders; no access beyond the attributes is asked.
    ScopedHandle handle(CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_BASIC_INFO basic{};
    BY_HANDLE_FILE_INFORMATION identity{};
    // Two queries are needed: the first has the change time, the second the size, volume serial
    // number and file index.
    if (!handle.Valid() || !GetFileInformationByHandleEx(handle.Get(), FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandle(handle.Get(), &identity)) {
        RecordWinError();
        return std::nullopt;
    }
    FollowedRecord record;
    record.folder = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Widened before the shift, which 32 bits could not hold: high 1 and low 5 give 4,294,967,301.
    record.stat.size = (std::uint64_t(identity.nFileSizeHigh) << 32) | identity.nFileSizeLow;
    record.stat.modifiedNs = UnixNanoseconds(basic.LastWriteTime);
    record.stat.changedNs = UnixNanoseconds(basic.ChangeTime);
    record.stat.device = identity.dwVolumeSerialNumber;
    record.stat.fileId = (std::uint64_t(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow;
    // Devices and pipes can be opened by name too, so not being a folder is not enough.
    record.stat.regular = !record.folder && GetFileType(handle.Get()) == FILE_TYPE_DISK;
    return record;
}

}  // namespace fs
