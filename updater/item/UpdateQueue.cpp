#include "updater/item/UpdateQueue.h"

#include <cstring>

namespace {

void CopyName(char (&field)[UpdateItem::kNameSize], const char* name) {
    std::strncpy(field, name, UpdateItem::kNameSize - 1);
    field[UpdateItem::kNameSize - 1] = '\0';
}

}  // namespace

bool UpdateQueue::Append(const char* name, const char* localName, const std::string& key, const std::string& sha256,
                         ItemPlace place, ChunkIndexRef chunkIndex) {
    if (std::strlen(name) >= UpdateItem::kNameSize || std::strlen(localName) >= UpdateItem::kNameSize) return false;
    auto item = std::make_unique<UpdateItem>();
    CopyName(item->szName, name);
    CopyName(item->szLocalName, localName);
    item->strKey = key;
    item->strSha256 = sha256;
    item->place = std::move(place);
    item->chunkIndex = std::move(chunkIndex);
    thread::MutexLock lock(m_lock);
    item->nIndex = std::int32_t(m_records.size());
    item->bDone = 0;
    m_records.push_back(std::move(item));
    return true;
}

std::size_t UpdateQueue::size() const {
    thread::MutexLock lock(m_lock);
    return m_records.size();
}

UpdateItem* UpdateQueue::operator[](std::size_t i) const {
    thread::MutexLock lock(m_lock);
    return m_records.at(i).get();
}

std::vector<UpdateItem*> UpdateQueue::Items() const {
    thread::MutexLock lock(m_lock);
    std::vector<UpdateItem*> items;
    items.reserve(m_records.size());
    for (const auto& record : m_records) items.push_back(record.get());
    return items;
}

void UpdateQueue::clear() {
    thread::MutexLock lock(m_lock);
    m_records.clear();
}
