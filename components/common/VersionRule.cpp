#include "components/common/VersionRule.h"

namespace components {

bool AcceptsVersion(uint32_t version, uint8_t interfaceNumber) {
    const uint32_t high = (version >> 24) & 0xFF;
    const uint32_t number = (version >> 16) & 0xFF;
    const uint32_t revision = (version >> 8) & 0xFF;
    // The low byte is left to the caller and never examined.
    return high == 1 && number == interfaceNumber && revision <= 1;
}

}  // namespace components
