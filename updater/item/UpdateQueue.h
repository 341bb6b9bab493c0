#pragma once
// The download queue: the records of the items a run fetches and installs, in manifest order.
// Records are only ever appended and never move, so a record taken from the queue stays valid
// while the queue lives; the lock guards the list alone and is never held while an item is
// fetched or installed.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread/Mutex.h"
#include "updater/item/UpdateItem.h"

class UpdateQueue {
public:
    // Appends a record with the next index. False, and nothing appended, for a name or local
    // name the record cannot hold whole (a cut name would name another file).
    bool Append(const char* name, const char* localName, const std::string& key, const std::string& sha256,
                ItemPlace place, ChunkIndexRef chunkIndex = {});

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The record at index i; it stays in place while the queue lives.
    UpdateItem* operator[](std::size_t i) const;
    // The records in queue order, taken under the lock.
    std::vector<UpdateItem*> Items() const;
    void clear();

    thread::Mutex& Lock() const QUILLARN_RETURN_CAPABILITY(m_lock) { return m_lock; }

private:
    mutable thread::Mutex m_lock;
    std::vector<std::unique_ptr<UpdateItem>> m_records QUILLARN_GUARDED_BY(m_lock);
};
