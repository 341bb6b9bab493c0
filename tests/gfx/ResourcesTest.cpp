#include <gtest/gtest.h>

#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Resources.h"

namespace {

TEST(Resources, RegisteredPicturesLoadByNumberAndType) {
    gfx::Bitmap picture(3, 2, gfx::Rgb(1, 2, 3));
    gfx::RegisterResource(9001, gfx::ResourceType::bitmap, gfx::WriteBmp(picture));
    auto loaded = gfx::LoadBitmapResource(9001);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, picture);
    EXPECT_FALSE(gfx::LoadIconResource(9001));  // same number, other type
    EXPECT_FALSE(gfx::LoadBitmapResource(9002));

    // Registering again replaces; bytes that are no picture load as nothing.
    const std::vector<uint8_t> junk = {1, 2, 3};
    gfx::RegisterResource(9001, gfx::ResourceType::bitmap, junk);
    EXPECT_FALSE(gfx::LoadBitmapResource(9001));
    EXPECT_EQ(gfx::LookUpResource(9001, gfx::ResourceType::bitmap), junk);
}

}  // namespace
