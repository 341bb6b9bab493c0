#include "updater/records/DigestCache.h"

#include <algorithm>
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
constexpr std::size_t kDigestTextLength = 32;
// A cache larger than this is read in growing steps: its size alone does not decide the memory taken.
constexpr std::uint64_t kFirstReadLimit = 64 * 1024 * 1024;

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
    if (text.size() != kDigestTextLength) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Read straight into place: the size seen before opening is almost always the size read.
std::string ReadWholeFile(const std::string& path, std::uint64_t expectedSize) {
    fs::File file(path, fs::File::modeRead | fs::File::shareDenyWrite | fs::File::typeBinary);
    std::string text(std::size_t(std::min<std::uint64_t>(expectedSize, kFirstReadLimit)) + 1, '\0');
    std::size_t used = 0;
    for (unsigned got; (got = file.Read(text.data() + used, unsigned(text.size() - used))) > 0;) {
        used += got;
        if (used == text.size()) text.resize(text.size() * 2);
    }
    text.resize(used);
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
    try {
        m_text = ReadWholeFile(m_path, own->size);
    } catch (const fs::FileException&) {
        return;
    }
    if (!Parse()) {
        m_entries.clear();
        m_text.clear();
        m_changed = true;  // a damaged or foreign cache is replaced at the next save
        return;
    }
    m_writtenNs = own->modifiedNs;
}

bool DigestCache::Parse() {
    const std::string_view text = m_text;
    const std::string header = Header();
    if (text.substr(0, header.size()) != header) return false;
    const std::size_t endLine = text.rfind(kEnd);
    if (endLine == std::string::npos || endLine < header.size() ||
        text.size() != endLine + kEnd.size() + kDigestLength + 1 || text.back() != '\n' ||
        Md5::HexOf(text.data(), endLine) != text.substr(endLine + kEnd.size(), kDigestLength))
        return false;

    Reader reader(text.substr(0, endLine));
    reader.Expect(header);
    // An entry takes some 100 characters: the list is made big enough at once.
    m_entries.reserve(endLine / 64);
    while (!reader.AtEnd()) {
        Entry entry;
        std::string_view digest;
        std::size_t nameLength = 0;
        if (!reader.Take(kDigestLength, digest, ' ') || !IsDigestText(digest) || !reader.Read(entry.stat.size, ' ') ||
            !reader.Read(entry.stat.modifiedNs, ' ') || !reader.Read(entry.stat.changedNs, ' ') ||
            !reader.Read(entry.stat.device, ' ') || !reader.Read(entry.stat.fileId, ' ') ||
            !reader.Read(nameLength, ' ') || !reader.Take(nameLength, entry.name, '\n'))
            return false;
        entry.stat.regular = true;
        std::copy(digest.begin(), digest.end(), entry.digest.begin());
        m_entries.push_back(entry);
    }
    return true;
}

// The check asks in the order the cache was written: the entry after the last one found is
// tried first, then that one again (a file read after all is remembered under the name just
// asked for), and only a name out of that order needs the table.
std::size_t DigestCache::Find(std::string_view name) {
    if (m_next < m_entries.size() && m_entries[m_next].name == name) return m_next++;
    if (m_next > 0 && m_next <= m_entries.size() && m_entries[m_next - 1].name == name) return m_next - 1;
    if (m_index.empty())
        for (std::size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(m_entries[i].name, i);
    const auto found = m_index.find(name);
    if (found == m_index.end()) return kNotFound;
    m_next = found->second + 1;
    return found->second;
}

void DigestCache::MarkUsed(Entry& entry) {
    if (entry.firstUse == kUnused) entry.firstUse = m_uses++;
}

std::optional<std::string_view> DigestCache::Trusted(std::string_view name, const fs::FileStat& stat) {
    const std::size_t found = Find(name);
    // An entry is only as good as the cache's clock: a change in the tick the cache was written
    // may have left the record as it was.
    if (found == kNotFound || !(m_entries[found].stat == stat) || stat.changedNs >= m_writtenNs) return std::nullopt;
    Entry& entry = m_entries[found];
    MarkUsed(entry);
    return std::string_view(entry.digest.data(), entry.digest.size());
}

std::string DigestCache::DigestOf(std::string_view name, const fs::FileStat& stat) {
    if (auto trusted = Trusted(name, stat)) return std::string(*trusted);
    std::string digest = GetFileMD5(m_folder + std::string(name));
    if (stat.regular) Remember(name, stat, digest);
    return digest;
}

void DigestCache::Remember(std::string_view name, const fs::FileStat& stat, std::string_view digest) {
    if (!IsDigestText(digest)) return;
    std::size_t found = Find(name);
    if (found == kNotFound) {
        const std::string_view added = m_addedNames.emplace_back(name);
        m_entries.push_back(Entry{added, {}, {}, kUnused});
        found = m_entries.size() - 1;
        if (!m_index.empty()) m_index.emplace(added, found);
        m_changed = true;
    }
    Entry& entry = m_entries[found];
    if (!(entry.stat == stat && std::string_view(entry.digest.data(), entry.digest.size()) == digest))
        m_changed = true;
    entry.stat = stat;
    std::copy(digest.begin(), digest.end(), entry.digest.begin());
    MarkUsed(entry);
}

std::string DigestCache::Serialise(bool dropUnused) const {
    // In the order of first use, so the next check finds its entries in turn.
    std::vector<const Entry*> order;
    order.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        if (!dropUnused || entry.firstUse != kUnused) order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry* a, const Entry* b) { return a->firstUse < b->firstUse; });

    std::string text = Header();
    text.reserve(text.size() + order.size() * 100);
    char number[24];
    auto append = [&](auto value) {
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        text.append(number, end);
        text += ' ';
    };
    for (const Entry* entry : order) {
        text.append(entry->digest.data(), entry->digest.size());
        text += ' ';
        append(entry->stat.size);
        append(entry->stat.modifiedNs);
        append(entry->stat.changedNs);
        append(entry->stat.device);
        append(entry->stat.fileId);
        append(entry->name.size());
        text += entry->name;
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
        for (const Entry& entry : m_entries) dropsSome = dropsSome || entry.firstUse == kUnused;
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
