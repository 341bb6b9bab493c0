#include "platform/xml/FileAccess.h"

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <optional>

#include "platform/win32/WideText.h"
#include "platform/win32/WindowsApi.h"

namespace xml {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// UTF-16 -> UTF-8 (a file address); nullopt for a surrogate without its partner.
std::optional<std::string> Utf8OfWide(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                                     0, nullptr, nullptr);
    if (length <= 0) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), narrow.data(), length,
                        nullptr, nullptr);
    return narrow;
}

std::string ErrorText(const std::string& path, DWORD code) {
    return path + ": Windows error " + std::to_string(code);
}

// One file handle, closed on scope exit.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() {
        if (Valid()) CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Opens a file or a folder for looking at it; others may read, write and delete meanwhile.
HANDLE OpenExisting(const std::wstring& path, DWORD access) {
    // FILE_FLAG_BACKUP_SEMANTICS is required to open a folder, which CanonicalPathBeside needs for
    // the document's folder.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path of an open file without the \\?\ prefix GetFinalPathNameByHandleW puts in front.
std::optional<std::wstring> FinalPath(HANDLE file) {
    DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    std::wstring path(length, L'\0');
    length = GetFinalPathNameByHandleW(file, path.data(), length, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // The first call's length counts the terminating null and the second's does not, so a length
    // that still fills the buffer means the path grew between the calls.
    if (length == 0 || length >= path.size()) return std::nullopt;
    path.resize(length);
    // The UNC form must be tested first because it also starts with the shorter prefix:
    // \\?\UNC\server\share becomes \\server\share, while \\?\C:\a becomes C:\a.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A drive, a UNC share or the root of the current drive: a name that does not lie below a folder.
bool IsAbsolute(const std::string& name) {
    // C:name, which is relative to the current folder of drive C, is caught by the colon test too,
    // since it cannot be appended to a folder.
    return (!name.empty() && IsSeparator(name[0])) || (name.size() >= 2 && name[1] == ':');
}

}  // namespace

bool FileAccess::ReadWhole(const std::string& path, std::size_t maxSize, std::string& content, std::string* error) {
    auto wide = text::ToWideStrict(path);
    if (!wide) {
        SetError(error, path + ": the name has no form on disk");
        return false;
    }
    FileHandle file(CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        SetError(error, ErrorText(path, GetLastError()));
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.Get(), &size) ||
        static_cast<unsigned long long>(size.QuadPart) > maxSize) {
        SetError(error, path + ": not a regular file of acceptable size");
        return false;
    }
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr)) {
            SetError(error, ErrorText(path, GetLastError()));
            return false;
        }
        if (read == 0) return true;
        content.append(buffer, read);
        if (content.size() > maxSize) {
            SetError(error, path + ": not a regular file of acceptable size");
            return false;
        }
    }
}

std::string FileAccess::CanonicalPath(const std::string& path) {
    auto wide = text::ToWideStrict(path);
    if (!wide || wide->empty()) return std::string();
    FileHandle file(OpenExisting(*wide, 0));
    if (!file.Valid()) return std::string();
    auto final = FinalPath(file.Get());
    if (!final) return std::string();
    return text::FromWideStrict(*final).value_or(std::string());
}

std::string FileAccess::CanonicalPathBeside(const std::string& documentPath, const std::string& relativeName) {
    if (relativeName.empty() || IsAbsolute(relativeName)) return std::string();
    auto lastSeparator = std::find_if(documentPath.rbegin(), documentPath.rend(), IsSeparator);
    // base() points just past the separator found, so the folder keeps it; with no separator the
    // range is empty and the current folder is used.
    std::string documentFolder(documentPath.begin(), lastSeparator.base());
    std::string folder = CanonicalPath(documentFolder.empty() ? "." : documentFolder);
    if (folder.empty()) return std::string();
    if (!IsSeparator(folder.back())) folder += '\\';
    std::string target = CanonicalPath(folder + relativeName);
    return target.rfind(folder, 0) == 0 ? target : std::string();
}

std::string FileAccess::UrlOfPath(const std::string& path) {
    auto wide = text::ToWideStrict(path);
    if (!wide || wide->empty()) return path;
    DWORD length = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide->c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    auto utf8 = Utf8OfWide(full);
    if (!utf8) return path;
    std::replace(utf8->begin(), utf8->end(), '\\', '/');
    xmlChar* escaped = xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(utf8->c_str()), BAD_CAST "/:");
    if (!escaped) return path;
    std::string text(reinterpret_cast<const char*>(escaped));
    xmlFree(escaped);
    // file:///C:/folder/name for a drive, file://server/share/name for a share.
    return text.rfind("//", 0) == 0 ? "file:" + text : "file:///" + text;
}

std::string FileAccess::PathOfUrl(const char* url) {
    if (!url) return std::string();
    std::string text = url;
    if (text.rfind("file://", 0) == 0) {
        text = text.substr(7);
        if (text.rfind("localhost/", 0) == 0) text = text.substr(9);
        char* unescaped = xmlURIUnescapeString(text.c_str(), 0, nullptr);
        if (!unescaped) return std::string();
        text = unescaped;
        xmlFree(unescaped);
        // "/C:/folder" names a drive; anything else after the two slashes is a server's share.
        if (text.size() >= 3 && text[0] == '/' && text[2] == ':') {
            text = text.substr(1);
        } else if (text.empty() || text[0] != '/') {
            text = "//" + text;
        }
    } else if (text.find("://") != std::string::npos) {
        return std::string();
    }
    return text::FromUtf8Strict(text).value_or(std::string());
}

}  // namespace xml
