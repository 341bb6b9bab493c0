#pragma once
// A program folder in a temporary directory with a settings file, and a window
// object made for it; the window itself is created only by tests that need it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include "updater/settings/AppContext.h"
#include "updater/window/CUpdateDlg.h"
#include "updater/digest/Md5.h"

namespace testsupport {

// Opens the protected steps of the window object to the tests.
class TestUpdateDlg : public CUpdateDlg {
public:
    using CUpdateDlg::CUpdateDlg;
    using CUpdateDlg::PrepareUpdate;
};

class ProgramFolder {
public:
    std::string Path() const { return m_folder.Path().string() + "/"; }
    std::string Exe() const { return (m_folder / "Quillarn").string(); }
    std::string Ini() const { return (m_folder / "Quillarn.INI").string(); }

    void WriteIni(const std::string& contents) const { Write("Quillarn.INI", contents); }
    void Write(const std::string& relative, const std::string& contents) const {
        WriteFile(m_folder / relative, contents);
    }
    // An absent file reads as empty: tests poll for files a run writes.
    std::string Read(const std::string& relative) const { return ReadFileIfPresent(m_folder / relative).value_or(""); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_folder / relative); }

    // Retries wait a millisecond where a player's run waits seconds.
    AppContext Context() const {
        AppContext context = AppContext::ForExecutable(Exe());
        context.retryLimits.firstWait = std::chrono::milliseconds(1);
        return context;
    }

private:
    TempFolder m_folder;
};

inline std::string DigestOf(const std::string& bytes) { return Md5::HexOf(bytes.data(), bytes.size()); }

}  // namespace testsupport
