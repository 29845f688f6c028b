// The driving HUD's resolution-independent grid, its colours and the number and text formatting every panel uses.
// Plain functions of the canvas size and the values shown, so that the layout can be checked without drawing.
#pragma once

#include "Engine/Core/Color.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The grid of one frame. Lengths are canvas pixels; positions are top-left corners, y downwards.
struct FKorvathHudLayout
{
    double SizeX = 0.0;    // canvas width, pixels
    double SizeY = 0.0;    // canvas height, pixels
    double Scale = 1.0;    // SizeY / 1080 clamped to [0.65, 1.8]: the unit of every length and font size
    double Margin = 28.0;  // 28 s: X of the left column and the top margin
    double Width = 360.0;  // 360 s: every panel's width
    double Right = 0.0;    // SizeX - Width - Margin: X of the right column
    double BarWidth = 0.0; // Width - 32 s: bars inside panels

    static FKorvathHudLayout Make(std::int32_t SizeX, std::int32_t SizeY);

    // The widest a panel text starting at X may be: it ends 16 s before the right edge of the column X lies in
    // (the left column below half the canvas width), never less than 1 pixel.
    double ColumnMaxWidth(double X) const;
    // Top of the motion panel on the right, below the tyre panel and centred in the space left when that is lower.
    double MotionPanelTop() const;
};

// The integer font size of a text of relative Size at grid scale Scale: Size x Scale x 26 to the nearest integer
// (halves up), at least 8.
std::int32_t HudFontSize(double Size, double Scale);

// Value with Decimals decimals ("%+.*f" when bSigned); "0" when |Value| does not exceed half the last decimal, so
// near-zero values, -0 and NaN never show as "-0" or "nan".
std::string FormatHudNumber(double Value, std::int32_t Decimals, bool bSigned = false);
// Value, or 0 when |Value| does not exceed half of the last of Decimals decimals (NaN included).
double ZeroBelowHudPrecision(double Value, std::int32_t Decimals);

// Puts Arguments in order into the "%s" and "%d" places of Format and turns "%%" into "%". A place without an
// argument becomes empty and an unknown directive stays as written, so a faulty translation cannot misread memory.
std::string FormatHudText(std::string_view Format, std::initializer_list<std::string_view> Arguments);

// The HUD's colours (linear RGBA).
namespace KorvathHudColors
{
inline constexpr FLinearColor PanelBackground(0.009f, 0.017f, 0.025f, 0.91f);
inline constexpr FLinearColor Accent(0.2f, 0.9f, 0.75f, 1.0f);
inline constexpr FLinearColor Primary(0.9f, 0.94f, 0.96f, 1.0f);
inline constexpr FLinearColor Secondary(0.58f, 0.66f, 0.72f, 1.0f);
inline constexpr FLinearColor Warning(1.0f, 0.64f, 0.28f, 1.0f);
inline constexpr FLinearColor BarTrack(0.12f, 0.18f, 0.21f, 1.0f);
inline constexpr FLinearColor Lateral(0.4f, 0.68f, 1.0f, 1.0f);
inline constexpr FLinearColor Alarm(1.0f, 0.3f, 0.25f, 1.0f);
} // namespace KorvathHudColors
