#include "platform/fs/Profile.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/fs/ProfileStorage.h"
#include "platform/text/Text.h"

namespace fs {
namespace {

// Keeps writers of this process from interleaving their read-modify-write of one file.
std::mutex& ProfileWriteMutex() {
    static std::mutex mutex;
    return mutex;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view DropQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// One line of the file: its text without the line end, and the end as it stands: "\r\n", "\n",
// or for an unterminated last line "" or a lone "\r" (kept, so that the line is written back as
// it was).
struct Line {
    std::string_view text;
    std::string_view end;
    bool Terminated() const { return !end.empty() && end.back() == '\n'; }
};

std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    while (!content.empty()) {
        const std::size_t feed = content.find('\n');
        const std::size_t next = feed == std::string_view::npos ? content.size() : feed + 1;
        Line line;
        line.text = content.substr(0, feed);
        if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
        line.end = content.substr(line.text.size(), next - line.text.size());
        lines.push_back(line);
        content.remove_prefix(next);
    }
    return lines;
}

// The section name when the line is a section header ("[name]", blanks around allowed).
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// The key and raw (trimmed) value when the line is "key = value".
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
    std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view key = Trim(trimmed.substr(0, equals));
    if (key.empty()) return std::nullopt;
    return std::make_pair(key, Trim(trimmed.substr(equals + 1)));
}

std::string_view SkipByteOrderMark(std::string_view content) {
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    return content;
}

// Where a section's lines are: [header, end) with end the next section's header (or the end).
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(lines[i].text);
        if (!name || !text::EqualsNoCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end].text)) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionSpan& span, std::string_view key) {
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        auto pair = KeyValue(lines[i].text);
        if (pair && text::EqualsNoCase(pair->first, key)) return i;
    }
    return std::nullopt;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The file's own line end, "\r\n" for a new file (the format's native one).
std::string_view LineEnd(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (line.Terminated()) return line.end;
    }
    return "\r\n";
}

// A line as it will be written: text and its own line end (see Line).
struct OutLine {
    std::string text;
    std::string end;
};

std::vector<OutLine> ToOutLines(const std::vector<Line>& lines) {
    std::vector<OutLine> out;
    out.reserve(lines.size() + 2);
    for (const Line& line : lines) {
        out.push_back({std::string(line.text), std::string(line.end)});
    }
    return out;
}

void InsertLines(std::vector<OutLine>& out, std::size_t at, std::vector<std::string> texts, std::string_view eol) {
    // The old last line gets its end; a lone "\r" there becomes a whole "\r\n".
    if (at > 0 && out[at - 1].end.empty()) out[at - 1].end = eol;
    if (at > 0 && out[at - 1].end == "\r") out[at - 1].end += '\n';
    for (std::string& text : texts) {
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at++), OutLine{std::move(text), std::string(eol)});
    }
}

std::string BuildUpdatedContent(std::string_view content, const std::string& section, const std::string& key,
                                const std::string& value) {
    std::string_view body = SkipByteOrderMark(content);
    std::string result(content.substr(0, content.size() - body.size()));
    std::vector<Line> lines = SplitLines(body);
    std::string_view eol = LineEnd(lines);
    std::vector<OutLine> out = ToOutLines(lines);
    std::string keyLine = key + "=" + value;
    auto span = FindSection(lines, section);
    if (!span) {
        InsertLines(out, out.size(), {"[" + section + "]", keyLine}, eol);
    } else if (auto at = FindKey(lines, *span, key)) {
        out[*at].text = keyLine;
    } else {
        // A new key follows the section's last key, so blank lines and a comment that introduce
        // the next section stay with it.
        std::size_t insertAt = span->header + 1;
        for (std::size_t i = span->header + 1; i < span->end; ++i) {
            if (KeyValue(lines[i].text)) insertAt = i + 1;
        }
        InsertLines(out, insertAt, {keyLine}, eol);
    }
    for (const OutLine& line : out) result += line.text + line.end;
    return result;
}

std::string ContentWithoutKey(std::string_view content, const std::string& section, const std::string& key) {
    std::string_view body = SkipByteOrderMark(content);
    std::string result(content.substr(0, content.size() - body.size()));
    const std::vector<Line> lines = SplitLines(body);
    const auto span = FindSection(lines, section);
    const auto at = span ? FindKey(lines, *span, key) : std::nullopt;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!at || i != *at) (result += lines[i].text) += lines[i].end;
    return result;
}

}  // namespace

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          const std::string& iniPath) {
    std::string fallback = defaultValue;
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
    auto content = ReadProfileFile(iniPath);
    if (!content) return fallback;
    std::vector<Line> lines = SplitLines(SkipByteOrderMark(*content));
    auto span = FindSection(lines, section);
    if (!span) return fallback;
    auto at = FindKey(lines, *span, key);
    if (!at) return fallback;
    return std::string(DropQuotes(KeyValue(lines[*at].text)->second));
}

long ReadIniInt(const std::string& section, const std::string& key, long defaultValue, const std::string& iniPath) {
    std::string value = ReadIniString(section, key, "", iniPath);
    const char* start = value.c_str();
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE) return defaultValue;
    return number;
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& iniPath) {
    std::string sectionName(Trim(section));
    std::string keyName(Trim(key));
    if (sectionName.empty() || keyName.empty() || iniPath.empty()) return false;
    if (HasLineBreak(sectionName) || sectionName.find(']') != std::string::npos) return false;
    if (HasLineBreak(keyName) || keyName.find('=') != std::string::npos || keyName.front() == ';' ||
        keyName.front() == '[')
        return false;
    if (HasLineBreak(value)) return false;

    std::lock_guard<std::mutex> guard(ProfileWriteMutex());
    return UpdateProfileFile(
        iniPath, [&](std::string_view content) { return BuildUpdatedContent(content, sectionName, keyName, value); });
}

bool DeleteIniKey(const std::string& section, const std::string& key, const std::string& iniPath) {
    const std::string sectionName(Trim(section));
    const std::string keyName(Trim(key));
    if (sectionName.empty() || keyName.empty() || iniPath.empty()) return false;
    std::lock_guard<std::mutex> guard(ProfileWriteMutex());
    const auto content = ReadProfileFile(iniPath);
    if (!content) return true;
    const std::vector<Line> lines = SplitLines(SkipByteOrderMark(*content));
    const auto span = FindSection(lines, sectionName);
    if (!span || !FindKey(lines, *span, keyName)) return true;
    return UpdateProfileFile(
        iniPath, [&](std::string_view current) { return ContentWithoutKey(current, sectionName, keyName); });
}

std::vector<std::string> ReadIniKeys(const std::string& section, const std::string& iniPath) {
    std::vector<std::string> keys;
    const auto content = ReadProfileFile(iniPath);
    if (!content) return keys;
    const std::vector<Line> lines = SplitLines(SkipByteOrderMark(*content));
    const auto span = FindSection(lines, section);
    if (!span) return keys;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const auto pair = KeyValue(lines[i].text);
        if (pair && FindKey(lines, *span, pair->first) == i) keys.emplace_back(pair->first);
    }
    return keys;
}

}  // namespace fs
