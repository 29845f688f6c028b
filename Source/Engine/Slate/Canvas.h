// The HUD canvas of one drawn frame: its size in pixels and the tiles and texts drawn on it, kept as records (for
// inspection) and turned into draw elements for the renderer. Game thread only.
#pragma once

#include "Engine/Object/Object.h"
#include "Engine/Slate/CanvasItem.h"
#include "Engine/Slate/DrawElements.h"

#include <cstdint>
#include <string>
#include <vector>

class UWorld;

// One thing drawn on the canvas, in drawing order.
struct FCanvasDrawRecord
{
    enum class EKind : std::uint8_t
    {
        Tile,
        Text,
    };
    EKind Kind = EKind::Tile;
    FVector2D Position; // pixels
    FVector2D Size;     // tiles: the size; texts: the measured size at the item's scale
    FLinearColor Color;
    std::string Text;
    FSlateFontInfo Font;
    double Scale = 1.0;
    bool bShadow = false;
    FLinearColor ShadowColor;
    FVector2D ShadowOffset;
};

class UCanvas : public UObject
{
    DROVANE_CLASS(UCanvas, UObject)
public:
    // Starts a frame of SizeX x SizeY pixels with nothing drawn.
    void Init(std::int32_t InSizeX, std::int32_t InSizeY);
    std::int32_t SizeX = 0; // pixels
    std::int32_t SizeY = 0; // pixels

    void DrawItem(const FCanvasTileItem& Item);
    void DrawItem(const FCanvasTextItem& Item);
    // A filled rectangle in Color.
    void DrawRect(const FLinearColor& Color, double X, double Y, double Width, double Height);

    // The size of Text in Font at a uniform Scale, in pixels.
    void TextSize(const FSlateFontInfo& Font, const std::string& Text, float& OutWidth, float& OutHeight,
                  float Scale = 1.0f) const;
    // Width only, at scale 1.
    float StrLen(const FSlateFontInfo& Font, const std::string& Text) const;

    const std::vector<FCanvasDrawRecord>& GetDrawRecords() const { return Records; }
    // The records as draw elements from BaseLayer up, one layer per element so that drawing order is kept; returns
    // the highest layer used.
    std::int32_t AppendElements(FSlateWindowElementList& OutElements, std::int32_t BaseLayer) const;

    // Runs PostRender of every HUD of World on this canvas, initialised to SizeX x SizeY first.
    void DrawWorldHuds(UWorld* World, std::int32_t InSizeX, std::int32_t InSizeY);

private:
    std::vector<FCanvasDrawRecord> Records;
};
