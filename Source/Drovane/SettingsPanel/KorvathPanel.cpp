#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/Vehicle/KorvathVehicle.h"

void SKorvathPanel::Construct(const FArguments& Args)
{
    Owner = Args._Owner;
}

FReply SKorvathPanel::OnKeyDown(const FGeometry&, const FKeyEvent& KeyEvent)
{
    const FKey& Key = KeyEvent.GetKey();
    AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr || KeyEvent.IsRepeat() ||
        !(Key == FKey("Tab") || Key == FKey("Escape") || Key == FKey("Gamepad_Special_Right")))
    {
        return FReply::Unhandled();
    }
    Vehicle->ToggleSettingsMenu();
    return FReply::Handled();
}
