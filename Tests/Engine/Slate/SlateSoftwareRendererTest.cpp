#include "Engine/Slate/SlateSoftwareRenderer.h"

#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/Texture2D.h"

#include <gtest/gtest.h>

namespace
{
FPaintGeometry At(double X, double Y, double W, double H, double Scale = 1.0)
{
    return FPaintGeometry{FVector2D(W, H), FSlateLayoutTransform(Scale, FVector2D(X, Y))};
}
} // namespace

TEST(SlateSoftwareRenderer, DrawsBoxesImagesAndLinesByLayerWithinTheirClip)
{
    const FSlateBrush* White = FCoreStyle::GetBrush("WhiteBrush");
    const FSlateBrush Title = FSlateBrush::FromTexture(UTexture2D::FindTexture("/Game/UI/T_Title"));
    FSlateWindowElementList Elements;
    // Recorded out of order: the red box's higher layer puts it over the green one where they overlap.
    FSlateDrawElement::MakeBox(Elements, 2, At(10, 10, 20, 20), White, FLinearColor::Red);
    FSlateDrawElement::MakeBox(Elements, 1, At(20, 10, 20, 20), White, FLinearColor::Green);
    // Half-transparent white over black.
    FSlateDrawElement::MakeBox(Elements, 1, At(50, 10, 10, 10), White, FLinearColor(1, 1, 1, 0.5f));
    // The title stand-in, 900 x 800 drawn at a tenth of its size: transparent around a light plate.
    FSlateDrawElement::MakeBox(Elements, 1, At(0, 40, 900, 800, 0.1), &Title);
    // A horizontal line 4 units thick in design units scaled by 2: 8 pixels across, edges antialiased.
    FSlateDrawElement::MakeLines(Elements, 1, At(100, 20.5, 0, 0, 2.0), {FVector2D(0, 0), FVector2D(20, 0)},
                                 FLinearColor::White, true, 4.0f);
    // Clipped to the left half of its box.
    Elements.PushClip(FSlateRect{100, 60, 110, 80});
    FSlateDrawElement::MakeBox(Elements, 1, At(100, 60, 20, 20), White, FLinearColor::Blue);
    Elements.PopClip();

    const FRgbaImage Image = FSlateSoftwareRenderer::Render(Elements, 160, 130);
    struct FCase
    {
        const char* Name;
        std::int32_t X, Y;
        std::uint8_t R, G, B;
    };
    const FCase Cases[] = {
        {"red alone", 12, 12, 255, 0, 0},
        {"red above green", 25, 20, 255, 0, 0},
        {"green alone", 35, 20, 0, 255, 0},
        {"half white is sRGB half", 55, 15, 128, 128, 128},
        {"title surround transparent", 1, 41, 0, 0, 0},
        {"title plate", 50, 75, 250, 240, 212},
        {"line centre", 120, 20, 255, 255, 255},
        {"line core edge", 120, 23, 255, 255, 255},
        {"beside the line", 120, 26, 0, 0, 0},
        {"clip keeps", 105, 70, 0, 0, 255},
        {"clip removes", 115, 70, 0, 0, 0},
        {"background", 150, 120, 0, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        const FRgbaImage::FPixel Pixel = Image.GetPixel(Case.X, Case.Y);
        EXPECT_NEAR(Pixel.R, Case.R, 1) << Case.Name;
        EXPECT_NEAR(Pixel.G, Case.G, 1) << Case.Name;
        EXPECT_NEAR(Pixel.B, Case.B, 1) << Case.Name;
    }
    // The row the line's edge crosses is half covered.
    const std::uint8_t Edge = Image.GetPixel(120, 24).R;
    EXPECT_GT(Edge, 0);
    EXPECT_LT(Edge, 255);
}
