/*
 * Checks the chain from PNG bytes to an icon's palette, one stage at a time: colour conversion,
 * the random generator, decoding, scaling, clustering and finally IconPalette::extract. Much of it
 * demands exact values, because the same icon has to give the same palette on every run. The
 * images are made in memory by encodePng and iconPixels, which draws an inner square on an outer
 * colour, so their pixels are known in advance.
 */
#include <gtest/gtest.h>

#include <random>

#include "ColorSort/IconPalette.hpp"
#include "PngWriter.hpp"

using namespace gridmoor;
using gridmoor::test::encodePng;
using gridmoor::test::iconPixels;

// Hue is a fraction of the circle, from 0 up to but not including 1. For {1, 0, 0.5} it would be
// -0.5 / 6 = -1/12, which wraps to 11/12. Greys and black have no hue and get 0, and each colour
// must survive the way back to RGB.
TEST(Color, HsvOfTheUsualSuspects) {
    struct Case {
        RGB rgb;
        HSV hsv;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 1}}, {{0, 0, 1}, {2.0 / 3, 1, 1}}, {{0.5, 0.5, 0.5}, {0, 0, 0.5}},
        {{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0.5}, {11.0 / 12, 1, 1}}, {{0, 1, 0}, {1.0 / 3, 1, 1}},
    };
    for (const Case& c : cases) {
        const HSV h = c.rgb.hsv();
        EXPECT_NEAR(h.h, c.hsv.h, 1e-12);
        EXPECT_NEAR(h.s, c.hsv.s, 1e-12);
        EXPECT_NEAR(h.v, c.hsv.v, 1e-12);
        const RGB back = RGB::fromHSV(h);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-12);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-12);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-12);
    }
}

// Fixed values keep the generator from changing unnoticed, as anything seeded with it would change
// too.
TEST(SplitMix64, GivesThePublishedSequence) {
    SplitMix64 random{0};
    EXPECT_EQ(random.nextRaw(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(random.nextRaw(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(random.nextRaw(), 0x06C45D188009454Full);
    EXPECT_EQ(random.nextRaw(), 0xF88BB8A8724C81ECull);
    // A fresh generator with the same seed, because the first one has moved on. The bounded value
    // is the remainder of the raw one, here 5.
    SplitMix64 bounded{0};
    EXPECT_EQ(bounded.next(10), 0xE220A8397B1DCDAFull % 10);
}

TEST(Bitmap, DecodesAsThePlatformDrawsHalfTransparentPixels) {
    // Straight red 128 at alpha 128 is 64 premultiplied, which draws back as 128.
    const std::vector<std::uint8_t> pixels = {128, 0, 0, 128, 200, 100, 50, 0, 10, 20, 30, 255, 255, 255, 255, 1};
    const auto bitmap = Bitmap::fromPNG(encodePng(2, 2, pixels));
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->width, 2);
    EXPECT_EQ(bitmap->pixel(0, 0), (std::array<std::uint8_t, 4>{128, 0, 0, 128}));
    EXPECT_EQ(bitmap->pixel(1, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));   // fully transparent: zeroed
    EXPECT_EQ(bitmap->pixel(0, 1), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(bitmap->pixel(1, 1), (std::array<std::uint8_t, 4>{255, 255, 255, 1}));

    const auto png = encodePng(2, 2, pixels);
    EXPECT_FALSE(Bitmap::fromPNG(std::vector<std::uint8_t>{'n', 'o', 't'}).has_value());
    // A PNG signature and its header chunk take 33 bytes, so a cut at 40 leaves a readable size
    // but no pixel data. That must fail and not give an empty picture.
    EXPECT_FALSE(Bitmap::fromPNG(std::vector<std::uint8_t>(png.begin(), png.begin() + 40)).has_value());
    EXPECT_FALSE(Bitmap::fromPNG({}).has_value());
}

TEST(Bitmap, DownscalesByBlockAveragesAndEnlargesByRepeating) {
    const Bitmap square{64, 64, iconPixels(64, {1, 2, 3, 255}, {9, 9, 9, 255}, 8)};
    // A bitmap that already has the wanted size comes back unchanged.
    EXPECT_EQ(square.downscaled(64), square);

    // The inner square covers pixels 15 and 16 in each direction. Doubling the size turns them
    // into 30 to 33, so 30 and 33 are red and 29 is still black.
    const Bitmap small{32, 32, iconPixels(32, {0, 0, 0, 255}, {255, 0, 0, 255}, 2)};
    const Bitmap big = small.downscaled(64);
    EXPECT_EQ(big.pixel(30, 30), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(big.pixel(33, 33), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(big.pixel(29, 29), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));

    std::vector<std::uint8_t> stripes;
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const std::uint8_t v = x % 16 < 8 ? 0 : 255;  // half the block dark, half light
            stripes.insert(stripes.end(), {v, v, 1, 255});
        }
    }
    // Each target pixel covers a block of 16 by 16, exactly one period of the stripes, so each
    // block averages 0 and 255 in equal parts.
    const Bitmap averaged = Bitmap{1024, 1024, stripes}.downscaled(64);
    EXPECT_EQ(averaged.pixel(5, 7), (std::array<std::uint8_t, 4>{128, 128, 1, 255}));  // 127.5 rounds up

    // The picture need not be square: three pixels of 0, 3 and 6 in a single row average to 3.
    const Bitmap wide{3, 1, {0, 0, 0, 255, 3, 3, 3, 255, 6, 6, 6, 255}};
    EXPECT_EQ(wide.downscaled(1).pixel(0, 0), (std::array<std::uint8_t, 4>{3, 3, 3, 255}));
}

// No input gives no clusters, and equal colours share one cluster instead of leaving some of them
// empty.
TEST(KMeans, ClustersAreDeterministicAndLargestFirst) {
    EXPECT_TRUE(KMeans::run({}, 4, 4, 0).empty());
    const std::vector<RGB> flat(50, RGB{0.2, 0.4, 0.6});
    const auto one = KMeans::run(flat, 4, 4, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].count, 50);

    // Ten red, thirty blue and one green give three distinct colours, fewer than the four asked
    // for. Blue comes first for its count although red was added first.
    std::vector<RGB> two(10, RGB{1, 0, 0});
    two.insert(two.end(), 30, RGB{0, 0, 1});
    two.push_back({0, 0.9, 0});
    const auto three = KMeans::run(two, 4, 4, 0);
    ASSERT_EQ(three.size(), 3u);  // k lowered to the distinct colours
    EXPECT_EQ(three[0], (KMeans::Cluster{{0, 0, 1}, 30}));
    EXPECT_EQ(three[1], (KMeans::Cluster{{1, 0, 0}, 10}));

    // The test's own generator has a fixed seed, so the noise is the same in each run and a
    // failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<RGB> noise;
    for (int i = 0; i < 4096; ++i) noise.push_back({unit(random), unit(random), unit(random)});
    const auto first = KMeans::run(noise, 4, 4, 0);
    EXPECT_EQ(first, KMeans::run(noise, 4, 4, 0));
    std::int64_t total = 0;
    for (const auto& c : first) total += c.count;
    // Each pixel belongs to exactly one cluster, so the counts add up to the input size.
    EXPECT_EQ(total, 4096);
    // The order is by falling count; clusters of equal size may stand next to each other.
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end(), [](const auto& a, const auto& b) { return a.count > b.count; }));
}

TEST(IconPalette, BackgroundAccentAndWhatTakesPart) {
    // Sends the drawn icon through encoding and decoding before the extraction, so alpha is
    // treated as it is for a real file.
    const auto palette = [](int size, std::array<std::uint8_t, 4> outer, std::array<std::uint8_t, 4> inner, int innerSize) {
        return IconPalette::extract(*Bitmap::fromPNG(encodePng(size, size, iconPixels(size, outer, inner, innerSize))));
    };
    // With a single colour there is nothing to pick as an accent, so the background is used for
    // both.
    const auto flat = palette(64, {52, 199, 89, 255}, {52, 199, 89, 255}, 0);
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(flat->clusters.size(), 1u);
    EXPECT_EQ(flat->background, flat->accent);
    EXPECT_NEAR(flat->background.g, 199 / 255.0, 1e-12);

    // The red square has 80 * 80 = 6400 of 32400 pixels, about 20 percent, which is enough for an
    // accent.
    const auto whiteWithRed = palette(180, {255, 255, 255, 255}, {255, 59, 48, 255}, 80);
    ASSERT_TRUE(whiteWithRed.has_value());
    EXPECT_EQ(whiteWithRed->background, (RGB{1, 1, 1}));
    EXPECT_GT(whiteWithRed->accent.r, 0.9);
    EXPECT_LT(whiteWithRed->accent.g, 0.4);

    // The inner square has an alpha of exactly 200, which is still left out, so the limit is
    // exclusive. With no pixel taking part there is no palette.
    EXPECT_FALSE(palette(64, {255, 0, 0, 0}, {255, 0, 0, 200}, 32).has_value());  // nothing above alpha 200

    const auto tinyDot = palette(64, {255, 255, 255, 255}, {255, 0, 0, 255}, 12);  // 144 of 4096 pixels: 3.5 %
    ASSERT_TRUE(tinyDot.has_value());
    EXPECT_EQ(tinyDot->accent, tinyDot->background);  // too small to count as the accent

    const auto again = palette(180, {255, 255, 255, 255}, {255, 59, 48, 255}, 80);
    EXPECT_EQ(again, whiteWithRed);
}
