#include "updater/DigestCache.h"

#include <charconv>
#include <random>
#include <string_view>
#include <utility>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "platform/fs/FileSystem.h"
#include "updater/digest/FileDigest.h"
#include "updater/digest/Md5.h"

// The file, all text:
//   QuillarnDigests 1 <folder's device> <folder's file id>
//   <digest> <size> <modified ns> <changed ns> <device> <file id> <name length> <name>   (one per entry)
//   end <digest text of everything before this line>
// The folder's identity makes a cache copied from elsewhere foreign; the closing digest makes a
// cut or altered one damaged. Either way it is dropped as a whole.
namespace {

constexpr std::string_view kMagic = "QuillarnDigests 1";
constexpr std::string_view kEnd = "end ";
constexpr std::size_t kDigestLength = 32;
constexpr unsigned kReadSize = 64 * 1024;

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    std::size_t Position() const { return m_pos; }

    template <class Number>
    bool Read(Number& value, char separator) {
        const char* first = m_text.data() + m_pos;
        const char* last = m_text.data() + m_text.size();
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end == last || *end != separator) return false;
        m_pos = std::size_t(end - m_text.data()) + 1;
        return true;
    }

    bool Take(std::size_t count, std::string_view& out, char separator) {
        if (m_text.size() - m_pos < count + 1 || m_text[m_pos + count] != separator) return false;
        out = m_text.substr(m_pos, count);
        m_pos += count + 1;
        return true;
    }

    bool Expect(std::string_view literal) {
        if (m_text.substr(m_pos, literal.size()) != literal) return false;
        m_pos += literal.size();
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

bool IsDigestText(std::string_view text) {
    if (text.size() != kDigestLength) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string ReadWholeFile(const std::string& path) {
    fs::File file(path, fs::File::modeRead | fs::File::shareDenyWrite | fs::File::typeBinary);
    std::string text;
    std::string block(kReadSize, '\0');
    for (unsigned got; (got = file.Read(block.data(), kReadSize)) > 0;) text.append(block.data(), got);
    return text;
}

std::string TempNameBeside(const std::string& path) {
    // Several updaters may run at once: each writes a file of its own.
    std::random_device random;
    return path + ".new-" + std::to_string(random()) + std::to_string(random());
}

}  // namespace

DigestCache::DigestCache(std::string folder) : m_folder(std::move(folder)), m_path(m_folder + kFileName) { Load(); }

std::string DigestCache::Header() const {
    const auto folder = fs::GetFileStat(m_folder);
    const std::uint64_t device = folder ? folder->device : 0, fileId = folder ? folder->fileId : 0;
    return std::string(kMagic) + " " + std::to_string(device) + " " + std::to_string(fileId) + "\n";
}

void DigestCache::Load() {
    const auto own = fs::GetFileStat(m_path);
    if (!own || !own->regular) return;
    std::string text;
    try {
        text = ReadWholeFile(m_path);
    } catch (const fs::FileException&) {
        return;
    }
    if (!Parse(text)) {
        m_entries.clear();
        m_changed = true;  // a damaged or foreign cache is replaced at the next save
        return;
    }
    m_writtenNs = own->modifiedNs;
}

bool DigestCache::Parse(const std::string& text) {
    const std::string header = Header();
    if (text.compare(0, header.size(), header) != 0) return false;
    const std::size_t endLine = text.rfind(kEnd);
    if (endLine == std::string::npos || endLine < header.size() ||
        text.size() != endLine + kEnd.size() + kDigestLength + 1 || text.back() != '\n' ||
        Md5::HexOf(text.data(), endLine) != std::string_view(text).substr(endLine + kEnd.size(), kDigestLength))
        return false;

    Reader reader(std::string_view(text).substr(0, endLine));
    reader.Expect(header);
    // An entry takes some 100 characters: the table is made big enough at once.
    m_entries.reserve(endLine / 64);
    while (!reader.AtEnd()) {
        Entry entry;
        std::string_view digest, name;
        std::size_t nameLength = 0;
        if (!reader.Take(kDigestLength, digest, ' ') || !IsDigestText(digest) || !reader.Read(entry.stat.size, ' ') ||
            !reader.Read(entry.stat.modifiedNs, ' ') || !reader.Read(entry.stat.changedNs, ' ') ||
            !reader.Read(entry.stat.device, ' ') || !reader.Read(entry.stat.fileId, ' ') ||
            !reader.Read(nameLength, ' ') || !reader.Take(nameLength, name, '\n'))
            return false;
        entry.stat.regular = true;
        entry.digest = digest;
        m_entries[std::string(name)] = std::move(entry);
    }
    return true;
}

std::optional<std::string> DigestCache::Trusted(const std::string& name, const fs::FileStat& stat) {
    const auto found = m_entries.find(name);
    // An entry is only as good as the cache's clock: a change in the tick the cache was written
    // may have left the record as it was.
    if (found == m_entries.end() || !(found->second.stat == stat) || stat.changedNs >= m_writtenNs) return std::nullopt;
    found->second.used = true;
    return found->second.digest;
}

std::string DigestCache::DigestOf(const std::string& name, const fs::FileStat& stat) {
    if (auto trusted = Trusted(name, stat)) return std::move(*trusted);
    std::string digest = GetFileMD5(m_folder + name);
    if (stat.regular) Remember(name, stat, digest);
    return digest;
}

void DigestCache::Remember(const std::string& name, const fs::FileStat& stat, const std::string& digest) {
    if (!IsDigestText(digest)) return;
    Entry& entry = m_entries[name];
    if (!(entry.stat == stat && entry.digest == digest)) m_changed = true;
    entry.stat = stat;
    entry.digest = digest;
    entry.used = true;
}

std::string DigestCache::Serialise(bool dropUnused) const {
    std::string text = Header();
    text.reserve(text.size() + m_entries.size() * 100);
    for (const auto& [name, entry] : m_entries) {
        if (dropUnused && !entry.used) continue;
        text += entry.digest;
        text += ' ' + std::to_string(entry.stat.size) + ' ' + std::to_string(entry.stat.modifiedNs) + ' ' +
                std::to_string(entry.stat.changedNs) + ' ' + std::to_string(entry.stat.device) + ' ' +
                std::to_string(entry.stat.fileId) + ' ' + std::to_string(name.size()) + ' ';
        text += name;
        text += '\n';
    }
    const std::string closing = Md5::HexOf(text.data(), text.size());
    text += kEnd;
    text += closing;
    text += '\n';
    return text;
}

void DigestCache::Save(bool dropUnused) {
    bool dropsSome = false;
    if (dropUnused)
        for (const auto& [name, entry] : m_entries) dropsSome = dropsSome || !entry.used;
    if (!m_changed && !dropsSome) return;
    const std::string text = Serialise(dropUnused);
    const std::string temp = TempNameBeside(m_path);
    try {
        fs::File file(temp, fs::File::modeCreate | fs::File::modeWrite | fs::File::typeBinary);
        file.Write(text.data(), unsigned(text.size()));
        file.Close();
    } catch (const fs::FileException&) {
        fs::RemoveFile(temp);
        return;
    }
    if (!fs::MovePath(temp, m_path, fs::moveReplaceExisting)) {
        fs::RemoveFile(temp);
        return;
    }
    m_changed = false;
}
