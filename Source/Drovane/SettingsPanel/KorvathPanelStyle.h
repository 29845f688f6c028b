// The look the settings panel's rows share: colours (linear RGBA), slot margins (left, top, right, bottom, layout
// units), fonts and the wrap width.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/Margin.h"

namespace KorvathPanelStyle
{
inline constexpr FLinearColor Background(0.018f, 0.032f, 0.043f, 0.98f);
inline constexpr FLinearColor Title(0.92f, 0.95f, 0.97f, 1.0f);
inline constexpr FLinearColor Heading(0.2f, 0.85f, 0.73f, 1.0f);
inline constexpr FLinearColor ValueLabel(0.8f, 0.85f, 0.88f, 1.0f);
inline constexpr FLinearColor CheckLabel(0.87f, 0.89f, 0.9f, 1.0f);
inline constexpr FLinearColor Hint(0.6f, 0.68f, 0.73f, 1.0f);
inline constexpr FLinearColor ActiveLine(0.75f, 0.83f, 0.88f, 1.0f);
inline constexpr FLinearColor SliderBar(0.1f, 0.18f, 0.2f, 1.0f);
inline constexpr FLinearColor SliderHandle(0.2f, 0.85f, 0.73f, 1.0f);
inline constexpr FLinearColor SelectedLanguage(0.2f, 0.7f, 0.6f, 1.0f);

inline constexpr float WrapWidth = 370.0f; // layout units

inline constexpr FMargin HeadingMargin(0.0f, 18.0f, 0.0f, 8.0f);
inline constexpr FMargin LabelMargin(0.0f, 5.0f, 0.0f, 5.0f);
inline constexpr FMargin SliderMargin(0.0f, 0.0f, 0.0f, 3.0f);
inline constexpr FMargin RowMargin(0.0f, 5.0f, 0.0f, 5.0f);
inline constexpr FMargin HintMargin(0.0f, 6.0f, 0.0f, 6.0f);

inline FSlateFontInfo BoldFont(float Size)
{
    return FCoreStyle::GetDefaultFontStyle("Bold", Size);
}
} // namespace KorvathPanelStyle
