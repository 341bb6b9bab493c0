#pragma once
// The level table: score -> level name and image. Slots 3 to 5 follow IComponent's three.
#include <cstdint>

#include "ComponentApi/IComponent.h"

class ITessamontManager : public IComponent {
public:
    // Slot 3: reads the table from an XML theme file (path in code page 936).
    virtual bool Load(const char* path) = 0;
    // Slot 4: name of the first row whose bound is >= score; "" when none. Never null.
    virtual const char* GetLevelName(int64_t score, int64_t reserved) = 0;
    // Slot 5: image number of that row; 0 when none.
    virtual int32_t GetLevelImage(int64_t score, int64_t reserved) = 0;
};
