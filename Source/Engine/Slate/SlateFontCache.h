// The process's fonts: Roboto Regular and Bold loaded with FreeType, text measurement, line layout, word wrap and
// the glyph atlas. Measurement uses the fonts' unhinted design advances only, so it is the same on every run and
// machine. Game thread only.
#pragma once

#include "Engine/Core/Vector2D.h"
#include "Engine/Slate/FontAtlas.h"
#include "Engine/Slate/SlateFontInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

// A glyph of a laid-out line.
struct FShapedGlyph
{
    std::uint32_t GlyphIndex = 0;
    double PenX = 0.0;    // pixels from the line's start to the glyph's origin
    double Advance = 0.0; // pixels
};

// A rasterised glyph in the atlas.
struct FRasterGlyph
{
    FAtlasRegion Region;
    std::int32_t BearingX = 0; // pixels from the pen to the bitmap's left
    std::int32_t BearingY = 0; // pixels from the baseline up to the bitmap's top
};

class FSlateFontCache
{
public:
    static FSlateFontCache& Get();
    ~FSlateFontCache();
    FSlateFontCache(const FSlateFontCache&) = delete;
    FSlateFontCache& operator=(const FSlateFontCache&) = delete;

    // False when a typeface file was not found or could not be read; text then measures and draws as nothing.
    bool IsLoaded() const;
    // The file each typeface was loaded from (empty when missing).
    std::string GetTypefacePath(bool bBold) const;

    // Pixels per em of Font drawn at Scale.
    static double GetPixelSize(const FSlateFontInfo& Font, double Scale = 1.0);

    // Width of the widest line and the height of all lines ('\n' separates lines; an empty text is one line).
    FVector2D Measure(std::string_view Text, const FSlateFontInfo& Font, double Scale = 1.0);
    // Distance between successive baselines, and from a line's top to its baseline, in pixels.
    double GetLineHeight(const FSlateFontInfo& Font, double Scale = 1.0);
    double GetAscent(const FSlateFontInfo& Font, double Scale = 1.0);
    // One line (no '\n') laid out with design advances and kerning.
    std::vector<FShapedGlyph> ShapeLine(std::u32string_view Line, const FSlateFontInfo& Font, double Scale = 1.0);

    // Lines of Text broken at spaces so that none is wider than WrapWidth pixels where a break can avoid it; a
    // word wider than WrapWidth gets a line of its own. '\n' always breaks. WrapWidth <= 0 breaks only at '\n'.
    std::vector<std::string> WrapText(std::string_view Text, const FSlateFontInfo& Font, double WrapWidth,
                                      double Scale = 1.0);

    // The bitmap of a glyph at PixelSize (pixels per em, kept to 1/64 pixel), rasterised on first use; nullptr
    // for glyphs without outline (spaces) or when the atlas is full.
    const FRasterGlyph* GetRasterGlyph(bool bBold, std::uint32_t GlyphIndex, double PixelSize);
    const FSlateFontAtlas& GetAtlas() const { return Atlas; }

private:
    FSlateFontCache();
    struct FFace;
    FFace* GetFace(const FSlateFontInfo& Font) const;

    std::unique_ptr<FFace> Regular;
    std::unique_ptr<FFace> Bold;
    void* Library = nullptr;
    FSlateFontAtlas Atlas;
    // Keyed by typeface (0 regular, 1 bold), size in 1/64 pixel and glyph index.
    std::map<std::tuple<int, std::int64_t, std::uint32_t>, std::unique_ptr<FRasterGlyph>> RasterGlyphs;
};
