/*
 * Loads a regular and a bold Roboto face through FreeType and uses them to measure, wrap and
 * rasterize text. Layout is computed in font units and scaled to pixels, while bitmaps are
 * rendered per pixel size and placed in an atlas. Metrics and bitmaps are cached on first use,
 * failed ones included. A face that could not be loaded stays null, and shaping, measuring and
 * rasterizing then give empty, zero or null results. WrapText relies on Measure, which relies on
 * ShapeLine, so all three agree on widths.
 */
#include "Engine/Slate/SlateFontCache.h"

#include "Engine/Slate/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <array>
#include <cmath>
#include <filesystem>

namespace
{
// Tried in order; the first file that exists and opens is used.
constexpr std::array<const char*, 2> RegularPaths = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
    "/usr/share/fonts/truetype/roboto/hinted/Roboto-Regular.ttf",
};
constexpr std::array<const char*, 2> BoldPaths = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
    "/usr/share/fonts/truetype/roboto/hinted/Roboto-Bold.ttf",
};
// Sizes are points at 96 pixels per inch.
constexpr double PixelsPerPoint = 96.0 / 72.0;
} // namespace

// An open face with its unscaled metrics. It does not close Face itself; the cache's destructor
// does that.
struct FSlateFontCache::FFace
{
    FT_Face Face = nullptr;
    std::string Path;
    double UnitsPerEm = 2048.0;
    double Ascender = 0.0;   // font units above the baseline
    double LineHeight = 0.0; // font units between baselines
    bool bHasKerning = false;
    struct FGlyphMetrics
    {
        std::uint32_t GlyphIndex = 0;
        double Advance = 0.0; // font units
    };
    std::unordered_map<char32_t, FGlyphMetrics> Glyphs;

    // The returned reference stays valid as more glyphs are added, since unordered_map does not
    // move its elements when it grows.
    const FGlyphMetrics& Metrics(char32_t CodePoint)
    {
        auto Found = Glyphs.find(CodePoint);
        if (Found != Glyphs.end())
        {
            return Found->second;
        }
        FGlyphMetrics Metrics;
        // A character the font lacks gives index 0, the missing-glyph shape, and is cached like
        // any other.
        Metrics.GlyphIndex = FT_Get_Char_Index(Face, CodePoint);
        FT_Fixed Advance = 0;
        if (FT_Get_Advance(Face, Metrics.GlyphIndex, FT_LOAD_NO_SCALE, &Advance) == 0)
        {
            Metrics.Advance = static_cast<double>(Advance);
        }
        return Glyphs.emplace(CodePoint, Metrics).first->second;
    }

    double Kerning(std::uint32_t Left, std::uint32_t Right) const
    {
        // Index 0 also marks the start of a line, so the first glyph gets no kerning.
        if (!bHasKerning || Left == 0 || Right == 0)
        {
            return 0.0;
        }
        FT_Vector Delta{};
        if (FT_Get_Kerning(Face, Left, Right, FT_KERNING_UNSCALED, &Delta) != 0)
        {
            return 0.0;
        }
        return static_cast<double>(Delta.x);
    }
};

FSlateFontCache& FSlateFontCache::Get()
{
    static FSlateFontCache Cache;
    return Cache;
}

FSlateFontCache::FSlateFontCache()
{
    FT_Library FreeType = nullptr;
    if (FT_Init_FreeType(&FreeType) != 0)
    {
        return;
    }
    Library = FreeType;
    const auto Load = [FreeType](const auto& Paths) -> std::unique_ptr<FFace>
    {
        for (const char* Path : Paths)
        {
            std::error_code Error;
            // The error_code overload makes a path that cannot be examined count as absent instead
            // of throwing.
            if (!std::filesystem::is_regular_file(Path, Error))
            {
                continue;
            }
            FT_Face Face = nullptr;
            if (FT_New_Face(FreeType, Path, 0, &Face) != 0)
            {
                continue;
            }
            auto Loaded = std::make_unique<FFace>();
            Loaded->Face = Face;
            Loaded->Path = Path;
            // The em size is a divisor in the pixel conversions, so zero must not get through.
            Loaded->UnitsPerEm = Face->units_per_EM > 0 ? Face->units_per_EM : 2048.0;
            Loaded->Ascender = Face->ascender;
            Loaded->LineHeight = Face->height;
            Loaded->bHasKerning = FT_HAS_KERNING(Face);
            return Loaded;
        }
        return nullptr;
    };
    Regular = Load(RegularPaths);
    Bold = Load(BoldPaths);
}

FSlateFontCache::~FSlateFontCache()
{
    // Faces are closed before the library, because FT_Done_FreeType also destroys the faces still
    // open and they would then be freed twice.
    for (FFace* Face : {Regular.get(), Bold.get()})
    {
        if (Face != nullptr)
        {
            FT_Done_Face(Face->Face);
        }
    }
    if (Library != nullptr)
    {
        FT_Done_FreeType(static_cast<FT_Library>(Library));
    }
}

bool FSlateFontCache::IsLoaded() const
{
    // Asks for both faces, though a single loaded one still serves text of its own weight.
    return Regular != nullptr && Bold != nullptr;
}

std::string FSlateFontCache::GetTypefacePath(bool bBold) const
{
    const FFace* Face = bBold ? Bold.get() : Regular.get();
    return Face != nullptr ? Face->Path : std::string();
}

// At scale 1, 12 points give 12 * 96 / 72 = 16 pixels. Negative, infinite and NaN sizes come out
// as 0, for which ShapeLine returns no glyphs.
double FSlateFontCache::GetPixelSize(const FSlateFontInfo& Font, double Scale)
{
    const double Size = static_cast<double>(Font.Size) * PixelsPerPoint * Scale;
    return std::isfinite(Size) && Size > 0.0 ? Size : 0.0;
}

FSlateFontCache::FFace* FSlateFontCache::GetFace(const FSlateFontInfo& Font) const
{
    return Font.IsBold() ? Bold.get() : Regular.get();
}

// Gives one glyph per code point, with positions measured from the start of the line. Callers
// split at newlines first, as Measure does.
std::vector<FShapedGlyph> FSlateFontCache::ShapeLine(std::u32string_view Line, const FSlateFontInfo& Font, double Scale)
{
    std::vector<FShapedGlyph> Glyphs;
    FFace* Face = GetFace(Font);
    const double PixelSize = GetPixelSize(Font, Scale);
    if (Face == nullptr || PixelSize <= 0.0)
    {
        return Glyphs;
    }
    Glyphs.reserve(Line.size());
    // The pen advances in font units and is scaled per glyph, so a line's width does not depend on how it was
    // split into calls.
    double PenUnits = 0.0;
    std::uint32_t Previous = 0;
    const double UnitsToPixels = PixelSize / Face->UnitsPerEm;
    for (const char32_t CodePoint : Line)
    {
        const FFace::FGlyphMetrics& Metrics = Face->Metrics(CodePoint);
        // Kerning shifts this glyph against the previous one, so it is added before placing; the
        // advance is added after, for the next glyph. At 16 pixels and 2048 units per em, an
        // advance of 1024 and kerning of -128 put the second glyph at 896 / 128 = 7 pixels.
        PenUnits += Face->Kerning(Previous, Metrics.GlyphIndex);
        Glyphs.push_back(FShapedGlyph{Metrics.GlyphIndex, PenUnits * UnitsToPixels, Metrics.Advance * UnitsToPixels});
        PenUnits += Metrics.Advance;
        Previous = Metrics.GlyphIndex;
    }
    return Glyphs;
}

// The width is that of the widest line and the height counts every line. Empty text is one line
// high, and a trailing newline adds another.
FVector2D FSlateFontCache::Measure(std::string_view Text, const FSlateFontInfo& Font, double Scale)
{
    const std::u32string CodePoints = DecodeUtf8(Text);
    double Widest = 0.0;
    std::size_t Lines = 0;
    std::size_t Start = 0;
    while (true)
    {
        const std::size_t End = CodePoints.find(U'\n', Start);
        const std::u32string_view Line(CodePoints.data() + Start,
                                       (End == std::u32string::npos ? CodePoints.size() : End) - Start);
        const std::vector<FShapedGlyph> Glyphs = ShapeLine(Line, Font, Scale);
        if (!Glyphs.empty())
        {
            Widest = std::max(Widest, Glyphs.back().PenX + Glyphs.back().Advance);
        }
        ++Lines;
        if (End == std::u32string::npos)
        {
            break;
        }
        Start = End + 1;
    }
    return FVector2D(Widest, GetLineHeight(Font, Scale) * static_cast<double>(Lines));
}

// A line height of 2400 units with 2048 per em at 16 pixels gives 2400 * 16 / 2048 = 18.75 pixels.
double FSlateFontCache::GetLineHeight(const FSlateFontInfo& Font, double Scale)
{
    const FFace* Face = GetFace(Font);
    return Face != nullptr ? Face->LineHeight * GetPixelSize(Font, Scale) / Face->UnitsPerEm : 0.0;
}

double FSlateFontCache::GetAscent(const FSlateFontInfo& Font, double Scale)
{
    const FFace* Face = GetFace(Font);
    return Face != nullptr ? Face->Ascender * GetPixelSize(Font, Scale) / Face->UnitsPerEm : 0.0;
}

// Fills lines greedily, one paragraph at a time. A width of zero or less turns wrapping off. A
// paragraph that fits is copied unchanged, but a wrapped one is rebuilt with single spaces between
// words.
std::vector<std::string> FSlateFontCache::WrapText(std::string_view Text, const FSlateFontInfo& Font, double WrapWidth,
                                                   double Scale)
{
    std::vector<std::string> Lines;
    std::size_t ParagraphStart = 0;
    while (true)
    {
        const std::size_t ParagraphEnd = Text.find('\n', ParagraphStart);
        const std::string_view Paragraph =
            Text.substr(ParagraphStart, ParagraphEnd == std::string_view::npos ? std::string_view::npos
                                                                               : ParagraphEnd - ParagraphStart);
        if (WrapWidth <= 0.0 || Measure(Paragraph, Font, Scale).X <= WrapWidth)
        {
            Lines.emplace_back(Paragraph);
        }
        else
        {
            std::string Line;
            std::size_t WordStart = 0;
            // The last word sets WordEnd to the size, and the step past it ends the loop: for a
            // 5-character paragraph with a space at 2, WordStart runs 0, 3, 6.
            while (WordStart <= Paragraph.size())
            {
                std::size_t WordEnd = Paragraph.find(' ', WordStart);
                if (WordEnd == std::string_view::npos)
                {
                    WordEnd = Paragraph.size();
                }
                const std::string_view Word = Paragraph.substr(WordStart, WordEnd - WordStart);
                if (!Word.empty())
                {
                    std::string Grown = Line.empty() ? std::string(Word) : Line + " " + std::string(Word);
                    // A break needs something already on the line, so a word wider than WrapWidth
                    // stays whole on a line of its own.
                    if (!Line.empty() && Measure(Grown, Font, Scale).X > WrapWidth)
                    {
                        Lines.push_back(std::move(Line));
                        Line = std::string(Word);
                    }
                    else
                    {
                        Line = std::move(Grown);
                    }
                }
                WordStart = WordEnd + 1;
            }
            Lines.push_back(std::move(Line));
        }
        if (ParagraphEnd == std::string_view::npos)
        {
            break;
        }
        ParagraphStart = ParagraphEnd + 1;
    }
    return Lines;
}

// The cache owns the result. Null means there is nothing to draw. The size test is written as a
// negation so that NaN is refused too.
const FRasterGlyph* FSlateFontCache::GetRasterGlyph(bool bBold, std::uint32_t GlyphIndex, double PixelSize)
{
    FFace* Face = bBold ? Bold.get() : Regular.get();
    if (Face == nullptr || !(PixelSize > 0.0) || PixelSize > 4096.0)
    {
        return nullptr;
    }
    // Sizes are keyed in 64ths of a pixel, FreeType's 26.6 format: 16 becomes 1024, and 16.004
    // rounds to the same entry.
    const auto Size64 = static_cast<std::int64_t>(std::lround(PixelSize * 64.0));
    const auto Key = std::make_tuple(bBold ? 1 : 0, Size64, GlyphIndex);
    auto Found = RasterGlyphs.find(Key);
    if (Found != RasterGlyphs.end())
    {
        return Found->second.get();
    }
    std::unique_ptr<FRasterGlyph> Raster;
    // At 72 dots per inch a point is one pixel, so Size64 can be passed as it is. It is set before
    // each render because one face serves all sizes.
    if (FT_Set_Char_Size(Face->Face, 0, static_cast<FT_F26Dot6>(Size64), 72, 72) == 0 &&
        FT_Load_Glyph(Face->Face, GlyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0)
    {
        const FT_GlyphSlot Slot = Face->Face->glyph;
        const FT_Bitmap& Bitmap = Slot->bitmap;
        // Blank glyphs such as the space have an empty bitmap and stay null.
        if (Bitmap.width > 0 && Bitmap.rows > 0 && Bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        {
            const std::optional<FAtlasRegion> Region =
                Atlas.Add(static_cast<std::int32_t>(Bitmap.width), static_cast<std::int32_t>(Bitmap.rows),
                          Bitmap.buffer, Bitmap.pitch);
            if (Region.has_value())
            {
                Raster = std::make_unique<FRasterGlyph>();
                Raster->Region = *Region;
                // Copied out because the next FT_Load_Glyph on this face overwrites the slot.
                Raster->BearingX = Slot->bitmap_left;
                Raster->BearingY = Slot->bitmap_top;
            }
        }
    }
    // Taken before the move empties Raster. Null is stored as well, so a blank glyph is not
    // rendered again on each request.
    const FRasterGlyph* Result = Raster.get();
    RasterGlyphs.emplace(Key, std::move(Raster));
    return Result;
}
