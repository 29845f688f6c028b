// The engine's default look: named brushes ("WhiteBrush", "NoBrush"), the default fonts and the default colours
// of text and controls.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Slate/SlateBrush.h"
#include "Engine/Slate/SlateFontInfo.h"

#include <string_view>

struct FCoreStyle
{
    // The brush of that name; unknown names give the "NoBrush" brush (draws nothing). Never null.
    static const FSlateBrush* GetBrush(std::string_view Name);
    // The default UI font ("Regular" or "Bold") at Size points.
    static FSlateFontInfo GetDefaultFontStyle(std::string_view Typeface, float Size);
    // Text blocks without a font: Regular 9.
    static FSlateFontInfo GetDefaultFont() { return GetDefaultFontStyle("Regular", 9.0f); }

    static constexpr FLinearColor DefaultForeground = FLinearColor(0.72f, 0.72f, 0.72f, 1.0f);
    static constexpr FLinearColor DefaultButton = FLinearColor(0.2f, 0.2f, 0.2f, 1.0f);
    static constexpr FLinearColor DefaultButtonHovered = FLinearColor(0.3f, 0.3f, 0.3f, 1.0f);
    static constexpr FLinearColor DefaultSliderBar = FLinearColor(0.15f, 0.15f, 0.15f, 1.0f);
    static constexpr FLinearColor DefaultSliderHandle = FLinearColor(0.8f, 0.8f, 0.8f, 1.0f);
};
