#pragma once
// A shared library loaded at run time, unloaded when the object goes.
#include <memory>
#include <string>

namespace proc {

class SharedLibrary {
public:
    // The file name of the library of that base name on this system: "libName.so" on POSIX,
    // "Name.dll" on Windows.
    static std::string FileName(const std::string& baseName);

    // Loads the library at path (symbols resolved now, kept local). Null on failure, with the
    // loader's reason in *error when given.
    static std::unique_ptr<SharedLibrary> Load(const std::string& path, std::string* error = nullptr);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Address of an exported symbol; null when the library has none of that name.
    void* Symbol(const char* name) const;

private:
    explicit SharedLibrary(void* handle) : m_handle(handle) {}
    void* m_handle;
};

}  // namespace proc
