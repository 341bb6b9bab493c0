/*
 * Turns the program's names into the byte form that system calls take, and back. On the way in, a
 * NUL byte is refused first, pure ASCII passes unchanged, and other names go through the strict
 * text conversion. Failures record EINVAL for a NUL and EILSEQ for a name that cannot be
 * converted.
 */
#include "platform/fs/NativeName.h"

#include "platform/fs/posix/ErrnoRecord.h"
#include "platform/text/Text.h"

namespace fs {
namespace {

// The common case (thousands of ASCII names checked at each start) costs one scan.
bool IsPlain(std::string_view name) { return text::IsAscii(name); }

bool HasNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

}  // namespace

NativePath::NativePath(const std::string& path) {
    if (HasNul(path)) {
        m_valid = false;
        RecordErrno(EINVAL);
        return;
    }
    if (IsPlain(path)) {
        // Only a pointer to the caller's string is kept here, so that string must outlive this
        // object.
        m_original = &path;
        return;
    }
    std::optional<std::string> converted = text::ToUtf8Strict(path);
    if (!converted) {
        m_valid = false;
        RecordErrno(EILSEQ);
        return;
    }
    m_converted = std::move(*converted);
}

std::optional<std::string> ToNativeName(std::string_view name) {
    if (HasNul(name)) {
        RecordErrno(EINVAL);
        return std::nullopt;
    }
    if (IsPlain(name)) return std::string(name);
    std::optional<std::string> converted = text::ToUtf8Strict(name);
    if (!converted) RecordErrno(EILSEQ);
    return converted;
}

std::optional<std::string> FromNativeName(std::string_view native) {
    if (IsPlain(native)) return std::string(native);
    std::optional<std::string> converted = text::FromUtf8Strict(native);
    if (!converted) RecordErrno(EILSEQ);
    return converted;
}

}  // namespace fs
