#pragma once
// A host's notification target for the tests: accepts the sink id under the host's rule,
// and records every notification with a copy of the record as it was at that moment and
// what the component reported about itself from inside the call.
#include <cstdint>
#include <vector>

#include "ComponentApi/ICompanionManager.h"
#include "ComponentApi/ICompanionSink.h"

namespace component_test {

class RecordingSink : public ICompanionSink {
public:
    enum class Kind { added, changed, removed };
    struct Notice {
        Kind kind;
        CompanionRecord* address;
        CompanionRecord contents;
        int32_t countInside;           // GetCount() asked from inside the notification
        CompanionRecord* foundInside;  // Find(UserId at the time) from inside
    };

    // manager: asked back from inside notifications (may be null).
    explicit RecordingSink(ICompanionManager* manager = nullptr, bool acceptsQuery = true)
        : m_manager(manager), m_acceptsQuery(acceptsQuery) {}

    bool IsValid() override { return true; }
    bool Release() override { return true; }
    void* Query(const InterfaceId* iid, uint32_t version) override;
    bool OnAdded(CompanionRecord* record) override { return Record(Kind::added, record); }
    bool OnChanged(CompanionRecord* record) override { return Record(Kind::changed, record); }
    bool OnRemoved(CompanionRecord* record) override { return Record(Kind::removed, record); }

    std::vector<Notice> notices;
    std::vector<uint32_t> queriedVersions;

private:
    bool Record(Kind kind, CompanionRecord* record);

    ICompanionManager* m_manager;
    bool m_acceptsQuery;
};

}  // namespace component_test
