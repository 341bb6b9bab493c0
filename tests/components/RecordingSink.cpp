/*
 * Answers a component's calls as its host would: Query logs the version even when it refuses, and
 * Record copies the record before asking the manager about it.
 */
#include "RecordingSink.h"

#include "ComponentApi/InterfaceIds.h"

namespace component_test {

void* RecordingSink::Query(const InterfaceId* iid, uint32_t version) {
    queriedVersions.push_back(version);
    const bool sinkId = iid != nullptr && SameInterfaceId(*iid, IID_ICompanionSink);
    return m_acceptsQuery && sinkId && version == kCompanionSinkVersion ? this : nullptr;
}

bool RecordingSink::Record(Kind kind, CompanionRecord* record) {
    // The -1 and the null pointer stay when there is no manager to ask.
    Notice notice{kind, record, *record, -1, nullptr};
    if (m_manager != nullptr) {
        notice.countInside = m_manager->GetCount();
        notice.foundInside = m_manager->Find(record->UserId);
    }
    notices.push_back(notice);
    return true;
}

}  // namespace component_test
