#pragma once
// Paces one response body to a fixed rate, for tests that need a download still running
// (Cancel, time-outs). A rate of 0 means no pacing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace site {

class Throttle {
public:
    explicit Throttle(std::uint32_t kibPerSecond);

    // Largest block to send next: about a twentieth of a second's worth, so pacing stays smooth.
    std::size_t BlockSize(std::size_t wanted) const;
    // Waits until sentSoFar bytes are due at this rate, counted from the first call.
    void Pace(std::uint64_t sentSoFar);

private:
    std::uint64_t m_bytesPerSecond;
    std::optional<std::chrono::steady_clock::time_point> m_start;
};

}  // namespace site
