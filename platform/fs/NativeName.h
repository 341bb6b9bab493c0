#pragma once
// Names inside this system are code page 936; the operating system keeps them in its own form
// (UTF-8 on POSIX systems, UTF-16 on Windows). Every name handed to a system call goes through
// NativePath, every name the system hands back through FromNativeName. A name with no such form is
// refused (fs::Error::unnamable, or badName for a NUL inside), never passed on with replacement
// characters, so nothing is ever made under a mangled name.
// On POSIX systems pure ASCII is the same in both forms: it is neither converted nor copied.
#include <optional>
#include <string>
#include <string_view>

namespace fs {

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
using NativeString = std::basic_string<NativeChar>;
using NativeStringView = std::basic_string_view<NativeChar>;

class NativePath {
public:
    // path must outlive this object (an ASCII path may be used in place). On failure Valid() is
    // false and the fs error is recorded (see above).
    explicit NativePath(const std::string& path);
    NativePath(const NativePath&) = delete;
    NativePath& operator=(const NativePath&) = delete;

    bool Valid() const { return m_valid; }
    const NativeChar* c_str() const { return m_original ? m_original->c_str() : m_converted.c_str(); }
    NativeString str() const { return m_original ? NativeString(*m_original) : m_converted; }

private:
    const NativeString* m_original = nullptr;
    NativeString m_converted;
    bool m_valid = true;
};

// The system's form of a code page 936 name; nullopt (fs error recorded as above) when it has none.
std::optional<NativeString> ToNativeName(std::string_view name);

// The code page 936 form of a name the system gave; nullopt (fs::Error::unnamable) when it has
// none (a character outside GBK, or a name that is not valid in the system's own form).
std::optional<std::string> FromNativeName(NativeStringView native);

}  // namespace fs
