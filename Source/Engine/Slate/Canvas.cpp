/*
 * Records tiles and text as they are drawn and later turns the records into Slate elements. Each
 * DrawItem call appends to Records, and AppendElements walks them in order, giving later items
 * higher layers. Init sets the size and empties the list; DrawWorldHuds calls it before passing
 * the canvas to each HUD in the world.
 */
#include "Engine/Slate/Canvas.h"

#include "Engine/Framework/HUD.h"
#include "Engine/Framework/World.h"
#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/SlateFontCache.h"

#include <cmath>

void UCanvas::Init(std::int32_t InSizeX, std::int32_t InSizeY)
{
    SizeX = InSizeX;
    SizeY = InSizeY;
    Records.clear();
}

void UCanvas::DrawItem(const FCanvasTileItem& Item)
{
    FCanvasDrawRecord Record;
    Record.Kind = FCanvasDrawRecord::EKind::Tile;
    Record.Position = Item.Position;
    Record.Size = Item.Size;
    Record.Color = Item.Color;
    Records.push_back(std::move(Record));
}

void UCanvas::DrawItem(const FCanvasTextItem& Item)
{
    FCanvasDrawRecord Record;
    Record.Kind = FCanvasDrawRecord::EKind::Text;
    Record.Position = Item.Position;
    Record.Color = Item.Color;
    Record.Text = Item.Text;
    Record.Font = Item.Font;
    // Only Scale.X is used, for both directions. Zero, negative or non-finite values become 1.0,
    // so AppendElements, which divides by this scale, has a positive divisor.
    Record.Scale = std::isfinite(Item.Scale.X) && Item.Scale.X > 0.0 ? Item.Scale.X : 1.0;
    // Measured with the scale applied, so the stored size is in pixels.
    Record.Size = FSlateFontCache::Get().Measure(Item.Text, Item.Font, Record.Scale);
    Record.bShadow = Item.bShadow;
    Record.ShadowColor = Item.ShadowColor;
    Record.ShadowOffset = Item.ShadowOffset;
    Records.push_back(std::move(Record));
}

void UCanvas::DrawRect(const FLinearColor& Color, double X, double Y, double Width, double Height)
{
    DrawItem(FCanvasTileItem(FVector2D(X, Y), FVector2D(Width, Height), Color));
}

void UCanvas::TextSize(const FSlateFontInfo& Font, const std::string& Text, float& OutWidth, float& OutHeight,
                       float Scale) const
{
    const FVector2D Size = FSlateFontCache::Get().Measure(Text, Font, Scale);
    OutWidth = static_cast<float>(Size.X);
    OutHeight = static_cast<float>(Size.Y);
}

float UCanvas::StrLen(const FSlateFontInfo& Font, const std::string& Text) const
{
    return static_cast<float>(FSlateFontCache::Get().Measure(Text, Font).X);
}

std::int32_t UCanvas::AppendElements(FSlateWindowElementList& OutElements, std::int32_t BaseLayer) const
{
    std::int32_t Layer = BaseLayer;
    const FSlateBrush* White = FCoreStyle::GetBrush("WhiteBrush");
    for (const FCanvasDrawRecord& Record : Records)
    {
        if (Record.Kind == FCanvasDrawRecord::EKind::Tile)
        {
            FSlateDrawElement::MakeBox(OutElements, Layer++,
                                       FPaintGeometry{Record.Size, FSlateLayoutTransform(Record.Position)}, White,
                                       Record.Color);
            continue;
        }
        // Text sizes are in element units, which the scale maps to pixels.
        const FVector2D Unscaled = Record.Size / Record.Scale;
        // The shadow takes the layer below its text. Both use the unscaled size, as their
        // transform applies the scale again: a record 100 wide at scale 2 is passed as 50.
        if (Record.bShadow)
        {
            FSlateDrawElement::MakeText(
                OutElements, Layer++,
                FPaintGeometry{Unscaled, FSlateLayoutTransform(Record.Scale, Record.Position + Record.ShadowOffset)},
                Record.Text, Record.Font, Record.ShadowColor);
        }
        FSlateDrawElement::MakeText(OutElements, Layer++,
                                    FPaintGeometry{Unscaled, FSlateLayoutTransform(Record.Scale, Record.Position)},
                                    Record.Text, Record.Font, Record.Color);
    }
    // This is the first unused layer, where a caller can continue. From base 10, a tile takes 10
    // and a shadowed text 11 and 12, so 13 is returned.
    return Layer;
}

void UCanvas::DrawWorldHuds(UWorld* World, std::int32_t InSizeX, std::int32_t InSizeY)
{
    // Runs before the null check, so a null world leaves an empty canvas of the new size, not the
    // previous records.
    Init(InSizeX, InSizeY);
    if (World == nullptr)
    {
        return;
    }
    for (AHUD* Hud : World->GetActors<AHUD>())
    {
        Hud->PostRender(this);
    }
}
