#include "tools/publish/NameRules.h"

#include "platform/text/Text.h"
#include "updater/rules/NameSafety.h"

namespace publish {

namespace {

// Characters that a download address cannot carry as they are (they end the path, start a
// query or fragment, or are not allowed unescaped); the updater does not escape names.
constexpr std::string_view kAddressBreakers = " #?%\"<>^`{|}";

std::string Quoted(char c) { return std::string("'") + c + "'"; }

// Valid UTF-8 is exactly the text that comes back unchanged through its code points.
bool IsUtf8(std::string_view name) { return text::Utf32ToUtf8(text::Utf8ToUtf32(name)) == name; }

}  // namespace

std::optional<std::string> NameRules::CheckItemName(std::string_view name) {
    if (auto broken = CheckUpdaterRules(name)) return broken;
    if (auto broken = CheckCharacters(name)) return broken;
    if (auto broken = CheckAddressCharacters(name)) return broken;
    // The updater's queue record holds the name in code page 936, where a Chinese character takes
    // two bytes; the checks above made sure that form exists.
    const std::size_t length = text::FromUtf8Strict(name).value_or(std::string(name)).size();
    if (length > kMaxItemName)
        return "the name has " + std::to_string(length) +
               " characters (bytes of code page 936, two for a Chinese "
               "character); the updater takes at most " +
               std::to_string(kMaxItemName);
    return std::nullopt;
}

std::optional<std::string> NameRules::CheckEntryName(std::string_view name) {
    if (auto broken = CheckUpdaterRules(name)) return broken;
    if (auto broken = CheckCharacters(name)) return broken;
    // The zip reader takes the name as stored, in UTF-8 here (three bytes for a Chinese character).
    if (name.size() > kMaxEntryName)
        return "the path inside the package has " + std::to_string(name.size()) +
               " characters (bytes of UTF-8, three for a Chinese character); the updater's zip reader takes at "
               "most " +
               std::to_string(kMaxEntryName);
    return std::nullopt;
}

// The checks the updater itself makes before it forms a path from a name.
std::optional<std::string> NameRules::CheckUpdaterRules(std::string_view name) {
    switch (rules::FindUnsafeName(name)) {
    case rules::UnsafeName::kEmpty:
        return "the name is empty";
    case rules::UnsafeName::kAbsolute:
        return "the name starts with a slash or backslash (an absolute path)";
    case rules::UnsafeName::kDotDotComponent:
        return "the name has a '..' component";
    case rules::UnsafeName::kColon:
        return "the name contains a colon";
    case rules::UnsafeName::kNone:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> NameRules::CheckCharacters(std::string_view name) {
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') return "the name contains a backslash, which the updater reads as a folder separator";
        if (byte < 0x20 || byte == 0x7f) return "the name contains a control character";
    }
    if (text::IsAscii(name)) return std::nullopt;
    // The updater keeps names in code page 936 (GBK) and the disk in UTF-8: a name must have both.
    if (!IsUtf8(name))
        return "the name is not UTF-8 text, so it has no GBK form either (rename it with its proper characters)";
    if (!text::FromUtf8Strict(name))
        return "the name has no GBK form: a character in it is outside code page 936, which the updater's names use";
    return std::nullopt;
}

std::optional<std::string> NameRules::CheckAddressCharacters(std::string_view name) {
    const std::size_t at = name.find_first_of(kAddressBreakers);
    if (at == std::string_view::npos) return std::nullopt;
    const char c = name[at];
    const std::string what = c == ' ' ? std::string("a space") : Quoted(c);
    return "the name contains " + what + ", which would break the download address";
}

}  // namespace publish
