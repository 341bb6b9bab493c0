#pragma once
// A program folder in a temporary directory with a settings file, and a window
// object made for it; the window itself is created only by tests that need it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <string>

#include "updater/AppContext.h"
#include "updater/CUpdateDlg.h"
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
    ProgramFolder()
    {
        // Short: the window registry's socket names must fit a socket address.
        std::string pattern = (std::filesystem::temp_directory_path() / "qupd-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    ~ProgramFolder()
    {
        // A program started by the run (the stand-in lobby) may still be writing here.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::error_code error;
            std::filesystem::remove_all(m_dir, error);
            if (!error)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string Path() const { return m_dir.string() + "/"; }
    std::string Exe() const { return (m_dir / "Quillarn").string(); }
    std::string Ini() const { return (m_dir / "Quillarn.INI").string(); }

    void WriteIni(const std::string& contents) const { Write("Quillarn.INI", contents); }
    void Write(const std::string& relative, const std::string& contents) const
    {
        const auto path = m_dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(m_dir / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_dir / relative); }

    AppContext Context() const { return AppContext::ForExecutable(Exe()); }

private:
    std::filesystem::path m_dir;
};

inline std::string DigestOf(const std::string& bytes) { return Md5::HexOf(bytes.data(), bytes.size()); }

}  // namespace testsupport
