/*
 * Holds a sender to a byte rate by capping each block and sleeping until the bytes sent so far are
 * due.
 */
#include "tools/site/Throttle.h"

#include <algorithm>
#include <thread>

namespace site {

Throttle::Throttle(std::uint32_t kibPerSecond) : m_bytesPerSecond(std::uint64_t(kibPerSecond) * 1024) {}

std::size_t Throttle::BlockSize(std::size_t wanted) const {
    if (m_bytesPerSecond == 0) return wanted;
    const auto block = static_cast<std::size_t>(std::max<std::uint64_t>(1, m_bytesPerSecond / 20));
    return std::min(wanted, block);
}

void Throttle::Pace(std::uint64_t sentSoFar) {
    if (m_bytesPerSecond == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (!m_start) m_start = now;
    // Measured from the first call, so delays do not add up: at 100 KiB/s, 51200 bytes are due
    // after 500 ms.
    const auto due = *m_start + std::chrono::microseconds(sentSoFar * 1000000 / m_bytesPerSecond);
    if (due > now) std::this_thread::sleep_until(due);
}

}  // namespace site
