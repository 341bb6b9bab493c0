#include "platform/proc/Console.h"

#include <cstdio>

namespace proc {

void WriteToStandardOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace proc
