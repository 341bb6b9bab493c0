#pragma once
// Names inside this system are code page 936; the operating system keeps them in its own form
// (UTF-8 here). Every name handed to a system call goes through NativePath, every name the system
// hands back through FromNativeName. A name with no such form is refused (errno EILSEQ), never
// passed on with replacement characters, so nothing is ever made under a mangled name.
// Pure ASCII is the same in both forms: it is neither converted nor copied.
#include <optional>
#include <string>
#include <string_view>

namespace fs {

class NativePath {
public:
    // path must outlive this object (an ASCII path is used in place). On failure Valid() is
    // false and errno is EILSEQ (no UTF-8 form: bytes that are not GBK) or EINVAL (a NUL byte
    // inside, which the system would take as the end of the name).
    explicit NativePath(const std::string& path);
    NativePath(const NativePath&) = delete;
    NativePath& operator=(const NativePath&) = delete;

    bool Valid() const { return m_valid; }
    const char* c_str() const { return m_original ? m_original->c_str() : m_converted.c_str(); }
    std::string str() const { return m_original ? *m_original : m_converted; }

private:
    const std::string* m_original = nullptr;
    std::string m_converted;
    bool m_valid = true;
};

// The system's form of a code page 936 name; nullopt (errno set as above) when it has none.
std::optional<std::string> ToNativeName(std::string_view name);

// The code page 936 form of a name the system gave; nullopt (errno EILSEQ) when it has none
// (a character outside GBK, or bytes that are not UTF-8).
std::optional<std::string> FromNativeName(std::string_view native);

}  // namespace fs
