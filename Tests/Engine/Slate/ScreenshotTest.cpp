/*
 * Renders one titled panel through the software renderer and through an off-screen GL target, and
 * puts both images to the same checks. PaintPanel turns a title into draw elements, a callback
 * turns those into an image, and ExpectTitleShows measures how much of chosen rectangles is light.
 * Comparing shares of ink instead of exact pixels lets the two renderers differ in their edge
 * smoothing.
 */
#include "Engine/Render/EglContext.h"
#include "Engine/Render/GlHeaders.h"
#include "Engine/Render/RenderTarget.h"
#include "Engine/Slate/Border.h"
#include "Engine/Slate/SlateFontCache.h"
#include "Engine/Slate/SlateGlRenderer.h"
#include "Engine/Slate/SlateSoftwareRenderer.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/Utf8.h"

#include "SlateTestSupport.h"

#include <functional>

namespace
{
constexpr std::int32_t PanelWidth = 360;
constexpr std::int32_t PanelHeight = 100;

// A small settings panel: a dark border holding one bold title.
FSlateWindowElementList PaintPanel(const char* Title)
{
    const std::shared_ptr<SBorder> Panel = SNew<SBorder>(
        SBorder::FArguments()
            .BorderBackgroundColor(FLinearColor(0.018f, 0.032f, 0.043f, 0.98f))
            .Padding(FMargin(24.0f))
            .HAlign(HAlign_Left)
            .VAlign(VAlign_Top)[SNew<STextBlock>(STextBlock::FArguments()
                                                     .Text(Title)
                                                     .Font(FCoreStyle::GetDefaultFontStyle("Bold", 24.0f))
                                                     .ColorAndOpacity(FLinearColor(0.92f, 0.95f, 0.97f, 1.0f)))]);
    FSlateWindowElementList Elements;
    // Painting at the size of the final image makes element coordinates equal pixel coordinates,
    // which the checks below rely on.
    FSlateApplication::Get().PaintWidget(Panel, FVector2D(PanelWidth, PanelHeight), Elements);
    return Elements;
}

// Returns a reference into Elements, so the list must outlive it. Without a text element the
// result is a default one, which is why the caller asserts the type.
const FSlateDrawElement& TextElement(const FSlateWindowElementList& Elements)
{
    for (const FSlateDrawElement& Element : Elements.GetElements())
    {
        if (Element.Type == ESlateDrawElementType::Text)
        {
            return Element;
        }
    }
    static const FSlateDrawElement None;
    return None;
}

bool IsInk(const FRgbaImage& Image, std::int32_t X, std::int32_t Y)
{
    // Red alone separates the two colours: sRGB-encoded, the background's 0.018 is about 36 and
    // the title's 0.92 about 246.
    return Image.GetPixel(X, Y).R > 128;
}

// Share of light pixels in a rectangle.
double Coverage(const FRgbaImage& Image, std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom)
{
    std::int64_t Ink = 0;
    std::int64_t All = 0;
    // Right and Bottom are exclusive. An empty rectangle counts no pixels and gives 0.0 instead of
    // a division by zero.
    for (std::int32_t Y = Top; Y < Bottom; ++Y)
    {
        for (std::int32_t X = Left; X < Right; ++X)
        {
            Ink += IsInk(Image, X, Y) ? 1 : 0;
            ++All;
        }
    }
    return All > 0 ? static_cast<double>(Ink) / static_cast<double>(All) : 0.0;
}

// Checks the rendered panel: ink inside the title's box, none outside it, and the accent over the "ó" (ink above
// the lower-case letters' height in that glyph's column, which the unaccented spelling lacks).
void ExpectTitleShows(const std::function<FRgbaImage(const FSlateWindowElementList&)>& Render, const char* Path)
{
    const FSlateWindowElementList Accented = PaintPanel("Configuración");
    const FSlateDrawElement& Text = TextElement(Accented);
    ASSERT_EQ(Text.Type, ESlateDrawElementType::Text) << Path;
    const FVector2D Position = Text.Geometry.GetAbsolutePosition();
    const FVector2D Size = Text.Geometry.GetAbsoluteSize();
    // Left and top round down while right and bottom round up, so pixels the box covers in part
    // belong to it.
    const auto Left = static_cast<std::int32_t>(Position.X);
    const auto Top = static_cast<std::int32_t>(Position.Y);
    const auto Right = static_cast<std::int32_t>(std::ceil(Position.X + Size.X));
    const auto Bottom = static_cast<std::int32_t>(std::ceil(Position.Y + Size.Y));
    const FRgbaImage Image = Render(Accented);
    ASSERT_EQ(Image.Width, PanelWidth) << Path;

    const double Inside = Coverage(Image, Left, Top, Right, Bottom);
    // Too little ink means missing glyphs; too much means solid blocks in their place.
    EXPECT_GT(Inside, 0.08) << Path;
    EXPECT_LT(Inside, 0.6) << Path;
    std::int64_t Outside = 0;
    for (std::int32_t Y = 0; Y < PanelHeight; ++Y)
    {
        for (std::int32_t X = 0; X < PanelWidth; ++X)
        {
            // Right and Bottom are already one past the box, so including them, as well as Left -
            // 1 and Top - 1, allows one pixel of smoothing on each side.
            const bool bInBox = X >= Left - 1 && X <= Right && Y >= Top - 1 && Y <= Bottom;
            Outside += !bInBox && IsInk(Image, X, Y) ? 1 : 0;
        }
    }
    EXPECT_EQ(Outside, 0) << Path;
    // The panel's background is the border colour, sRGB-encoded.
    EXPECT_NEAR(Image.GetPixel(4, 4).B, FLinearColor(0.018f, 0.032f, 0.043f).ToFColor(true).B, 2) << Path;

    // The "ó" is the twelfth glyph; its accent lies between the cap height and the x-height.
    FSlateFontCache& Cache = FSlateFontCache::Get();
    const std::vector<FShapedGlyph> Glyphs = Cache.ShapeLine(DecodeUtf8("Configuración"), Text.Font);
    // Index 11 is the "ó" only with one glyph per character. Joining "f" and "i" would give fewer
    // than 13, and shaping the UTF-8 bytes one by one would give 14.
    ASSERT_EQ(Glyphs.size(), 13u);
    const auto GlyphLeft = static_cast<std::int32_t>(Position.X + Glyphs[11].PenX);
    const auto GlyphRight = static_cast<std::int32_t>(std::ceil(Position.X + Glyphs[11].PenX + Glyphs[11].Advance));
    const double Baseline = Position.Y + Cache.GetAscent(Text.Font);
    const double PixelSize = FSlateFontCache::GetPixelSize(Text.Font);
    // Y grows downwards, so the band's top is the larger distance above the baseline. At a pixel
    // size of 32 it would span 25.6 to 18.56 pixels above it.
    const auto AccentTop = static_cast<std::int32_t>(Baseline - 0.80 * PixelSize);
    const auto AccentBottom = static_cast<std::int32_t>(Baseline - 0.58 * PixelSize);
    // The eleven glyphs before the "o" are the same in both spellings, so it lands in the same
    // column and the accent is the sole difference there.
    const FRgbaImage Plain = Render(PaintPanel("Configuracion"));
    EXPECT_GT(Coverage(Image, GlyphLeft, AccentTop, GlyphRight, AccentBottom), 0.1) << Path;
    EXPECT_EQ(Coverage(Plain, GlyphLeft, AccentTop, GlyphRight, AccentBottom), 0.0) << Path;
}
} // namespace

using Screenshot = FSlateTest;

TEST_F(Screenshot, SoftwarePanelShowsAccentedText)
{
    ExpectTitleShows([](const FSlateWindowElementList& Elements)
                     { return FSlateSoftwareRenderer::Render(Elements, PanelWidth, PanelHeight); },
                     "software");
}

TEST_F(Screenshot, HeadlessGlPanelShowsAccentedText)
{
    FEglContext Context;
    if (!Context.Create())
    {
        // A machine without an off-screen context skips the test instead of failing it. The target
        // and renderer below need the context to exist first.
        GTEST_SKIP() << "no off-screen GL context: " << Context.GetError();
    }
    FRenderTarget Target;
    ASSERT_TRUE(Target.Resize(PanelWidth, PanelHeight));
    FSlateGlRenderer Renderer;
    ASSERT_TRUE(Renderer.Initialize()) << Renderer.GetError();
    ExpectTitleShows(
        [&Target, &Renderer](const FSlateWindowElementList& Elements)
        {
            // The callback runs twice, once per spelling, so it clears the target each time;
            // otherwise the accent of the first title would remain under the second.
            Target.Bind();
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Renderer.Draw(Elements, PanelWidth, PanelHeight);
            return Target.ReadPixels();
        },
        "gl");
    // The GL objects are released while the context is still alive.
    Renderer.Release();
    Target.Release();
}
