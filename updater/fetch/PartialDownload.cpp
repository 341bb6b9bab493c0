/*
 * Keeps a small text record beside an unfinished download and judges from it how much of the file
 * can be continued. Save writes a heading and four name=value lines under a temporary name, then
 * moves that file over the record; Load accepts only this layout and gives nullopt otherwise.
 * ValidatorOf picks the value worth storing from a reply. Load does not compare address or key
 * with the item now wanted, so its record counts only once ResumableLength has given more than 0.
 */
#include "updater/fetch/PartialDownload.h"

#include <charconv>
#include <string_view>

#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Text.h"
#include "updater/rules/PathLimit.h"

namespace {

constexpr std::string_view kHeading = "QuillarnPart 1";
constexpr unsigned kMaxRecord = 4096;
constexpr std::size_t kMaxValidator = 256;
// Beyond the 32-bit figures of a run's progress, a file is never continued.
constexpr std::uint64_t kMaxTotal = 0xFFFFFFFFu;

// A value is one line of printable text: nothing in it may change what the request says.
bool IsOneLine(const std::string& value) {
    // Taken as unsigned, bytes from 0x80 up pass, so UTF-8 text is accepted; as negative signed
    // values they would fall below 0x20. An empty value passes too.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// Takes one line off the front of text even when its name does not match, so the calls must follow
// the order in which Save writes. A line without its newline gives nullopt, which catches a record
// cut short. For the name "key", "key=ab" gives "ab" and "key=" an empty string.
std::optional<std::string> ValueOf(std::string_view& text, std::string_view name) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.substr(0, name.size()) != name || line.size() <= name.size() || line[name.size()] != '=')
        return std::nullopt;
    return std::string(line.substr(name.size() + 1));
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
    fs::File file;
    if (!file.Open(path, fs::File::modeRead | fs::File::shareDenyNone)) return std::nullopt;
    try {
        // One byte above the limit: a 4097th byte shows that the file is too long, so it is
        // refused rather than cut.
        char buffer[kMaxRecord + 1];
        unsigned got = 0;
        while (got < sizeof buffer) {
            const unsigned n = file.Read(buffer + got, sizeof buffer - got);
            if (n == 0) break;
            got += n;
        }
        if (got > kMaxRecord) return std::nullopt;
        return std::string(buffer, got);
    } catch (const fs::FileException&) {
        return std::nullopt;
    }
}

}  // namespace

std::string PartialDownload::SidePath(const std::string& localPath) { return localPath + ".part-info"; }

std::optional<PartialDownload> PartialDownload::Load(const std::string& localPath) {
    const std::optional<std::string> contents = ReadSmallFile(SidePath(localPath));
    if (!contents) return std::nullopt;
    std::string_view text = *contents;
    if (text.substr(0, kHeading.size() + 1) != std::string(kHeading) + "\n") return std::nullopt;
    text.remove_prefix(kHeading.size() + 1);
    auto address = ValueOf(text, "address");
    auto key = ValueOf(text, "key");
    auto validator = ValueOf(text, "validator");
    auto total = ValueOf(text, "total");
    if (!address || !key || !validator || !total || !text.empty()) return std::nullopt;
    PartialDownload record{*address, *key, *validator, 0};
    auto [end, error] = std::from_chars(total->data(), total->data() + total->size(), record.total);
    // from_chars stops at the first non-digit without an error, so "12x" would read as 12;
    // comparing end refuses it.
    if (error != std::errc() || end != total->data() + total->size() || record.total == 0 || record.total > kMaxTotal)
        return std::nullopt;
    if (!IsOneLine(record.validator) || record.validator.size() > kMaxValidator) return std::nullopt;
    return record;
}

bool PartialDownload::Save(const std::string& localPath) const {
    const std::string side = SidePath(localPath);
    const std::string fresh = side + ".new";
    // The temporary name is the longer of the two, so when it fits the path limit the record's own
    // name does too.
    if (fresh.size() >= rules::kMaxPath || validator.empty() || validator.size() > kMaxValidator ||
        !IsOneLine(validator) || !IsOneLine(address) || !IsOneLine(key) || total == 0 || total > kMaxTotal)
        return false;
    const std::string record = std::string(kHeading) + "\naddress=" + address + "\nkey=" + key +
                               "\nvalidator=" + validator + "\ntotal=" + std::to_string(total) + "\n";
    if (record.size() > kMaxRecord) return false;
    try {
        fs::File file(fresh, fs::File::modeCreate | fs::File::modeWrite);
        file.Write(record.data(), static_cast<unsigned>(record.size()));
        file.Close();
    } catch (const fs::FileException&) {
        fs::RemoveFile(fresh);
        return false;
    }
    if (fs::MovePath(fresh, side, fs::moveReplaceExisting)) return true;
    fs::RemoveFile(fresh);
    return false;
}

void PartialDownload::Forget(const std::string& localPath) {
    const std::string side = SidePath(localPath);
    fs::RemoveFile(side);
    // A run that ended between writing and moving leaves this one behind.
    fs::RemoveFile(side + ".new");
}

std::string PartialDownload::ValidatorOf(const std::string& etag, const std::string& lastModified) {
    // A strong tag is a quoted string; "W/" marks a weak one, which If-Range must not carry.
    if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"' && etag.size() <= kMaxValidator &&
        IsOneLine(etag))
        return etag;
    if (!lastModified.empty() && lastModified.size() <= kMaxValidator && IsOneLine(lastModified)) return lastModified;
    return {};
}

std::uint64_t PartialDownload::ResumableLength(const std::string& itemAddress, const std::string& itemKey,
                                               std::uint64_t fileLength) const {
    if (address != itemAddress || !text::EqualsNoCase(key, itemKey) || validator.empty()) return 0;
    // With total 1000, 400 kept bytes give 400, while 1000 or more give 0, as no rest is left to
    // ask for.
    return fileLength < total ? fileLength : 0;
}
