// A clickable box around content: a press and release of the left mouse button over it, or Enter, SpaceBar or
// the gamepad's bottom face button while it has focus, calls OnClicked.
#pragma once

#include "Engine/Slate/CompoundWidget.h"
#include "Engine/Slate/CoreStyle.h"

#include <functional>
#include <string>

class SButton : public SCompoundWidget
{
    DROVANE_WIDGET(SButton)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& OnClicked(std::function<FReply()> Value)
        {
            _OnClicked = std::move(Value);
            return *this;
        }
        // A text block with this text as the content (when no content is given).
        FArguments& Text(TAttribute<std::string> Value)
        {
            _Text = std::move(Value);
            return *this;
        }
        FArguments& ContentPadding(const FMargin& Value)
        {
            _ContentPadding = Value;
            return *this;
        }
        FArguments& ButtonColorAndOpacity(TAttribute<FLinearColor> Value)
        {
            _ButtonColorAndOpacity = std::move(Value);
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
        std::function<FReply()> _OnClicked;
        TAttribute<std::string> _Text;
        FMargin _ContentPadding = FMargin(4.0f, 2.0f);
        TAttribute<FLinearColor> _ButtonColorAndOpacity = FLinearColor::White;
        EHorizontalAlignment _HAlign = HAlign_Fill;
        EVerticalAlignment _VAlign = VAlign_Fill;
        std::shared_ptr<SWidget> _Content;
    };

    void Construct(const FArguments& Args);
    void SetOnClicked(std::function<FReply()> Handler) { OnClicked = std::move(Handler); }
    void SetContent(std::shared_ptr<SWidget> Content) { ChildSlot.Widget = std::move(Content); }
    bool IsPressed() const { return bPressed; }
    // Runs the click as a completed press would; the handler's reply, Unhandled without a handler.
    FReply Click();

    bool SupportsKeyboardFocus() const override { return true; }
    FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    void OnMouseCaptureLost() override { bPressed = false; }

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    std::function<FReply()> OnClicked;
    TAttribute<FLinearColor> ButtonColor;
    bool bPressed = false;
};
