// The transfer's store of received bytes: whatever the sizes going in and out, and wherever
// they wrap round the end of the block, the bytes come out as they went in.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/net/curl/ByteRing.h"

namespace {

using net::detail::ByteRing;

TEST(ByteRing, BytesComeOutInOrderAcrossWrapsAndGrowth) {
    struct Step {
        std::size_t in;
        std::size_t out;
    };
    // Capacity 10: pushes that end at, before and past the block's end, pops that leave bytes
    // on both sides of it, and pushes beyond what it holds (it must grow and keep the order).
    const std::vector<Step> steps = {{7, 5}, {6, 4}, {5, 0}, {0, 3}, {9, 2}, {30, 1}, {4, 100}, {10, 10}, {1, 1}};
    ByteRing ring(10);
    std::deque<char> model;
    char next = 0;
    for (const Step& step : steps) {
        std::string in(step.in, '\0');
        for (char& c : in) c = next++;
        ring.Push(in.data(), in.size());
        model.insert(model.end(), in.begin(), in.end());
        ASSERT_EQ(ring.Size(), model.size());

        std::string out(step.out, '\0');
        const std::size_t got = ring.Pop(out.data(), out.size());
        ASSERT_EQ(got, std::min(step.out, model.size()));
        EXPECT_EQ(out.substr(0, got), std::string(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(got)));
        model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(got));
        ASSERT_EQ(ring.Size(), model.size());
    }
}

}  // namespace
