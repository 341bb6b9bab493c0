#pragma once

#include "platform/ipc/Message.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ipc::detail {

// Wire format of one request or answer: magic "QVXW", payload length (both 32-bit little-endian),
// then the payload: a 32-bit kind followed by the kind's fixed fields. Anything else is refused,
// and no length beyond maxFramePayload is ever read.
inline constexpr uint32_t frameMagic = 0x57585651;  // "QVXW"
inline constexpr uint32_t maxFramePayload = 64;
inline constexpr int requestReadTimeoutMs = 5000;  // a client that connects and stays quiet

std::vector<uint8_t> EncodeMessageFrame(const Message& message);
std::vector<uint8_t> EncodeResultFrame(int64_t result);

std::optional<Message> DecodeMessagePayload(const std::vector<uint8_t>& payload);
std::optional<int64_t> DecodeResultPayload(const std::vector<uint8_t>& payload);

// Reads one frame's payload; nullopt on a bad header, an oversized length, or a short read.
std::optional<std::vector<uint8_t>> ReadFrame(int fd, int timeoutMs, int wakeFd);

}  // namespace ipc::detail
