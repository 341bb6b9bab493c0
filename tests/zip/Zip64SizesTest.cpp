/*
 * Checks how sizes too large for the 32-bit header fields are taken from the Zip64 block of an
 * extra field. Each row gives the stored sizes and a hand-built field, and compares both the
 * completed sizes and the returned flag.
 */
#include "updater/zip/Zip64Sizes.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/zip/ZipFixture.h"

using namespace ziptest;

namespace {

// Least significant byte first, as zip stores numbers: 77 becomes 4D followed by seven zero bytes.
std::string Little64(uint64_t value) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

TEST(CompleteZip64Sizes, TakesOnlyTheMarkedSizesInTheirOrder) {
    constexpr uint64_t kMarker = 0xFFFFFFFF;
    const uint64_t big = 0x123456789Aull, small = 77;
    const std::string timestamp = TimestampBlock(1, {1000});
    // EntrySizes lists compressed first, but the block holds the uncompressed size first, hence
    // big before small in the field. A block with only 8 bytes for two marked sizes fills the
    // uncompressed one and still returns true. The substr row keeps the 4 header bytes and 5 of
    // the 8 data bytes, too few for a value.
    struct Case {
        const char* what;
        EntrySizes stored;
        std::string field;
        EntrySizes expected;
        bool replaced;
    } cases[] = {
        {"both marked", {kMarker, kMarker}, ExtraBlock(1, Little64(big) + Little64(small)), {small, big}, true},
        {"uncompressed only", {5, kMarker}, ExtraBlock(1, Little64(big)), {5, big}, true},
        {"compressed only", {kMarker, 5}, ExtraBlock(1, Little64(small)), {small, 5}, true},
        {"behind another block", {5, kMarker}, timestamp + ExtraBlock(1, Little64(big)), {5, big}, true},
        {"offset too, ignored", {5, kMarker}, ExtraBlock(1, Little64(big) + Little64(9)), {5, big}, true},
        {"none marked", {5, 6}, ExtraBlock(1, Little64(big)), {5, 6}, false},
        {"no block", {5, kMarker}, timestamp, {5, kMarker}, false},
        {"empty field", {kMarker, kMarker}, "", {kMarker, kMarker}, false},
        {"block too short for both", {kMarker, kMarker}, ExtraBlock(1, Little64(big)), {kMarker, big}, true},
        {"block cut by the field's end", {5, kMarker}, ExtraBlock(1, Little64(big)).substr(0, 9), {5, kMarker}, false},
        {"size larger than the field",
         {5, kMarker},
         std::string("\x01\x00\x40\x00", 4) + Little64(big),
         {5, big},
         true},
    };
    for (const Case& c : cases) {
        EntrySizes sizes = c.stored;
        const auto* data = reinterpret_cast<const uint8_t*>(c.field.data());
        EXPECT_EQ(CompleteZip64Sizes(sizes, {data, c.field.size()}), c.replaced) << c.what;
        EXPECT_EQ(sizes.compressed, c.expected.compressed) << c.what;
        EXPECT_EQ(sizes.uncompressed, c.expected.uncompressed) << c.what;
    }
}

}  // namespace
