/*
 * Turns messages and results into length-prefixed byte frames and back. The encoders build a
 * payload that starts with its kind and pass it through WithHeader. ReadFrame strips the header
 * and returns the bare payload, and the caller picks the decoder for the kind it expects. Numbers
 * pass through Put and Get, so the format does not depend on the host's byte order.
 */
#include "platform/ipc/posix/Frame.h"

#include "platform/ipc/posix/UnixSocket.h"

namespace ipc::detail {

namespace {

constexpr uint32_t kindMessage = 1;
constexpr uint32_t kindResult = 2;
constexpr std::size_t messagePayloadSize = 4 + 4 + 8 + 8;
constexpr std::size_t resultPayloadSize = 4 + 8;

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    // Lowest byte first: 0x0102 in 4 bytes becomes 02 01 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t Get(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

std::vector<uint8_t> WithHeader(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame;
    Put(frame, frameMagic, 4);
    Put(frame, payload.size(), 4);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

}  // namespace

std::vector<uint8_t> EncodeMessageFrame(const Message& message) {
    std::vector<uint8_t> payload;
    Put(payload, kindMessage, 4);
    Put(payload, message.msg, 4);
    Put(payload, message.wParam, 8);
    Put(payload, static_cast<uint64_t>(message.lParam), 8);
    return WithHeader(payload);
}

std::vector<uint8_t> EncodeResultFrame(int64_t result) {
    std::vector<uint8_t> payload;
    Put(payload, kindResult, 4);
    Put(payload, static_cast<uint64_t>(result), 8);
    return WithHeader(payload);
}

std::optional<Message> DecodeMessagePayload(const std::vector<uint8_t>& payload) {
    // The size is tested first, so the reads here and below, which end at offset 24, stay inside
    // the payload.
    if (payload.size() != messagePayloadSize || Get(payload.data(), 4) != kindMessage) return std::nullopt;
    Message message;
    message.msg = static_cast<uint32_t>(Get(payload.data() + 4, 4));
    message.wParam = Get(payload.data() + 8, 8);
    message.lParam = static_cast<int64_t>(Get(payload.data() + 16, 8));
    return message;
}

std::optional<int64_t> DecodeResultPayload(const std::vector<uint8_t>& payload) {
    if (payload.size() != resultPayloadSize || Get(payload.data(), 4) != kindResult) return std::nullopt;
    return static_cast<int64_t>(Get(payload.data() + 4, 8));
}

std::optional<std::vector<uint8_t>> ReadFrame(int fd, int timeoutMs, int wakeFd) {
    uint8_t header[8];
    if (!ReadExact(fd, header, sizeof header, timeoutMs, wakeFd)) return std::nullopt;
    if (Get(header, 4) != frameMagic) return std::nullopt;
    uint64_t length = Get(header + 4, 4);
    // Tested before the allocation, so a peer's length cannot reserve more than 64 bytes; a
    // message needs 24 and a result 12.
    if (length > maxFramePayload) return std::nullopt;
    std::vector<uint8_t> payload(length);
    // The time-out starts afresh here, so with 5000 ms a whole frame may take nearly 10 seconds.
    if (length > 0 && !ReadExact(fd, payload.data(), payload.size(), timeoutMs, wakeFd)) return std::nullopt;
    return payload;
}

}  // namespace ipc::detail
