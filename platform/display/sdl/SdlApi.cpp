#include "platform/display/sdl/SdlApi.h"

namespace display {

const SdlApi* SdlApi::Get() {
    // Never destroyed (see the header); made on the UI thread, read by Wake() on others
    // only after it exists.
    static const SdlApi* api = [] {
        auto* table = new SdlApi;
        if (table->Resolve()) return static_cast<const SdlApi*>(table);
        delete table;
        return static_cast<const SdlApi*>(nullptr);
    }();
    return api;
}

}  // namespace display
