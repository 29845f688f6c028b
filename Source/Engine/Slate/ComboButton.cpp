/*
 * Wraps a button whose click toggles a menu held by the Slate application. No open flag is kept
 * here: IsOpen asks the application each time, so a menu dismissed elsewhere also counts as closed
 * for the next click.
 */
#include "Engine/Slate/ComboButton.h"

#include "Engine/Slate/SlateApplication.h"

void SComboButton::Construct(const FArguments& Args)
{
    OnGetMenuContent = Args._OnGetMenuContent;
    Button = SNew<SButton>(SButton::FArguments()
                               .ContentPadding(Args._ContentPadding)
                               .OnClicked(
                                   [this]
                                   {
                                       SetIsOpen(!IsOpen());
                                       return FReply::Handled();
                                   })[Args._ButtonContent]);
    ChildSlot.Widget = Button;
}

bool SComboButton::IsOpen() const
{
    return FSlateApplication::Get().IsMenuOpenFor(this);
}

void SComboButton::SetIsOpen(bool bOpen)
{
    FSlateApplication& Application = FSlateApplication::Get();
    if (!bOpen)
    {
        Application.DismissMenusOf(this);
        return;
    }
    // An open menu is left as it is, so its content is not built a second time.
    if (IsOpen() || !IsEnabled() || !OnGetMenuContent)
    {
        return;
    }
    // The menu hangs from the button's bottom left corner: for a height of 24 that is local (0,
    // 24), converted to absolute coordinates.
    const FGeometry& Geometry = GetCachedGeometry();
    Application.PushMenu(shared_from_this(), OnGetMenuContent(),
                         Geometry.LocalToAbsolute(FVector2D(0.0, Geometry.GetLocalSize().Y)));
}
