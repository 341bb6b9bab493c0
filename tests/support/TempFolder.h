#pragma once
// A fresh folder of a test's own, removed with everything in it when the object goes.
#include <filesystem>
#include <string>

namespace testsupport {

class TempFolder {
public:
    // Made below the system's temporary folder, or below `parent`; throws when it cannot be made.
    TempFolder();
    explicit TempFolder(const std::filesystem::path& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
