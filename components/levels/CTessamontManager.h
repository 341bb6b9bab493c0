#pragma once
// The level table: rows in the order of the theme file, each a score bound (inclusive), an
// image number and a name. Look-ups walk the rows in that order; the table is never sorted.
#include <cstdint>
#include <memory>
#include <vector>

#include "ComponentApi/ITessamontManager.h"
#include "ComponentApi/LevelItem.h"
#include "components/common/ObjectGuard.h"

namespace xml {
class Node;
}

class CTessamontManager final : public ITessamontManager {
public:
    CTessamontManager();
    CTessamontManager(const CTessamontManager&) = delete;
    CTessamontManager& operator=(const CTessamontManager&) = delete;

    bool IsValid() override;
    bool Release() override;
    void* Query(const InterfaceId* iid, uint32_t version) override;

    bool Load(const char* path) override;
    const char* GetLevelName(int64_t score, int64_t reserved) override;
    int32_t GetLevelImage(int64_t score, int64_t reserved) override;

    // Added after every interface slot, as hosts expect.
    virtual ~CTessamontManager();

private:
    // Fills the row field by field; false at the first value that cannot be read, leaving
    // the fields read so far and zeros in the rest.
    static bool ReadRow(const xml::Node& node, LevelItem& row);
    const LevelItem* FindRow(int64_t score) const;

    components::ObjectGuard m_guard;
    std::vector<std::unique_ptr<LevelItem>> m_table;
};
