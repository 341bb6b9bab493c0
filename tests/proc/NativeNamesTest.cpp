// A program and its folder named in code page 936 are found under their UTF-8 names on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/proc/Process.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

namespace stdfs = std::filesystem;

TEST(ProcessNativeNames, ChineseProgramAndFolder) {
    testsupport::TempFolder temp;
    ASSERT_TRUE(stdfs::is_directory(temp.Path()));
    const stdfs::path root = temp.Path();
    const std::string pattern = root.string();
    const stdfs::path folder = root / stdfs::path(u8"游戏");
    stdfs::create_directory(folder);
    stdfs::copy_file(PROC_PROBE_PATH, folder / stdfs::path(u8"探针").concat(proc::ExecutableFileName("")));
    const std::string report = (root / "report.txt").string();

    const std::string cp936Folder = pattern + "/\xD3\xCE\xCF\xB7";       // 游戏
    const std::string cp936Program = cp936Folder + "/\xCC\xBD\xD5\xEB";  // 探针
    int pid = proc::SpawnWaitable(cp936Program, {report}, cp936Folder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc::WaitExitCode(pid), 7);
    const std::string written = testsupport::ReadFile(report);
#ifdef _WIN32
    // The probe writes its folder in code page 936, as the system's names reach our text.
    EXPECT_NE(written.find("\xD3\xCE\xCF\xB7"), std::string::npos) << written;
#else
    EXPECT_NE(written.find(folder.string()), std::string::npos) << written;
#endif

    // Names with no form on disk are not started rather than started under another name.
    EXPECT_EQ(proc::SpawnWaitable(cp936Folder + "/\xFF", {report}, cp936Folder), -1);
    EXPECT_EQ(proc::SpawnWaitable(cp936Program, {report}, pattern + "/\xFF"), -1);
}

}  // namespace
