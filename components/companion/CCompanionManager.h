#pragma once
// The companion list: live records in order of arrival, a pool of records that left the
// list (kept so every address handed out stays readable until Release), a dirty flag that
// Save consults, and the host's sink. Records are separate 172-byte heap blocks.
#include <cstdint>
#include <memory>
#include <vector>

#include "ComponentApi/ICompanionManager.h"
#include "ComponentApi/ICompanionSink.h"
#include "components/common/ObjectGuard.h"

namespace fs {
class File;
}
namespace companion {
class FileChunkReader;
}

class CCompanionManager final : public ICompanionManager {
public:
    CCompanionManager();
    CCompanionManager(const CCompanionManager&) = delete;
    CCompanionManager& operator=(const CCompanionManager&) = delete;

    bool IsValid() override;
    bool Release() override;
    void* Query(const InterfaceId* iid, uint32_t version) override;

    bool Load() override;
    bool Save() override;
    int32_t GetCount() override;
    bool SetSink(IComponent* host) override;
    CompanionRecord* AddOrUpdate(CompanionRecord* record) override;
    CompanionRecord* SetShortText(uint32_t userId, const char* text, uint16_t code) override;
    CompanionRecord* SetLongText(uint32_t userId, const char* text) override;
    CompanionRecord* Update(CompanionRecord* record) override;
    bool Remove(uint32_t userId) override;
    CompanionRecord* GetAt(uint16_t index) override;
    CompanionRecord* Find(uint32_t userId) override;

    // Added after every interface slot, as hosts expect.
    virtual ~CCompanionManager();

private:
    using RecordPtr = std::unique_ptr<CompanionRecord>;
    enum class Notice { added, changed, removed };

    static constexpr const char* kFileName = "Companion.DAT";

    bool LoadFrom(fs::File& file);
    void RetireLiveRecords();
    bool ReadRecords(companion::FileChunkReader& reader, uint32_t count, uint16_t recordSize);
    bool WriteTo(fs::File& file);
    CompanionRecord* TakeFreeOrNewRecord();
    size_t FindPosition(uint32_t userId) const;
    static void StoreRecord(CompanionRecord* stored, CompanionRecord* given);
    void Notify(Notice notice, CompanionRecord* record);

    components::ObjectGuard m_guard;
    bool m_bDirty = false;
    std::vector<RecordPtr> m_live;
    std::vector<RecordPtr> m_free;
    ICompanionSink* m_pSink = nullptr;
};
