/*
 * Rasterises a window's draw elements into 8-bit RGBA on the CPU. Render takes the elements in
 * sorted order, narrows each clip to the image and hands the element to the box, text or line
 * routine. Those routines work out a coverage for each pixel and pass it to FEncodedImage::Blend,
 * which holds the bounds test, the clip test and the mixing. Tints are encoded before they reach
 * the float buffer, and bytes are made once at the end, so overlapping elements do not pile up
 * rounding errors of 1/255.
 */
#include "Engine/Slate/SlateSoftwareRenderer.h"

#include "Engine/Slate/SlateFontCache.h"
#include "Engine/Slate/Texture2D.h"
#include "Engine/Slate/Utf8.h"

#include <algorithm>
#include <cmath>

namespace
{
// The colour channels sRGB-encoded (alpha unchanged), clamped to [0, 1].
FLinearColor Encode(const FLinearColor& Color)
{
    const FLinearColor Clamped = Color.GetClamped();
    return FLinearColor(static_cast<float>(FLinearColor::LinearToSrgb(Clamped.R)),
                        static_cast<float>(FLinearColor::LinearToSrgb(Clamped.G)),
                        static_cast<float>(FLinearColor::LinearToSrgb(Clamped.B)), Clamped.A);
}

// A float canvas stored row by row, holding encoded colours with straight (not premultiplied)
// alpha. Callers must encode a colour before passing it to Blend, which does no conversion.
class FEncodedImage
{
public:
    // A negative size becomes 0, which gives an empty image where Blend rejects every pixel.
    FEncodedImage(std::int32_t InWidth, std::int32_t InHeight, const FLinearColor& Background)
        : Width(std::max(0, InWidth)), Height(std::max(0, InHeight)),
          Pixels(static_cast<std::size_t>(Width) * Height, Encode(Background))
    {
    }

    // Blends Color over the pixel with Coverage (0..1) times the colour's alpha.
    void Blend(std::int32_t X, std::int32_t Y, const FLinearColor& Color, double Coverage, const FSlateRect& Clip)
    {
        // This has to come before the indexing below, since callers such as DrawText pass
        // positions that may lie outside the image.
        if (X < 0 || Y < 0 || X >= Width || Y >= Height || Coverage <= 0.0)
        {
            return;
        }
        // A pixel is inside the clip when its centre is, with the left and top edges inclusive and
        // the others exclusive, so clips that share an edge never both draw a pixel. Column 10 has
        // its centre at 10.5: Left = 10.5 keeps it, Right = 10.5 drops it.
        if (X + 0.5 < Clip.Left || X + 0.5 >= Clip.Right || Y + 0.5 < Clip.Top || Y + 0.5 >= Clip.Bottom)
        {
            return;
        }
        // Coverage 0.5 with colour alpha 0.5 gives 0.25, so black over a channel of 0.8 leaves
        // 0.6.
        const float Alpha = static_cast<float>(std::clamp(Coverage, 0.0, 1.0)) * std::clamp(Color.A, 0.0f, 1.0f);
        FLinearColor& Pixel = Pixels[static_cast<std::size_t>(Y) * Width + X];
        Pixel.R = Color.R * Alpha + Pixel.R * (1.0f - Alpha);
        Pixel.G = Color.G * Alpha + Pixel.G * (1.0f - Alpha);
        Pixel.B = Color.B * Alpha + Pixel.B * (1.0f - Alpha);
        // Over an opaque pixel this stays 1 whatever Alpha is.
        Pixel.A = Alpha + Pixel.A * (1.0f - Alpha);
    }

    FRgbaImage ToImage() const
    {
        FRgbaImage Image;
        Image.Width = Width;
        Image.Height = Height;
        Image.Pixels.resize(static_cast<std::size_t>(Width) * Height * 4);
        for (std::size_t Index = 0; Index < Pixels.size(); ++Index)
        {
            // The false turns off sRGB conversion: the pixels are encoded already and would
            // otherwise be encoded twice.
            const FColor Encoded = Pixels[Index].ToFColor(false);
            Image.Pixels[Index * 4 + 0] = Encoded.R;
            Image.Pixels[Index * 4 + 1] = Encoded.G;
            Image.Pixels[Index * 4 + 2] = Encoded.B;
            Image.Pixels[Index * 4 + 3] = Encoded.A;
        }
        return Image;
    }

    // The drawing routines bound their loops with these. They must stay declared above Pixels,
    // because members are initialised in declaration order and the constructor sizes Pixels from
    // them.
    std::int32_t Width;
    std::int32_t Height;

private:
    std::vector<FLinearColor> Pixels;
};

// Length of [Low, High] that falls in the cell [Pixel, Pixel + 1]. A span from 2.25 to 4.5 gives
// 0.75 for pixel 2, 1 for pixel 3 and 0.5 for pixel 4; a span that misses the cell gives a
// negative difference, clamped to 0.
double Overlap(double Low, double High, double Pixel)
{
    return std::clamp(std::min(High, Pixel + 1.0) - std::max(Low, Pixel), 0.0, 1.0);
}

void DrawBox(FEncodedImage& Image, const FSlateDrawElement& Element, const FSlateRect& Clip)
{
    const FVector2D Position = Element.Geometry.GetAbsolutePosition();
    const FVector2D Size = Element.Geometry.GetAbsoluteSize();
    // Negated comparisons also reject a NaN size, and the divisions by Size below rely on it being
    // positive.
    if (!(Size.X > 0.0) || !(Size.Y > 0.0))
    {
        return;
    }
    // Rounding outwards takes in partly covered edge pixels; X1 and Y1 are exclusive.
    const auto X0 = static_cast<std::int32_t>(std::floor(Position.X));
    const auto Y0 = static_cast<std::int32_t>(std::floor(Position.Y));
    const auto X1 = static_cast<std::int32_t>(std::ceil(Position.X + Size.X));
    const auto Y1 = static_cast<std::int32_t>(std::ceil(Position.Y + Size.Y));
    const UTexture2D* Texture = Element.Texture;
    for (std::int32_t Y = std::max(0, Y0); Y < std::min(Image.Height, Y1); ++Y)
    {
        const double CoverY = Overlap(Position.Y, Position.Y + Size.Y, Y);
        for (std::int32_t X = std::max(0, X0); X < std::min(Image.Width, X1); ++X)
        {
            // The product is the covered area, so a corner pixel half covered on both axes gets
            // 0.25.
            const double Coverage = CoverY * Overlap(Position.X, Position.X + Size.X, X);
            FLinearColor Color = Encode(Element.Tint);
            if (Texture != nullptr && Texture->GetSizeX() > 0 && Texture->GetSizeY() > 0)
            {
                // Sampling is at the pixel centre, which can lie outside the box on an edge pixel:
                // a box starting at 2.75 covers part of pixel 2, whose centre is 2.5. The clamp
                // keeps such a pixel on the border texel.
                const double U = std::clamp((X + 0.5 - Position.X) / Size.X, 0.0, 1.0);
                const double V = std::clamp((Y + 0.5 - Position.Y) / Size.Y, 0.0, 1.0);
                // U = 1 would index one past the last column, hence the min. With 4 columns, U =
                // 0.6 gives 2.4 and so texel 2.
                const auto TX = std::min(Texture->GetSizeX() - 1, static_cast<std::int32_t>(U * Texture->GetSizeX()));
                const auto TY = std::min(Texture->GetSizeY() - 1, static_cast<std::int32_t>(V * Texture->GetSizeY()));
                const std::uint8_t* Texel =
                    &Texture->GetPixels()[(static_cast<std::size_t>(TY) * Texture->GetSizeX() + TX) * 4];
                // Texel bytes are not decoded, so the tint multiplies them as encoded values.
                Color =
                    Color * FLinearColor(Texel[0] / 255.0f, Texel[1] / 255.0f, Texel[2] / 255.0f, Texel[3] / 255.0f);
            }
            Image.Blend(X, Y, Color, Coverage, Clip);
        }
    }
}

// Breaks the text at newlines only, shapes each line and blends the glyphs' coverage from the
// atlas.
void DrawText(FEncodedImage& Image, const FSlateDrawElement& Element, const FSlateRect& Clip)
{
    FSlateFontCache& Cache = FSlateFontCache::Get();
    const double Scale = Element.Geometry.GetScale();
    const double PixelSize = FSlateFontCache::GetPixelSize(Element.Font, Scale);
    const double LineHeight = Cache.GetLineHeight(Element.Font, Scale);
    const double Ascent = Cache.GetAscent(Element.Font, Scale);
    const FVector2D Origin = Element.Geometry.GetAbsolutePosition();
    const FLinearColor Color = Encode(Element.Tint);
    const std::u32string CodePoints = DecodeUtf8(Element.Text);
    std::size_t Start = 0;
    // The <= lets empty text or a trailing newline form a last, empty line. The loop ends because
    // that line sets Start to size + 1.
    for (std::size_t Line = 0; Start <= CodePoints.size(); ++Line)
    {
        std::size_t End = CodePoints.find(U'\n', Start);
        if (End == std::u32string::npos)
        {
            End = CodePoints.size();
        }
        // Kept unrounded and computed from the line number, so fractional line heights do not
        // drift down the text.
        const double Baseline = Origin.Y + Ascent + LineHeight * static_cast<double>(Line);
        for (const FShapedGlyph& Glyph :
             Cache.ShapeLine(std::u32string_view(CodePoints).substr(Start, End - Start), Element.Font, Scale))
        {
            const FRasterGlyph* Raster = Cache.GetRasterGlyph(Element.Font.IsBold(), Glyph.GlyphIndex, PixelSize);
            if (Raster == nullptr)
            {
                continue;
            }
            // Pens snap to whole pixels, so atlas coverage maps one to one onto the image without
            // resampling. BearingY counts upwards from the baseline, hence the subtraction.
            const auto Left = static_cast<std::int32_t>(std::lround(Origin.X + Glyph.PenX)) + Raster->BearingX;
            const auto Top = static_cast<std::int32_t>(std::lround(Baseline)) - Raster->BearingY;
            const FSlateFontAtlas& Atlas = Cache.GetAtlas();
            for (std::int32_t Row = 0; Row < Raster->Region.Height; ++Row)
            {
                for (std::int32_t Column = 0; Column < Raster->Region.Width; ++Column)
                {
                    const std::uint8_t Coverage = Atlas.GetCoverage(Raster->Region.X + Column, Raster->Region.Y + Row);
                    Image.Blend(Left + Column, Top + Row, Color, Coverage / 255.0, Clip);
                }
            }
        }
        Start = End + 1;
    }
}

// Takes each pixel's coverage from the distance between its centre and the segment, which gives
// rounded ends. Fewer than two points draw nothing.
void DrawLines(FEncodedImage& Image, const FSlateDrawElement& Element, const FSlateRect& Clip)
{
    // The floor of 0.5 keeps thin lines one pixel wide: thickness 1 at scale 0.5 would give 0.25.
    const double HalfWidth = std::max(0.5, Element.Thickness * Element.Geometry.GetScale() / 2.0);
    const FLinearColor Color = Encode(Element.Tint);
    for (std::size_t Index = 0; Index + 1 < Element.Points.size(); ++Index)
    {
        const FVector2D A = Element.Geometry.Transform.TransformPoint(Element.Points[Index]);
        const FVector2D B = Element.Geometry.Transform.TransformPoint(Element.Points[Index + 1]);
        const FVector2D AB = B - A;
        const double LengthSquared = AB.SizeSquared();
        // The extra pixel leaves room for the soft edge beyond HalfWidth.
        const auto X0 = static_cast<std::int32_t>(std::floor(std::min(A.X, B.X) - HalfWidth - 1.0));
        const auto X1 = static_cast<std::int32_t>(std::ceil(std::max(A.X, B.X) + HalfWidth + 1.0));
        const auto Y0 = static_cast<std::int32_t>(std::floor(std::min(A.Y, B.Y) - HalfWidth - 1.0));
        const auto Y1 = static_cast<std::int32_t>(std::ceil(std::max(A.Y, B.Y) + HalfWidth + 1.0));
        for (std::int32_t Y = std::max(0, Y0); Y < std::min(Image.Height, Y1); ++Y)
        {
            for (std::int32_t X = std::max(0, X0); X < std::min(Image.Width, X1); ++X)
            {
                const FVector2D P(X + 0.5, Y + 0.5);
                // T places the nearest point on the segment, from 0 at A to 1 at B; | is the dot
                // product. Equal end points would divide by zero, so they use A and draw a dot.
                const double T = LengthSquared > 0.0 ? std::clamp(((P - A) | AB) / LengthSquared, 0.0, 1.0) : 0.0;
                const double Distance = (P - (A + AB * T)).Size();
                // With HalfWidth 1, a distance of 0.5 gives full coverage, 1 gives 0.5 and 1.5
                // gives 0.
                const double Coverage = Element.bAntialias ? std::clamp(HalfWidth + 0.5 - Distance, 0.0, 1.0)
                                                           : (Distance <= HalfWidth ? 1.0 : 0.0);
                Image.Blend(X, Y, Color, Coverage, Clip);
            }
        }
    }
}
} // namespace

FRgbaImage FSlateSoftwareRenderer::Render(const FSlateWindowElementList& Elements, std::int32_t Width,
                                          std::int32_t Height, const FLinearColor& Background)
{
    FEncodedImage Image(Width, Height, Background);
    const FSlateRect Whole{0.0, 0.0, static_cast<double>(Image.Width), static_cast<double>(Image.Height)};
    for (const FSlateDrawElement* Element : Elements.GetSortedElements())
    {
        // An element without a clip may draw on the whole image.
        const FSlateRect Clip = Element->ClipRect.has_value() ? Element->ClipRect->IntersectionWith(Whole) : Whole;
        switch (Element->Type)
        {
        case ESlateDrawElementType::Box:
            DrawBox(Image, *Element, Clip);
            break;
        case ESlateDrawElementType::Text:
            DrawText(Image, *Element, Clip);
            break;
        case ESlateDrawElementType::Lines:
            DrawLines(Image, *Element, Clip);
            break;
        }
    }
    return Image.ToImage();
}
