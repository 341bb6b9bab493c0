#pragma once
// Implemented by the host: told about changes of the companion list. Each call gets the
// component's stored record; the component ignores the results.
#include "ComponentApi/CompanionRecord.h"
#include "ComponentApi/IComponent.h"

class ICompanionSink : public IComponent {
public:
    virtual bool OnAdded(CompanionRecord* record) = 0;    // slot 3
    virtual bool OnChanged(CompanionRecord* record) = 0;  // slot 4
    virtual bool OnRemoved(CompanionRecord* record) = 0;  // slot 5, the record is already zeroed
};
