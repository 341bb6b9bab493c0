/*
 * Keeps resource bytes in one locked table keyed by type and number, and decodes pictures from it
 * on request. Bytes must be registered before a load can find them. A load copies them out under
 * the lock and decodes the copy after releasing it; the decoded picture is not kept, so each load
 * decodes again.
 */
#include "platform/gfx/Resources.h"

#include <map>
#include <utility>

#include "platform/gfx/ImageCodec.h"
#include "platform/thread/Mutex.h"

namespace gfx {

namespace {
// The process-wide resource table (a platform registry).
class ResourceTable {
public:
    void Put(int id, ResourceType type, std::span<const uint8_t> bytes) {
        thread::MutexLock lock(m_mutex);
        m_entries[{int(type), id}] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    std::optional<std::vector<uint8_t>> Get(int id, ResourceType type) {
        thread::MutexLock lock(m_mutex);
        auto it = m_entries.find({int(type), id});
        if (it == m_entries.end()) return std::nullopt;
        // Returns a copy, so a later Put for the same key cannot change bytes a caller is using.
        return it->second;
    }

private:
    thread::Mutex m_mutex;
    std::map<std::pair<int, int>, std::vector<uint8_t>> m_entries QUILLARN_GUARDED_BY(m_mutex);
};

ResourceTable& Table() {
    // Built on first use, so registration also works from initialisers that run before main.
    static ResourceTable table;
    return table;
}
}  // namespace

void RegisterResource(int id, ResourceType type, std::span<const uint8_t> bytes) { Table().Put(id, type, bytes); }

std::optional<std::vector<uint8_t>> LookUpResource(int id, ResourceType type) { return Table().Get(id, type); }

std::optional<Bitmap> LoadBitmapResource(int id) {
    auto bytes = LookUpResource(id, ResourceType::bitmap);
    if (!bytes) return std::nullopt;
    // The result is also nullopt when the bytes exist but cannot be decoded.
    return ReadBmp(*bytes);
}

std::optional<Icon> LoadIconResource(int id) {
    auto bytes = LookUpResource(id, ResourceType::icon);
    if (!bytes) return std::nullopt;
    return ReadIco(*bytes);
}

}  // namespace gfx
