#include "LobbyFixture.h"
#include "platform/proc/SharedLibrary.h"
#include "tests/support/TestFiles.h"

#include <cstdint>

namespace {

namespace fs = std::filesystem;
using lobbytest::LobbyFixture;
using Lines = std::vector<std::string>;

// The lobby with the real component libraries, laid out as in a build (bin/ and lib/) or with
// the libraries beside it. Skipped where the libraries are not built.
// The build puts shared libraries in lib/, except on Windows, where they go beside the programs.
#ifdef _WIN32
const fs::path kBuiltLibraries = QUILLARN_BIN_DIR;
#else
const fs::path kBuiltLibraries = QUILLARN_LIB_DIR;
#endif

class ComponentReportTest : public LobbyFixture {
protected:
    void SetUp() override {
        LobbyFixture::SetUp();
        for (const std::string& name : LibraryNames())
            if (!fs::exists(kBuiltLibraries / name)) GTEST_SKIP() << name << " is not built";
    }

    static std::vector<std::string> LibraryNames() {
        return {proc::SharedLibrary::FileName("Tessamont"), proc::SharedLibrary::FileName("Companion")};
    }

    void CopyLibrariesTo(const fs::path& folder) {
        fs::create_directories(folder);
        for (const std::string& name : LibraryNames()) fs::copy_file(kBuiltLibraries / name, folder / name);
    }

    void WriteTheme() {
        testsupport::WriteFile(install / "theme.xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<theme><tessamont>"
                               "<levelitem score=\"100\" image=\"1\">新手</levelitem>"
                               "<levelitem score=\"1000\" image=\"7\">高手</levelitem>"
                               "<levelitem score=\"5000\" image=\"9\">大师</levelitem>"
                               "</tessamont></theme>\n");
    }

    // A companion file as the format defines it: header, then 172-byte records.
    void WriteCompanionFile(uint32_t records, uint32_t claimedLength = 0) {
        uint32_t length = claimedLength ? claimedLength : 8 + records * 172;
        std::string bytes{'\x00', '\x01', '\xAC', '\x00'};
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(length >> (8 * i));
        for (uint32_t r = 0; r < records; ++r) {
            std::string record(172, '\0');
            record[0] = static_cast<char>(r + 1);  // UserId
            bytes += record;
        }
        testsupport::WriteFile(install / "Companion.DAT", bytes);
    }

    Lines RunAndStop() {
        int pid = StartLobby({"-noupdate"});
        StopLobby(pid);
        return LogLines();
    }
};

TEST_F(ComponentReportTest, ReportsTheSampleLevelAndTheCompanionCount) {
    CopyLibrariesTo(root / "lib");
    WriteTheme();
    WriteCompanionFile(3);
    EXPECT_EQ(RunAndStop(), (Lines{"start -noupdate", "level 高手 7", "companions 3"}));
}

TEST_F(ComponentReportTest, FindsLibrariesBesideTheLobby) {
    CopyLibrariesTo(install);
    WriteTheme();
    EXPECT_EQ(RunAndStop(), (Lines{"start -noupdate", "level 高手 7", "companions 0"}));
}

TEST_F(ComponentReportTest, WithoutThemeOrWithABrokenCompanionFileReportsWhatItCan) {
    CopyLibrariesTo(root / "lib");
    WriteCompanionFile(2, 8 + 2 * 172 + 1);  // length field disagrees with the file
    EXPECT_EQ(RunAndStop(), (Lines{"start -noupdate", "companions 0"}));
}

TEST_F(ComponentReportTest, AnUnusableLibraryIsNotFatal) {
    fs::create_directories(root / "lib");
    for (const std::string& name : LibraryNames()) testsupport::WriteFile(root / "lib" / name, "not a library");
    WriteTheme();
    int pid = StartLobby({"-noupdate"});
    ASSERT_TRUE(LobbyWindow(pid));
    StopLobby(pid);
    EXPECT_EQ(LogLines(), Lines{"start -noupdate"});
}

}  // namespace
