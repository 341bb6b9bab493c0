#include "tools/publish/Publication.h"

#include <algorithm>

namespace publish {

std::size_t Publication::Count(PublishedItem::State state) const {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [state](const PublishedItem& item) { return item.state == state; }));
}

}  // namespace publish
