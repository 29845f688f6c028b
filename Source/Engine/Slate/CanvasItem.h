// The items a HUD draws on its canvas: filled tiles and text with an optional drop shadow.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Core/Vector2D.h"
#include "Engine/Slate/SlateFontInfo.h"

#include <string>

// A filled rectangle, no border.
struct FCanvasTileItem
{
    FCanvasTileItem(const FVector2D& InPosition, const FVector2D& InSize, const FLinearColor& InColor)
        : Position(InPosition), Size(InSize), Color(InColor)
    {
    }
    FVector2D Position; // canvas pixels, top left
    FVector2D Size;     // pixels
    FLinearColor Color; // linear RGBA; alpha blends
};

struct FCanvasTextItem
{
    FCanvasTextItem(const FVector2D& InPosition, std::string InText, FSlateFontInfo InFont, const FLinearColor& InColor)
        : Position(InPosition), Text(std::move(InText)), Font(std::move(InFont)), Color(InColor)
    {
    }
    void EnableShadow(const FLinearColor& InShadowColor, const FVector2D& InShadowOffset = FVector2D(1.0, 1.0))
    {
        bShadow = true;
        ShadowColor = InShadowColor;
        ShadowOffset = InShadowOffset;
    }
    void DisableShadow() { bShadow = false; }

    FVector2D Position; // canvas pixels, top left of the first line
    std::string Text;   // UTF-8
    FSlateFontInfo Font;
    FLinearColor Color;
    // Both axes take the same scale: the X component (the Y component is ignored).
    FVector2D Scale = FVector2D(1.0, 1.0);
    bool bShadow = false;
    FLinearColor ShadowColor = FLinearColor::Black;
    FVector2D ShadowOffset = FVector2D(1.0, 1.0); // pixels
};
