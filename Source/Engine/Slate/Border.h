// One child drawn over a brush (the background), with padding and alignment.
#pragma once

#include "Engine/Slate/CompoundWidget.h"
#include "Engine/Slate/CoreStyle.h"

// Puts one child over a tinted brush. The chained setters fill an FArguments, which Construct
// copies into the brush, the colour and the inherited ChildSlot. SetContent and
// SetBorderBackgroundColor can replace those two parts later, and OnPaint draws from whatever is
// held at that time.
class SBorder : public SCompoundWidget
{
    DROVANE_WIDGET(SBorder)
public:
    // A value that is not set in the chain keeps the default given below.
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& BorderImage(const FSlateBrush* Value)
        {
            _BorderImage = Value;
            return *this;
        }
        FArguments& BorderBackgroundColor(TAttribute<FLinearColor> Value)
        {
            _BorderBackgroundColor = std::move(Value);
            return *this;
        }
        FArguments& Padding(const FMargin& Value)
        {
            _Padding = Value;
            return *this;
        }
        FArguments& HAlign(EHorizontalAlignment Value)
        {
            _HAlign = Value;
            return *this;
        }
        FArguments& VAlign(EVerticalAlignment Value)
        {
            _VAlign = Value;
            return *this;
        }
        FArguments& operator[](std::shared_ptr<SWidget> Content)
        {
            _Content = std::move(Content);
            return *this;
        }
        // Held as a raw pointer and copied as such into the border, so the brush must outlive the
        // border's last paint.
        const FSlateBrush* _BorderImage = FCoreStyle::GetBrush("WhiteBrush");
        TAttribute<FLinearColor> _BorderBackgroundColor = FLinearColor::White;
        FMargin _Padding = FMargin(4.0f, 2.0f);
        EHorizontalAlignment _HAlign = HAlign_Fill;
        EVerticalAlignment _VAlign = VAlign_Fill;
        std::shared_ptr<SWidget> _Content;
    };

    void Construct(const FArguments& Args);
    // The padding and alignment from Construct stay in force for the new child.
    void SetContent(std::shared_ptr<SWidget> Content) { ChildSlot.Widget = std::move(Content); }
    void SetBorderBackgroundColor(TAttribute<FLinearColor> Color) { BackgroundColor = std::move(Color); }

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    const FSlateBrush* Brush = nullptr;
    TAttribute<FLinearColor> BackgroundColor;
};
