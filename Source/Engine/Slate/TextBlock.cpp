/*
 * Breaks text into lines and paints them as a stack. Measuring and painting both take their lines
 * from GetWrappedLines and their spacing from the same line height, so the desired size fits what
 * is drawn while text, font and wrap width stay the same. Auto wrap reads the cached geometry, so
 * the desired size depends on an earlier arrangement.
 */
#include "Engine/Slate/TextBlock.h"

#include "Engine/Slate/SlateFontCache.h"

#include <algorithm>

void STextBlock::Construct(const FArguments& Args)
{
    Text = Args._Text;
    Font = Args._Font;
    ColorAndOpacity = Args._ColorAndOpacity;
    WrapTextAt = Args._WrapTextAt;
    bAutoWrapText = Args._AutoWrapText;
    Justification = Args._Justification;
}

double STextBlock::EffectiveWrapWidth() const
{
    // A negative setting counts as 0, meaning no fixed limit.
    double Width = std::max(0.0f, WrapTextAt.Get());
    const double Arranged = GetCachedGeometry().GetLocalSize().X;
    // Until a width has been cached, auto wrap adds no limit. After that the narrower one wins:
    // WrapTextAt 300 in a width of 200 wraps at 200.
    if (bAutoWrapText && Arranged > 0.0)
    {
        Width = Width > 0.0 ? std::min(Width, Arranged) : Arranged;
    }
    return Width;
}

std::vector<std::string> STextBlock::GetWrappedLines() const
{
    return FSlateFontCache::Get().WrapText(Text.Get(), Font.Get(), EffectiveWrapWidth());
}

FVector2D STextBlock::ComputeDesiredSize(float) const
{
    FSlateFontCache& Cache = FSlateFontCache::Get();
    const FSlateFontInfo CurrentFont = Font.Get();
    const std::vector<std::string> Lines = GetWrappedLines();
    double Width = 0.0;
    for (const std::string& Line : Lines)
    {
        Width = std::max(Width, Cache.Measure(Line, CurrentFont).X);
    }
    return FVector2D(Width, Cache.GetLineHeight(CurrentFont) * static_cast<double>(Lines.size()));
}

std::int32_t STextBlock::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                                 std::int32_t LayerId, bool bParentEnabled) const
{
    FSlateFontCache& Cache = FSlateFontCache::Get();
    const FSlateFontInfo CurrentFont = Font.Get();
    const double LineHeight = Cache.GetLineHeight(CurrentFont);
    FLinearColor Color = ColorAndOpacity.Get();
    if (!bParentEnabled)
    {
        Color.A *= 0.5f;
    }
    const std::vector<std::string> Lines = GetWrappedLines();
    for (std::size_t Index = 0; Index < Lines.size(); ++Index)
    {
        const FVector2D Size = Cache.Measure(Lines[Index], CurrentFont);
        double X = 0.0;
        if (Justification == ETextJustify::Center)
        {
            // A 60-wide line in a width of 100 starts at 20; a line wider than the widget starts
            // left of its edge.
            X = (AllottedGeometry.GetLocalSize().X - Size.X) / 2.0;
        }
        else if (Justification == ETextJustify::Right)
        {
            X = AllottedGeometry.GetLocalSize().X - Size.X;
        }
        FSlateDrawElement::MakeText(OutDrawElements, LayerId,
                                    AllottedGeometry.ToPaintGeometry(FVector2D(X, LineHeight * Index), Size),
                                    Lines[Index], CurrentFont, Color);
    }
    return LayerId;
}
