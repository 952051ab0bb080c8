// The embedded fonts: Inter for text, and a Material Icons glyph for every symbol the views name.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QRawFont>

#include "Views/Shared/Typography.hpp"
#include "support/QtApp.hpp"

TEST(Typography, HasAGlyphForEverySymbolTheViewsName) {
    arranzo::test::qtApp();
    const char* names[] = {"chevron.left", "chevron.right", "chevron.down", "square.grid.2x2", "square.grid.2x2.fill",
                           "paintpalette.fill", "cellularbars", "wifi", "battery.100percent", "exclamationmark.triangle.fill",
                           "checkmark.circle.fill", "xmark.circle.fill", "hand.raised.fill", "clock.arrow.circlepath", "trash",
                           "trash.fill", "circle.fill", "textformat.abc", "magnifyingglass"};
    const QRawFont font = QRawFont::fromFont(arranzo::Typography::symbolFont(24));
    ASSERT_TRUE(font.isValid());
    ASSERT_EQ(font.familyName(), "Material Icons");
    for (const char* name : names) {
        const auto glyph = arranzo::Typography::symbol(name);
        ASSERT_TRUE(glyph.has_value()) << name;
        EXPECT_TRUE(font.supportsCharacter(glyph->at(0))) << name;
    }
    EXPECT_FALSE(arranzo::Typography::symbol("no.such.symbol").has_value());
    EXPECT_EQ(QFontInfo(arranzo::Typography::systemFont(11, QFont::Medium)).family(), "Inter");
}
