/*
 * Keeps companion records in memory and carries them to and from a file. Two lists own the
 * records: m_live holds the current ones in order, m_free those retired or set aside. An operation
 * moves a record between them instead of deleting it, so pointers given to the host stay readable
 * while the object lives. Lookups scan m_live; changes set m_bDirty, without which Save writes
 * nothing, and a complete load clears it. Exceptions end at the interface methods as ordinary
 * return values, and the sink hears of a change only after the list holds it.
 */
#include "components/companion/CCompanionManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "ComponentApi/InterfaceIds.h"
#include "components/common/ForeignObject.h"
#include "components/common/VersionRule.h"
#include "components/companion/CompanionFileHeader.h"
#include "components/companion/FileChunkReader.h"
#include "platform/fs/File.h"

namespace {

constexpr size_t kLongTextLimit = sizeof(CompanionRecord::LongText);
constexpr size_t kShortTextLimit = sizeof(CompanionRecord::ShortText);

// Grows a list's array ahead of an insertion so the insertion itself cannot fail halfway.
template <class List>
void EnsureRoomFor(List& list, size_t more) {
    if (list.capacity() - list.size() < more) {
        // Doubling keeps repeated single insertions cheap: an empty list asked for one gets 16
        // places, a full one of 16 gets 32. A larger request, such as 100 more on that full list,
        // wins and gives 116.
        list.reserve(std::max({size_t{16}, list.capacity() * 2, list.size() + more}));
    }
}

template <class List>
void EnsureRoomForOne(List& list) {
    EnsureRoomFor(list, 1);
}

// Copies at most limit - 1 bytes and a terminator, byte for byte like the host's own
// bounded copy; the bytes behind the terminator are left as they were.
void CopyBounded(char* destination, const char* source, size_t limit) {
    size_t length = 0;
    // Leaves room for the terminator: with a limit of 32 the loop stops at 31 at the latest, and
    // the terminator then goes to byte 31.
    while (length + 1 < limit && source[length] != '\0') {
        ++length;
    }
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

void TerminateTexts(CompanionRecord* record) {
    record->LongText[kLongTextLimit - 1] = '\0';
    record->ShortText[kShortTextLimit - 1] = '\0';
}

}  // namespace

CCompanionManager::CCompanionManager() : m_guard(this) {}

CCompanionManager::~CCompanionManager() = default;

bool CCompanionManager::IsValid() try { return m_guard.Holds(this); } catch (...) {
    return false;
}

bool CCompanionManager::Release() try {
    if (IsValid()) {
        // No member may be touched after this line, as the object's storage is gone.
        delete this;
    }
    return true;
} catch (...) {
    return true;
}

// Hands out this same object and keeps no reference count, so a single Release ends it for every
// holder. The version must match the interface asked for: 0x01020100 passes for ICompanionManager
// but fails for IComponent, which wants 1 in the second byte.
void* CCompanionManager::Query(const InterfaceId* iid, uint32_t version) try {
    if (iid == nullptr) {
        return nullptr;
    }
    if (SameInterfaceId(*iid, IID_ICompanionManager)) {
        return components::AcceptsVersion(version, components::kCompanionInterfaceNumber) ? this : nullptr;
    }
    if (SameInterfaceId(*iid, IID_IComponent)) {
        return components::AcceptsVersion(version, components::kComponentInterfaceNumber) ? this : nullptr;
    }
    return nullptr;
} catch (...) {
    return nullptr;
}

int32_t CCompanionManager::GetCount() try { return static_cast<int32_t>(m_live.size()); } catch (...) {
    return 0;
}

QUILLARN_CALLS_FOREIGN_OBJECT bool CCompanionManager::SetSink(IComponent* host) try {
    if (host == nullptr) {
        return false;
    }
    // A host that refuses the query leaves the sink null, which turns notices off, whereas a null
    // host returns earlier and keeps the previous sink. The sink must outlive its use here, since
    // Notify calls it directly.
    m_pSink = static_cast<ICompanionSink*>(host->Query(&IID_ICompanionSink, kCompanionSinkVersion));
    return m_pSink != nullptr;
} catch (...) {
    return false;
}

// Overwrites the record with the same id or appends a new one. Only a new record is announced to
// the sink; replacing an existing one through this method is silent, unlike Update.
CompanionRecord* CCompanionManager::AddOrUpdate(CompanionRecord* record) try {
    if (record == nullptr) {
        return nullptr;
    }
    CompanionRecord* stored = Find(record->UserId);
    const bool isNew = stored == nullptr;
    if (isNew) {
        stored = TakeFreeOrNewRecord();
        if (stored == nullptr) {
            return nullptr;
        }
    }
    m_bDirty = true;
    StoreRecord(stored, record);
    if (isNew) {
        Notify(Notice::added, stored);
    }
    return stored;
} catch (...) {
    return nullptr;
}

// Changes only a record that is already listed; an unknown id gives null and adds nothing.
CompanionRecord* CCompanionManager::Update(CompanionRecord* record) try {
    CompanionRecord* stored = record == nullptr ? nullptr : Find(record->UserId);
    if (stored == nullptr) {
        return nullptr;
    }
    m_bDirty = true;
    StoreRecord(stored, record);
    Notify(Notice::changed, stored);
    return stored;
} catch (...) {
    return nullptr;
}

// Sets the code and text together and sends no notice to the sink.
CompanionRecord* CCompanionManager::SetShortText(uint32_t userId, const char* text, uint16_t code) try {
    CompanionRecord* stored = text == nullptr ? nullptr : Find(userId);
    if (stored == nullptr) {
        return nullptr;
    }
    m_bDirty = true;
    stored->Code = code;
    CopyBounded(stored->ShortText, text, kShortTextLimit);
    return stored;
} catch (...) {
    return nullptr;
}

CompanionRecord* CCompanionManager::SetLongText(uint32_t userId, const char* text) try {
    CompanionRecord* stored = text == nullptr ? nullptr : Find(userId);
    if (stored == nullptr) {
        return nullptr;
    }
    m_bDirty = true;
    CopyBounded(stored->LongText, text, kLongTextLimit);
    return stored;
} catch (...) {
    return nullptr;
}

bool CCompanionManager::Remove(uint32_t userId) try {
    const size_t position = FindPosition(userId);
    if (position == m_live.size()) {
        return false;
    }
    // Room in the pool is made before the record leaves m_live. If this allocation throws, the
    // list is unchanged, and the later push_back has no need to allocate.
    EnsureRoomForOne(m_free);
    m_bDirty = true;
    RecordPtr record = std::move(m_live[position]);
    m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(position));
    // Wiped before the notice, so the sink and any host still holding this pointer see zeros,
    // including a UserId of 0.
    std::memset(record.get(), 0, sizeof(CompanionRecord));
    CompanionRecord* removed = record.get();
    m_free.push_back(std::move(record));
    Notify(Notice::removed, removed);
    return true;
} catch (...) {
    return false;
}

// Positions are not stable: Remove closes the gap, so the records behind a removed one move down
// by one.
CompanionRecord* CCompanionManager::GetAt(uint16_t index) try {
    return index < m_live.size() ? m_live[index].get() : nullptr;
} catch (...) {
    return nullptr;
}

CompanionRecord* CCompanionManager::Find(uint32_t userId) try {
    const size_t position = FindPosition(userId);
    return position < m_live.size() ? m_live[position].get() : nullptr;
} catch (...) {
    return nullptr;
}

// The file's own errors are raised by the file object; nothing may cross the slot, so they
// end here as a failed load. What was read before the error stays in the list.
bool CCompanionManager::Load() try {
    fs::File file;
    if (!file.Open(kFileName, fs::File::modeRead | fs::File::shareCompat)) {
        return true;  // no list kept yet: the current one stands
    }
    return LoadFrom(file);
} catch (...) {
    return false;
}

// A write error leaves the dirty flag set, so the host can try again later.
bool CCompanionManager::Save() try {
    if (!m_bDirty) {
        return true;
    }
    fs::File file;
    if (!file.Open(kFileName, fs::File::modeCreate | fs::File::modeWrite | fs::File::shareCompat)) {
        return false;
    }
    if (!WriteTo(file)) {
        return false;
    }
    // Reached only after WriteTo has written, flushed and closed the file.
    m_bDirty = false;
    return true;
} catch (...) {
    return false;
}

// The header is read and checked before the current list is retired, so a file refused at that
// stage leaves the list as it was.
bool CCompanionManager::LoadFrom(fs::File& file) {
    const uint64_t length = file.GetLength();
    if (length < companion::CompanionFileHeader::kSize) {
        return true;  // too short to be a list: treated like no file
    }
    companion::FileChunkReader reader(file);
    companion::CompanionFileHeader::Bytes bytes{};
    if (!reader.ReadExact(bytes, sizeof(bytes))) {
        return false;
    }
    const auto header = companion::CompanionFileHeader::Decode(bytes);
    if (!header.Accepts(length)) {
        return false;
    }
    RetireLiveRecords();
    if (!ReadRecords(reader, header.RecordCount(), header.RecordSize())) {
        return false;
    }
    m_bDirty = false;
    return true;
}

// Reserves the whole pool space first, so no move can fail halfway. The records are zeroed but
// kept, because the host may still hold pointers to them.
void CCompanionManager::RetireLiveRecords() {
    EnsureRoomFor(m_free, m_live.size());
    for (RecordPtr& record : m_live) {
        std::memset(record.get(), 0, sizeof(CompanionRecord));
        m_free.push_back(std::move(record));
    }
    m_live.clear();
}

// Allows a stored record size other than 172. With 180, 172 bytes are read and 8 skipped; with
// 140, the remaining 32 bytes keep the zeros the new record started with.
bool CCompanionManager::ReadRecords(companion::FileChunkReader& reader, uint32_t count, uint16_t recordSize) {
    const size_t readSize = std::min<size_t>(recordSize, sizeof(CompanionRecord));
    const size_t skipSize = recordSize - readSize;
    // Only for spotting repeated ids while reading; the list itself keeps no index.
    std::unordered_set<uint32_t> seen;
    for (uint32_t i = 0; i < count; ++i) {
        RecordPtr record(new (std::nothrow) CompanionRecord{});
        if (record == nullptr) {
            return false;
        }
        if (!reader.ReadExact(record.get(), readSize) || !reader.Skip(skipSize)) {
            return false;  // the file shrank under us: keep what was complete
        }
        // The texts come from the file and may fill their fields completely, so the terminators
        // are forced before the record can be handed out.
        TerminateTexts(record.get());
        // The first record of an id wins; later ones go to the pool unseen.
        std::vector<RecordPtr>& target = seen.insert(record->UserId).second ? m_live : m_free;
        EnsureRoomForOne(target);
        target.push_back(std::move(record));
    }
    return true;
}

bool CCompanionManager::WriteTo(fs::File& file) {
    const auto header = companion::CompanionFileHeader::ForRecords(m_live.size());
    if (!header) {
        return false;  // more records than the 32-bit length field can describe
    }
    // The whole file is assembled here and written with one call, so the length must cover the
    // header and 172 bytes for each live record.
    std::vector<uint8_t> bytes(header->TotalLength());
    header->Encode(*reinterpret_cast<companion::CompanionFileHeader::Bytes*>(bytes.data()));
    uint8_t* out = bytes.data() + companion::CompanionFileHeader::kSize;
    for (const RecordPtr& record : m_live) {
        std::memcpy(out, record.get(), sizeof(CompanionRecord));
        out += sizeof(CompanionRecord);
    }
    file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    file.SetLength(bytes.size());
    file.Flush();
    // Closing before the return means that an error raised here still reaches Save while the dirty
    // flag is set.
    file.Close();
    return true;
}

// Appends a record to m_live and returns it for the caller to fill. A pooled one may still hold
// old data, since repeated ids are pooled as read, so all 172 bytes must be overwritten. On null
// the list has not grown.
CompanionRecord* CCompanionManager::TakeFreeOrNewRecord() {
    EnsureRoomForOne(m_live);
    if (!m_free.empty()) {
        m_live.push_back(std::move(m_free.back()));
        m_free.pop_back();
    } else {
        RecordPtr record(new (std::nothrow) CompanionRecord{});
        if (record == nullptr) {
            return nullptr;
        }
        m_live.push_back(std::move(record));
    }
    return m_live.back().get();
}

// Returns m_live.size() when the id is absent; callers must test for that before indexing.
size_t CCompanionManager::FindPosition(uint32_t userId) const {
    const auto found = std::find_if(m_live.begin(), m_live.end(),
                                    [userId](const RecordPtr& record) { return record->UserId == userId; });
    return static_cast<size_t>(found - m_live.begin());
}

void CCompanionManager::StoreRecord(CompanionRecord* stored, CompanionRecord* given) {
    // This writes into the caller's own record too, so the host sees its texts cut at the last
    // byte.
    TerminateTexts(given);
    // The host may pass back a pointer it got from this object, making source and destination the
    // same; memmove permits that, memcpy does not.
    std::memmove(stored, given, sizeof(CompanionRecord));
}

// The host's sink is foreign code: whatever it does, the list is already up to date and the
// operation's result stands.
QUILLARN_CALLS_FOREIGN_OBJECT void CCompanionManager::Notify(Notice notice, CompanionRecord* record) {
    if (m_pSink == nullptr) {
        return;
    }
    try {
        switch (notice) {
        case Notice::added:
            m_pSink->OnAdded(record);
            break;
        case Notice::changed:
            m_pSink->OnChanged(record);
            break;
        case Notice::removed:
            m_pSink->OnRemoved(record);
            break;
        }
    } catch (...) {}
}
