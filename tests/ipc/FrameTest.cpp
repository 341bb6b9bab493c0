/*
 * Checks the byte frames that carry messages and results over a Unix socket, first by encoding and
 * decoding alone, then against a registered window. A frame is an 8-byte header, a magic number
 * and a payload length, followed by the payload; the decoders take the payload only, so the tests
 * cut the header off first. The socket tests connect straight to the window's endpoint and write
 * raw bytes, which bypasses the normal sending function and lets them send broken frames.
 */
#include "RegistryFolderFixture.h"

#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/ipc/posix/Frame.h"
#include "platform/ipc/posix/UnixSocket.h"

#include <atomic>

namespace {

using namespace ipc::detail;

TEST(Frame, MessagesAndResultsSurviveTheWire) {
    // High bits are set in the first two values and the last is negative, so a field cut to fewer
    // bits or a lost sign would show.
    ipc::Message message{0xDEADBEEF, 0x0123456789ABCDEFull, -42};
    std::vector<uint8_t> frame = EncodeMessageFrame(message);
    // 8 bytes of header and 24 of payload.
    ASSERT_EQ(frame.size(), 8u + 24u);
    std::optional<ipc::Message> back = DecodeMessagePayload(std::vector<uint8_t>(frame.begin() + 8, frame.end()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->msg, message.msg);
    EXPECT_EQ(back->wParam, message.wParam);
    EXPECT_EQ(back->lParam, message.lParam);

    std::vector<uint8_t> result = EncodeResultFrame(INT64_MIN);
    EXPECT_EQ(DecodeResultPayload(std::vector<uint8_t>(result.begin() + 8, result.end())), INT64_MIN);
}

TEST(Frame, PayloadsOfTheWrongKindOrSizeAreRefused) {
    std::vector<uint8_t> message = EncodeMessageFrame({1, 2, 3});
    std::vector<uint8_t> result = EncodeResultFrame(5);
    std::vector<uint8_t> messagePayload(message.begin() + 8, message.end());
    std::vector<uint8_t> resultPayload(result.begin() + 8, result.end());
    EXPECT_FALSE(DecodeMessagePayload(resultPayload));
    EXPECT_FALSE(DecodeResultPayload(messagePayload));
    // Leaves 23 of the 24 bytes; the result payload below gets one byte too many instead.
    messagePayload.pop_back();
    EXPECT_FALSE(DecodeMessagePayload(messagePayload));
    resultPayload.push_back(0);
    EXPECT_FALSE(DecodeResultPayload(resultPayload));
    EXPECT_FALSE(DecodeMessagePayload({}));
}

// Writes both numbers with the lowest byte first, whatever the host's own order: 0x12345678
// becomes 78 56 34 12.
std::vector<uint8_t> Header(uint32_t magic, uint32_t length) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : {magic, length})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return bytes;
}

class BadFrames : public ipctest::RegistryFolderFixture {};

// Whatever a client sends, the handler sees well-formed messages only, and the window keeps answering.
TEST_F(BadFrames, NeverReachTheHandler) {
    // Declared before the window, so it is destroyed after it and the handler never counts into a
    // dead variable.
    std::atomic<int> calls{0};
    ipc::WindowRegistration window("Dialog", "t", [&](const ipc::Message& m) {
        ++calls;
        return static_cast<int64_t>(m.wParam);
    });
    std::vector<uint8_t> valid = EncodeMessageFrame({1, 9, 0});
    // A header alone, announcing 2^30 bytes that never follow.
    std::vector<uint8_t> oversized = Header(frameMagic, 1u << 30);
    std::vector<uint8_t> badMagic = valid;
    badMagic[0] ^= 0xFF;
    std::vector<uint8_t> resultAsRequest = EncodeResultFrame(1);
    // The header still promises 24 bytes, but 21 follow before the connection ends.
    std::vector<uint8_t> cutShort(valid.begin(), valid.end() - 3);
    std::vector<uint8_t> longerThanAllowed = Header(frameMagic, maxFramePayload + 1);
    // Here the announced payload is really sent, as zeros, so the length being one over the limit
    // is the reason for refusal and not missing data.
    longerThanAllowed.resize(longerThanAllowed.size() + maxFramePayload + 1);

    for (const auto& bytes :
         {oversized, badMagic, resultAsRequest, cutShort, longerThanAllowed, std::vector<uint8_t>{}}) {
        UniqueFd socket;
        ASSERT_EQ(ConnectUnix(window.GetEndpoint(), false, socket), ConnectResult::connected);
        // The empty entry stands for a client that connects and leaves without sending a byte.
        ASSERT_TRUE(bytes.empty() || SendAll(socket.Get(), bytes.data(), bytes.size()));
    }
    EXPECT_EQ(ipc::SendWindowMessage(*ipc::FindTopWindow("Dialog"), {1, 9, 0}), 9);
    // The one call is the valid send above; none of the six connections before it got through.
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(BadFrames, AreAnsweredByClosingTheConnection) {
    ipc::WindowRegistration window("Dialog", "t", [](const ipc::Message&) { return 1; });
    // The first header has the right magic and a huge length, the second a fitting length and a
    // wrong magic.
    for (const auto& bytes : {Header(frameMagic, 1u << 30), Header(0x12345678, 24)}) {
        UniqueFd socket;
        ASSERT_EQ(ConnectUnix(window.GetEndpoint(), false, socket), ConnectResult::connected);
        ASSERT_TRUE(SendAll(socket.Get(), bytes.data(), bytes.size()));
        EXPECT_FALSE(ReadFrame(socket.Get(), 30000, -1));
    }
}

}  // namespace
