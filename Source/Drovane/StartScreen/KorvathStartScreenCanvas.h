// The 1920 x 1080 design canvas that both start-screen widgets lay out, draw and hit-test on: letterboxed into the
// widget's allotted area, with the pointer mapping onto it and the font measurement in design units.
#pragma once

#include "Engine/Core/Vector2D.h"
#include "Engine/Slate/Geometry.h"
#include "Engine/Slate/InputEvents.h"
#include "Engine/Slate/SlateFontInfo.h"

#include <string_view>

struct FKorvathStartScreenCanvas
{
    static constexpr double DesignWidth = 1920.0;  // design units
    static constexpr double DesignHeight = 1080.0; // design units

    double Scale = 1.0; // local units per design unit: the smaller of the two axis ratios
    FVector2D Offset;   // local units: the canvas's top-left corner, centred between the bars

    // The canvas fitted into a LocalSize area. MinimumScale keeps the pointer mapping finite on an empty area.
    static FKorvathStartScreenCanvas Fit(const FVector2D& LocalSize, double MinimumScale = 0.0);

    FVector2D DesignToLocal(const FVector2D& Design) const { return Design * Scale + Offset; }
    FVector2D LocalToDesign(const FVector2D& Local) const { return (Local - Offset) / Scale; }

    // The paint geometry of an element at design Position whose own units are design units (Size included), so
    // that lengths, line thicknesses and font sizes scale with the canvas.
    FPaintGeometry PaintGeometry(const FGeometry& Allotted, const FVector2D& Position, const FVector2D& Size) const;
};

// The design point under the pointer: the screen position through the inverse of the accumulated transform, then
// off the canvas fitted with a scale of at least 0.001. Points in the bars fall outside 0..1920 or 0..1080.
FVector2D ScreenToDesign(const FGeometry& Allotted, const FPointerEvent& Event);

// The default UI font in "Bold" or "Regular" at Size design units.
FSlateFontInfo StartScreenFont(double Size, bool bBold);

// Width and height of Text in that font, in design units.
FVector2D MeasureStartScreenText(std::string_view Text, double Size, bool bBold);

// The start screen's "now": the engine's high-resolution wall clock in seconds (tests install their own clock).
double StartScreenNow();
