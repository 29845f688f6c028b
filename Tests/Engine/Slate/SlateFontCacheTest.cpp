/*
 * Checks text measuring, wrapping, UTF-8 decoding and glyph packing against fixed expectations.
 * The font tests share the one cache that FSlateFontCache::Get() returns and take their font
 * settings from FCoreStyle, so an expected width depends on typeface, size and scale together. The
 * decoding and packing tests need no font: one compares code points, the other fills an atlas of
 * its own with equal blocks.
 */
#include "Engine/Slate/SlateFontCache.h"

#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(SlateFontCache, LoadsRobotoRegularAndBold)
{
    FSlateFontCache& Cache = FSlateFontCache::Get();
    ASSERT_TRUE(Cache.IsLoaded());
    EXPECT_NE(Cache.GetTypefacePath(false).find("Roboto-Regular.ttf"), std::string::npos);
    EXPECT_NE(Cache.GetTypefacePath(true).find("Roboto-Bold.ttf"), std::string::npos);
}

// The widths come from the fonts' design advances alone, so they are exact and the same on every run; a change
// of font files or of the measuring rule shows here.
TEST(SlateFontCache, MeasuresAccentedTextExactlyAndRepeatably)
{
    struct FCase
    {
        const char* Text;
        const char* Typeface;
        float Size;
        double Width;
        double Height;
    };
    // The rows cover one rule each. "W" at 32 is twice as wide and high as at 16; "W\nWW" takes
    // the width of its widest line and the height of two, 2 * 25 = 50; empty text has no width but
    // keeps one line's height; "Italic" measures the same as "Regular".
    const FCase Cases[] = {
        {"Configuración", "Regular", 16.0f, 133.3125, 25.0},
        {"Configuración", "Bold", 16.0f, 135.44791666666666, 25.0},
        {"¿Listo? ¡Sí!", "Regular", 16.0f, 100.96875, 25.0},
        {"VEHÍCULO Y ESCENARIO", "Bold", 16.0f, 240.46874999999997, 25.0},
        {"W", "Regular", 16.0f, 18.927083333333332, 25.0},
        {"W", "Regular", 32.0f, 2.0 * 18.927083333333332, 50.0},
        {"W\nWW", "Regular", 16.0f, 2.0 * 18.927083333333332, 50.0},
        {"", "Bold", 16.0f, 0.0, 25.0},
        {"Configuración", "Italic", 16.0f, 133.3125, 25.0},
    };
    FSlateFontCache& Cache = FSlateFontCache::Get();
    for (const FCase& Case : Cases)
    {
        const FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle(Case.Typeface, Case.Size);
        const FVector2D First = Cache.Measure(Case.Text, Font);
        EXPECT_DOUBLE_EQ(First.X, Case.Width) << Case.Text << " " << Case.Typeface << " " << Case.Size;
        EXPECT_DOUBLE_EQ(First.Y, Case.Height) << Case.Text << " " << Case.Typeface << " " << Case.Size;
        // Rasterising glyphs in between must not disturb measurement.
        for (const FShapedGlyph& Glyph : Cache.ShapeLine(DecodeUtf8(Case.Text), Font))
        {
            Cache.GetRasterGlyph(Font.IsBold(), Glyph.GlyphIndex, 21.0);
        }
        const FVector2D Second = Cache.Measure(Case.Text, Font);
        EXPECT_EQ(First, Second) << Case.Text;
    }
    // A scale multiplies every length.
    const FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle("Regular", 16.0f);
    // 1.5 * 133.3125 gives 199.96875, with the font size itself left at 16.
    EXPECT_DOUBLE_EQ(Cache.Measure("Configuración", Font, 1.5).X, 1.5 * 133.3125);
}

TEST(SlateFontCache, WrapsAtSpacesWithinTheWidth)
{
    FSlateFontCache& Cache = FSlateFontCache::Get();
    const FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle("Regular", 10.0f);
    const char* Text = "Ajustá los parámetros con el vehículo detenido.\nTab o Menú para volver a conducir.";
    const std::vector<std::string> Lines = Cache.WrapText(Text, Font, 150.0);
    // The '\n' alone would give two lines, so a third proves that the width caused a break too.
    ASSERT_GE(Lines.size(), 3u);
    std::string Joined;
    for (const std::string& Line : Lines)
    {
        EXPECT_LE(Cache.Measure(Line, Font).X, 150.0) << Line;
        Joined += (Joined.empty() ? "" : " ") + Line;
    }
    // Only breaks were added: every word is kept, in order.
    std::string Expected = Text;
    // Both kinds of break become one space in the comparison, so a word lost, doubled or left with
    // a trailing space makes the strings differ.
    std::replace(Expected.begin(), Expected.end(), '\n', ' ');
    EXPECT_EQ(Joined, Expected);

    // A word wider than the width gets a line of its own; no width means breaks at '\n' only.
    const std::vector<std::string> Narrow = Cache.WrapText("a Configuración b", Font, 20.0);
    // "Configuración" is 133.3125 wide at size 16, so about 83 at size 10, far over the limit of
    // 20; it is neither split nor dropped.
    EXPECT_EQ(Narrow, (std::vector<std::string>{"a", "Configuración", "b"}));
    EXPECT_EQ(Cache.WrapText("uno dos\ntres", Font, 0.0), (std::vector<std::string>{"uno dos", "tres"}));
}

// Malformed input yields one U+FFFD per bad byte in these cases, not one per broken sequence: the
// overlong pair C0 AF gives two and the encoded surrogate ED A0 80 gives three. Good bytes beside
// a bad one survive, as the 'a' and 'z' show.
TEST(Utf8, DecodesSpanishTextAndReplacesMalformedBytes)
{
    struct FCase
    {
        const char* Name;
        std::string Bytes;
        std::u32string Expected;
    };
    const FCase Cases[] = {
        {"accents", "ñáéíóúü", U"ñáéíóúü"},        {"inverted punctuation", "¿¡", U"¿¡"},
        {"degree and middle dot", "°·", U"°·"},    {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"truncated", "a\xC3", U"a\uFFFD"},        {"stray continuation", "\x80z", U"\uFFFDz"},
        {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"}, {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(DecodeUtf8(Case.Bytes), Case.Expected) << Case.Name;
    }
}

TEST(SlateFontAtlas, PacksGlyphsWithoutOverlapAndGrows)
{
    FSlateFontAtlas Atlas;
    const std::vector<std::uint8_t> Bitmap(40 * 30, 200);
    std::vector<FAtlasRegion> Regions;
    for (int Index = 0; Index < 400; ++Index)
    {
        const std::optional<FAtlasRegion> Region = Atlas.Add(40, 30, Bitmap.data(), 40);
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(Region.has_value()) << Index;
        Regions.push_back(*Region);
    }
    EXPECT_GT(Atlas.GetHeight(), 256);
    for (std::size_t A = 0; A < Regions.size(); ++A)
    {
        for (std::size_t B = A + 1; B < Regions.size(); ++B)
        {
            // Two regions are apart when a full Padding separates them on at least one axis, in
            // either direction. With 40 wide blocks, a neighbour in the same row must start at
            // least 40 + Padding further right.
            const bool bApart = Regions[A].X + Regions[A].Width + FSlateFontAtlas::Padding <= Regions[B].X ||
                                Regions[B].X + Regions[B].Width + FSlateFontAtlas::Padding <= Regions[A].X ||
                                Regions[A].Y + Regions[A].Height + FSlateFontAtlas::Padding <= Regions[B].Y ||
                                Regions[B].Y + Regions[B].Height + FSlateFontAtlas::Padding <= Regions[A].Y;
            ASSERT_TRUE(bApart) << A << " " << B;
        }
    }
    // Read after all 400 additions, so an early block must keep both its place and its pixels
    // while the atlas grows. The pixel just left of it is padding and stays 0.
    EXPECT_EQ(Atlas.GetCoverage(Regions[7].X, Regions[7].Y), 200);
    EXPECT_EQ(Atlas.GetCoverage(Regions[7].X - 1, Regions[7].Y), 0);
    // A bitmap as wide as the whole atlas is refused with an empty optional; its null pixels mean
    // the refusal must come before any are read.
    EXPECT_FALSE(Atlas.Add(FSlateFontAtlas::AtlasWidth, 4, nullptr, 0).has_value());
}
