/*
 * Checks which folder the POSIX registry uses and which folders it turns down. The fixture
 * supplies a private folder; a test then loosens its permissions or points the environment
 * variable at something else inside it, and registers or lists again. This works because the
 * registry goes by the variable's current value on later calls, not by the one it saw first. The
 * last test does without the fixture and restores the variables it changes by itself.
 */
#include "RegistryFolderFixture.h"
#include "tests/support/TestFiles.h"

#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/WindowRegistry.h"

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using ipctest::RegistryFolderFixture;

ipc::Message Ping() { return {1, 0, 0}; }

int64_t Answer(const ipc::Message&) { return 1; }

class RegistryFolderTest : public RegistryFolderFixture {
protected:
    // Registering must fail loudly with an exception, while the two readers just report no
    // windows.
    void ExpectRefused() {
        EXPECT_THROW(ipc::WindowRegistration("Dialog", "t", Answer), ipc::RegistryError);
        EXPECT_TRUE(ipc::ListWindows().empty());
        EXPECT_FALSE(ipc::FindTopWindow("Dialog"));
    }
};

TEST_F(RegistryFolderTest, AFolderOpenToOthersIsRefused) {
    ipc::WindowRegistration window("Dialog", "t", Answer);  // published while the folder was private
    // Added to the owner's rights these give the modes 0750, 0701, 0707 and 0720. A single extra
    // right, such as execute for others, is enough to be refused.
    for (fs::perms extra : {fs::perms::group_read | fs::perms::group_exec, fs::perms::others_exec,
                            fs::perms::others_all, fs::perms::group_write}) {
        fs::permissions(folder, fs::perms::owner_all | extra, fs::perm_options::replace);
        ExpectRefused();
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // The window was there all along. Its return shows that the empty lists in the loop came from
    // the refusal and not from lost files.
    EXPECT_EQ(ipc::ListWindows().size(), 1u);
}

TEST_F(RegistryFolderTest, ALinkInPlaceOfTheFolderIsRefused) {
    fs::path real = folder / "real";
    fs::create_directory(real);
    // The target itself is private, which leaves the link as the only reason to refuse.
    fs::permissions(real, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(real, folder / "link");
    setenv("QUILLARN_WINDOW_DIR", (folder / "link").c_str(), 1);
    ExpectRefused();
}

TEST_F(RegistryFolderTest, AFileInPlaceOfTheFolderIsRefused) {
    fs::path file = folder / "file";
    testsupport::WriteFile(file, "x");
    setenv("QUILLARN_WINDOW_DIR", file.c_str(), 1);
    ExpectRefused();
}

TEST_F(RegistryFolderTest, AMissingFolderIsMadePrivate) {
    fs::path fresh = folder / "fresh";
    setenv("QUILLARN_WINDOW_DIR", fresh.c_str(), 1);
    EXPECT_TRUE(ipc::ListWindows().empty()) << "listing does not create it";
    EXPECT_FALSE(fs::exists(fresh));
    ipc::WindowRegistration window("Dialog", "t", Answer);
    // The mask leaves just the nine read, write and execute bits to compare, which must be 0700.
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(ipc::SendWindowMessage(*ipc::FindTopWindow("Dialog"), Ping()), 1);
}

TEST_F(RegistryFolderTest, AFolderNameTooLongForASocketIsRefusedClearly) {
    // A file system usually allows names of 255 bytes, so the folder can be made, but a Unix
    // socket address holds only about a hundred bytes of path.
    fs::path deep = folder / std::string(120, 'd');
    fs::create_directory(deep);
    fs::permissions(deep, fs::perms::owner_all, fs::perm_options::replace);
    setenv("QUILLARN_WINDOW_DIR", deep.c_str(), 1);
    // Caught by hand instead of with EXPECT_THROW, because the text of the error is checked as
    // well.
    try {
        ipc::WindowRegistration window("Dialog", "t", Answer);
        FAIL() << "registered in a folder whose socket path cannot be addressed";
    } catch (const ipc::RegistryError& e) {
        EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
    }
}

// Restores one environment variable when the test ends.
class SavedEnvironment {
public:
    // The value is copied, since a later setenv may invalidate the pointer from getenv. The name
    // is kept as a pointer, so it must outlive the object, as a literal does.
    explicit SavedEnvironment(const char* name) : m_name(name) {
        const char* value = std::getenv(name);
        m_had = value != nullptr;
        if (value) m_value = value;
    }
    ~SavedEnvironment() {
        if (m_had)
            setenv(m_name, m_value.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    // Tells a variable that was unset from one that was set but empty; the two are restored
    // differently.
    bool m_had;
    std::string m_value;
};

TEST(RegistryFolder, ComesFromTheEnvironmentWithAPerUserFallback) {
    // Both must be saved before the first setenv below.
    SavedEnvironment windowDir("QUILLARN_WINDOW_DIR"), runtimeDir("XDG_RUNTIME_DIR");
    setenv("QUILLARN_WINDOW_DIR", "/somewhere/windows", 1);
    setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(ipc::RegistryFolder(), "/somewhere/windows");
    // With the first variable gone the runtime folder is used, with a subfolder of its own; with
    // both gone, a folder under /tmp.
    unsetenv("QUILLARN_WINDOW_DIR");
    EXPECT_EQ(ipc::RegistryFolder(), "/run/user/1234/quillarn-windows");
    unsetenv("XDG_RUNTIME_DIR");
    std::string fallback = ipc::RegistryFolder();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The next line asks that something follows it.
    EXPECT_EQ(fallback.rfind("/tmp/quillarn-windows-", 0), 0u) << fallback;
    EXPECT_GT(fallback.size(), std::string("/tmp/quillarn-windows-").size());
}

}  // namespace
