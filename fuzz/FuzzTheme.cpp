// The level theme: any bytes as the theme file, loaded by the level table and looked up at a few
// scores. A name handed out must be terminated within its row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ComponentApi/Factories.h"
#include "ComponentApi/ITessamontManager.h"
#include "ComponentApi/InterfaceIds.h"
#include "ComponentApi/LevelItem.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::ScratchFolder() + "/theme.xml";
    fuzz::WriteFile(path, data, size);
    auto* levels = static_cast<ITessamontManager*>(CreateTessamontManager(&IID_ITessamontManager, 0x01010000));
    fuzz::Check(levels != nullptr, "no level table");
    levels->Load(path.c_str());
    for (int64_t score : {INT64_MIN, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{999}, int64_t{1} << 40, INT64_MAX}) {
        if (const char* name = levels->GetLevelName(score, 0))
            fuzz::Check(strnlen(name, sizeof(LevelItem::Name)) < sizeof(LevelItem::Name), "level name not terminated");
        levels->GetLevelImage(score, 0);
    }
    levels->Release();
    return 0;
}
