// A button that opens a menu below itself: the menu's content is built by OnGetMenuContent each time it opens and
// stays on the viewport's menu layer until it is dismissed (a second click, a press outside, or dismiss-all).
#pragma once

#include "Engine/Slate/Button.h"

#include <functional>

class SComboButton : public SCompoundWidget
{
    DROVANE_WIDGET(SComboButton)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& ButtonContent(std::shared_ptr<SWidget> Value)
        {
            _ButtonContent = std::move(Value);
            return *this;
        }
        FArguments& OnGetMenuContent(std::function<std::shared_ptr<SWidget>()> Value)
        {
            _OnGetMenuContent = std::move(Value);
            return *this;
        }
        FArguments& ContentPadding(const FMargin& Value)
        {
            _ContentPadding = Value;
            return *this;
        }
        std::shared_ptr<SWidget> _ButtonContent;
        std::function<std::shared_ptr<SWidget>()> _OnGetMenuContent;
        FMargin _ContentPadding = FMargin(4.0f, 2.0f);
    };

    void Construct(const FArguments& Args);
    bool IsOpen() const;
    // Opens (building the menu anew) or dismisses this button's menu; opening a disabled button does nothing.
    void SetIsOpen(bool bOpen);
    const std::shared_ptr<SButton>& GetButton() const { return Button; }

    bool SupportsKeyboardFocus() const override { return false; }

private:
    std::function<std::shared_ptr<SWidget>()> OnGetMenuContent;
    std::shared_ptr<SButton> Button;
};
