/*
 * Makes a uniquely named directory below the system's temporary directory and deletes it
 * recursively on destruction; copying is disabled so that one object alone owns the deletion.
 */
#pragma once
// A temporary folder for one test, removed with everything in it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillarn-display-XXXXXX").string();
        // mkdtemp fills in the X's in place. If it fails, the path stays empty and the destructor
        // removes nothing.
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
