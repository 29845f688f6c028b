/*
 * Letterboxes the 1920 x 1080 design canvas into a widget's local area and maps pointer events
 * back onto it. Measuring goes through StartScreenFont, so sizes match text drawn with that font.
 */
#include "Drovane/StartScreen/KorvathStartScreenCanvas.h"

#include "Engine/Core/PlatformTime.h"
#include "Engine/Slate/SlateFontCache.h"

#include <algorithm>

FKorvathStartScreenCanvas FKorvathStartScreenCanvas::Fit(const FVector2D& LocalSize, double MinimumScale)
{
    FKorvathStartScreenCanvas Canvas;
    // The smaller ratio wins so that the whole canvas fits: a 1600 x 1200 area gives min(0.833,
    // 1.111) = 0.833, hence a 1600 x 900 picture at offset (0, 150).
    Canvas.Scale = std::max(MinimumScale, std::min(LocalSize.X / DesignWidth, LocalSize.Y / DesignHeight));
    Canvas.Offset =
        FVector2D((LocalSize.X - DesignWidth * Canvas.Scale) / 2.0, (LocalSize.Y - DesignHeight * Canvas.Scale) / 2.0);
    return Canvas;
}

FPaintGeometry FKorvathStartScreenCanvas::PaintGeometry(const FGeometry& Allotted, const FVector2D& Position,
                                                        const FVector2D& Size) const
{
    return Allotted.ToPaintGeometry(Size, FSlateLayoutTransform(Scale, DesignToLocal(Position)));
}

FVector2D ScreenToDesign(const FGeometry& Allotted, const FPointerEvent& Event)
{
    const FVector2D Local = Allotted.AbsoluteToLocal(Event.GetScreenSpacePosition());
    // Fitted afresh for each event, so the mapping follows a resize without waiting for a paint.
    return FKorvathStartScreenCanvas::Fit(Allotted.GetLocalSize(), 0.001).LocalToDesign(Local);
}

FSlateFontInfo StartScreenFont(double Size, bool bBold)
{
    return FSlateFontInfo(nullptr, static_cast<float>(Size), bBold ? "Bold" : "Regular");
}

FVector2D MeasureStartScreenText(std::string_view Text, double Size, bool bBold)
{
    return FSlateFontCache::Get().Measure(Text, StartScreenFont(Size, bBold));
}

double StartScreenNow()
{
    return FPlatformTime::Seconds();
}
