#pragma once
#include <cstdint>
#include <string>

#include "updater/item/ChunkIndexRef.h"
#include "updater/item/ItemName.h"
#include "updater/item/ItemPlace.h"

// One entry of the download queue. The name fields are fixed-size because the
// queue record has a fixed layout: at most 31 characters and a terminator.
struct UpdateItem {
    static constexpr std::size_t kNameSize = ItemName::kQueueRecordSize;

    std::int32_t nIndex = 0;
    std::int32_t bDone = 0;
    char szName[kNameSize] = {};
    char szLocalName[kNameSize] = {};
    std::string strKey;
    // The item's SHA-256 from a manifest that carries one (64 hexadecimal digits); empty otherwise.
    std::string strSha256;
    // What the item is and where it goes, worked out once when it was queued.
    ItemPlace place;
    // The manifest's chunk index for the item, when it names one.
    ChunkIndexRef chunkIndex;
};
