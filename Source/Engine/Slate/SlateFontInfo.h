// Which font a text is set in: the font object (nullptr for the default UI font), the typeface ("Regular" or
// "Bold") and the size.
#pragma once

#include <string>

class UFont;

struct FSlateFontInfo
{
    FSlateFontInfo() = default;
    FSlateFontInfo(const UFont* InFontObject, float InSize, std::string InTypeface = "Regular")
        : FontObject(InFontObject), TypefaceFontName(std::move(InTypeface)), Size(InSize)
    {
    }

    bool IsBold() const { return TypefaceFontName == "Bold"; }
    bool operator==(const FSlateFontInfo& Other) const
    {
        return FontObject == Other.FontObject && TypefaceFontName == Other.TypefaceFontName && Size == Other.Size;
    }

    const UFont* FontObject = nullptr;
    // "Regular" or "Bold"; any other name sets the text in Regular.
    std::string TypefaceFontName = "Regular";
    // Points at 96 pixels per inch: one point is 4/3 pixel at scale 1. Must be positive to draw anything.
    float Size = 9.0f;
};
