/*
 * Ties a uniquely named folder to the life of one object and adds two helpers that read and write
 * whole files in binary mode. A failed creation does not throw: the path stays empty, which
 * Valid() reports and the destructor checks.
 */
#pragma once
// A fresh temporary folder per test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

namespace fstest {

class TempFolder {
public:
    TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}
    explicit TempFolder(const std::string& parent) {
        std::string pattern = parent + "/quillarn-fs-XXXXXX";
        // mkdtemp fills in the six X characters in place, so pattern is the real name once it
        // succeeds.
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder() {
        // Takes the error that remove_all would otherwise throw out of a destructor.
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Valid() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteText(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fstest
