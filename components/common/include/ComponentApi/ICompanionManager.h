#pragma once
// The companion list and its file. Slots 3 to 13 follow IComponent's three; records handed
// out are the component's own storage and stay readable until the object is released.
#include <cstdint>

#include "ComponentApi/CompanionRecord.h"
#include "ComponentApi/IComponent.h"

class ICompanionManager : public IComponent {
public:
    virtual bool Load() = 0;                                            // slot 3: Companion.DAT -> list
    virtual bool Save() = 0;                                            // slot 4: list -> Companion.DAT
    virtual int32_t GetCount() = 0;                                     // slot 5
    virtual bool SetSink(IComponent* host) = 0;                         // slot 6
    virtual CompanionRecord* AddOrUpdate(CompanionRecord* record) = 0;  // slot 7
    virtual CompanionRecord* SetShortText(uint32_t userId, const char* text, uint16_t code) = 0;  // slot 8
    virtual CompanionRecord* SetLongText(uint32_t userId, const char* text) = 0;                  // slot 9
    virtual CompanionRecord* Update(CompanionRecord* record) = 0;                                 // slot 10
    virtual bool Remove(uint32_t userId) = 0;                                                     // slot 11
    virtual CompanionRecord* GetAt(uint16_t index) = 0;                                           // slot 12
    virtual CompanionRecord* Find(uint32_t userId) = 0;                                           // slot 13
};
