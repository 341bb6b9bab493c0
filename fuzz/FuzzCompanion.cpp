// Companion.DAT loading: any bytes as the file, loaded into a list that already holds a record,
// then every record looked at and the list saved and loaded again. Checks that a refused file
// leaves the list as it was and that a saved list loads back to the same count.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ComponentApi/CompanionRecord.h"
#include "ComponentApi/Factories.h"
#include "ComponentApi/ICompanionManager.h"
#include "ComponentApi/InterfaceIds.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr uint32_t kVersion = 0x01020100;

ICompanionManager* NewList() {
    return static_cast<ICompanionManager*>(CreateCompanionManager(&IID_ICompanionManager, kVersion));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool inScratch = chdir(fuzz::ScratchFolder().c_str()) == 0;
    fuzz::Check(inScratch, "cannot enter the scratch folder");
    fuzz::WriteFile("Companion.DAT", data, size);

    ICompanionManager* list = NewList();
    fuzz::Check(list != nullptr, "no companion list");
    CompanionRecord mine{};
    mine.UserId = 0xC0FFEE;
    std::strcpy(mine.ShortText, "kept");
    list->AddOrUpdate(&mine);
    const bool loaded = list->Load();
    if (!loaded) {
        fuzz::Check(list->GetCount() == 1 && list->Find(0xC0FFEE) != nullptr, "a refused file changed the list");
    }
    const int32_t count = list->GetCount();
    for (int32_t i = 0; i < count && i < 0x10000; ++i) {
        const CompanionRecord* record = list->GetAt(static_cast<uint16_t>(i));
        fuzz::Check(record != nullptr, "live record missing");
        fuzz::Check(
            record->LongText[sizeof record->LongText - 1] == 0 && record->ShortText[sizeof record->ShortText - 1] == 0,
            "texts terminated");
        fuzz::Check(list->Find(record->UserId) == record, "the first record of an id is found");
    }
    // Saved and loaded again, the list keeps its records.
    list->AddOrUpdate(&mine);
    const int32_t saved = list->GetCount();
    fuzz::Check(list->Save(), "save failed");
    ICompanionManager* again = NewList();
    fuzz::Check(again->Load() && again->GetCount() == saved, "a saved list does not load back");
    again->Release();
    list->Release();
    return 0;
}
