/*
 * Computes the HUD's grid from the canvas size and builds the number and text strings the panels
 * show. Make derives the lengths from one clamped scale; nothing here keeps state between calls.
 * Strings from FormatHudNumber are meant to be placed into patterns by FormatHudText.
 */
#include "Drovane/Hud/KorvathHudLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

FKorvathHudLayout FKorvathHudLayout::Make(std::int32_t SizeX, std::int32_t SizeY)
{
    FKorvathHudLayout Layout;
    Layout.SizeX = SizeX;
    Layout.SizeY = SizeY;
    Layout.Scale = std::clamp(Layout.SizeY / 1080.0, 0.65, 1.8);
    Layout.Margin = 28.0 * Layout.Scale;
    Layout.Width = 360.0 * Layout.Scale;
    Layout.Right = Layout.SizeX - Layout.Width - Layout.Margin;
    Layout.BarWidth = Layout.Width - 32.0 * Layout.Scale;
    return Layout;
}

double FKorvathHudLayout::ColumnMaxWidth(double X) const
{
    const double Column = X < SizeX / 2.0 ? Margin : Right;
    return std::max(1.0, Column + Width - 16.0 * Scale - X);
}

double FKorvathHudLayout::MotionPanelTop() const
{
    // The 562 s are two 272 s panels and their 18 s gap. A height of 1080 gives 318, just below
    // the tyre panel; centring wins only on tall canvases, as at 2160 with scale 1.8: 574.2
    // against 572.4.
    return std::max(318.0 * Scale, std::min(SizeY - 762.0 * Scale, (SizeY - 562.0 * Scale) / 2.0));
}

std::int32_t HudFontSize(double Size, double Scale)
{
    return std::max(8, static_cast<std::int32_t>(std::floor(Size * Scale * 26.0 + 0.5)));
}

std::string FormatHudNumber(double Value, std::int32_t Decimals, bool bSigned)
{
    // The comparison is negated so that NaN, which fails every ordering test, also ends here.
    if (!(std::abs(Value) > 0.5 * std::pow(10.0, -Decimals)) || Value == 0.0)
    {
        return "0";
    }
    char Buffer[64];
    std::snprintf(Buffer, sizeof(Buffer), bSigned ? "%+.*f" : "%.*f", static_cast<int>(Decimals), Value);
    return Buffer;
}

double ZeroBelowHudPrecision(double Value, std::int32_t Decimals)
{
    return std::abs(Value) > 0.5 * std::pow(10.0, -Decimals) ? Value : 0.0;
}

std::string FormatHudText(std::string_view Format, std::initializer_list<std::string_view> Arguments)
{
    std::string Result;
    Result.reserve(Format.size() + 32);
    const std::string_view* Next = Arguments.begin();
    for (std::size_t Index = 0; Index < Format.size(); ++Index)
    {
        const char Character = Format[Index];
        const char Directive = Index + 1 < Format.size() ? Format[Index + 1] : '\0';
        if (Character == '%' && Directive == '%')
        {
            Result += '%';
            ++Index;
        }
        else if (Character == '%' && (Directive == 's' || Directive == 'd'))
        {
            if (Next != Arguments.end())
            {
                // The argument is appended without being scanned, so a percent sign inside it
                // stays as it is.
                Result += *Next++;
            }
            ++Index;
        }
        else
        {
            Result += Character;
        }
    }
    return Result;
}
