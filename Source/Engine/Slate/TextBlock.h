// A text (fixed or bound to a getter read every frame) in a font and colour, optionally wrapped at a width.
#pragma once

#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/Widget.h"

#include <string>

class STextBlock : public SWidget
{
    DROVANE_WIDGET(STextBlock)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& Text(TAttribute<std::string> Value)
        {
            _Text = std::move(Value);
            return *this;
        }
        FArguments& Font(TAttribute<FSlateFontInfo> Value)
        {
            _Font = std::move(Value);
            return *this;
        }
        FArguments& ColorAndOpacity(TAttribute<FLinearColor> Value)
        {
            _ColorAndOpacity = std::move(Value);
            return *this;
        }
        // Layout units; 0 wraps only at '\n'.
        FArguments& WrapTextAt(TAttribute<float> Value)
        {
            _WrapTextAt = std::move(Value);
            return *this;
        }
        // Also wrap at the width the text was last arranged with.
        FArguments& AutoWrapText(bool Value)
        {
            _AutoWrapText = Value;
            return *this;
        }
        FArguments& Justification(ETextJustify Value)
        {
            _Justification = Value;
            return *this;
        }
        TAttribute<std::string> _Text;
        TAttribute<FSlateFontInfo> _Font = FCoreStyle::GetDefaultFont();
        TAttribute<FLinearColor> _ColorAndOpacity = FCoreStyle::DefaultForeground;
        TAttribute<float> _WrapTextAt = 0.0f;
        bool _AutoWrapText = false;
        ETextJustify _Justification = ETextJustify::Left;
    };

    void Construct(const FArguments& Args);

    // The display string now (a bound text is evaluated).
    std::string GetText() const { return Text.Get(); }
    void SetText(TAttribute<std::string> InText) { Text = std::move(InText); }
    FSlateFontInfo GetFont() const { return Font.Get(); }
    void SetFont(TAttribute<FSlateFontInfo> InFont) { Font = std::move(InFont); }
    FLinearColor GetColorAndOpacity() const { return ColorAndOpacity.Get(); }
    void SetColorAndOpacity(TAttribute<FLinearColor> Color) { ColorAndOpacity = std::move(Color); }
    float GetWrapTextAt() const { return WrapTextAt.Get(); }
    // The lines as they are laid out now.
    std::vector<std::string> GetWrappedLines() const;

    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    double EffectiveWrapWidth() const;

    TAttribute<std::string> Text;
    TAttribute<FSlateFontInfo> Font;
    TAttribute<FLinearColor> ColorAndOpacity;
    TAttribute<float> WrapTextAt;
    bool bAutoWrapText = false;
    ETextJustify Justification = ETextJustify::Left;
};
