// The settings panel over the driving view. Its vehicle, thruster, weather and graphics sections are not built yet:
// the panel takes keyboard focus while the menu is open and closes it again with Tab, Escape or the pad's menu button.
#pragma once

#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Slate/CompoundWidget.h"

class AKorvathVehicle;

class SKorvathPanel : public SCompoundWidget
{
    DROVANE_WIDGET(SKorvathPanel)

public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        TWeakObjectPtr<AKorvathVehicle> _Owner;
        FArguments& Owner(AKorvathVehicle* Value)
        {
            _Owner = Value;
            return *this;
        }
    };

    void Construct(const FArguments& Args);

    bool SupportsKeyboardFocus() const override { return true; }
    FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;

    // The viewport Z-order the vehicle adds the panel at.
    static constexpr std::int32_t ViewportZOrder = 30;

private:
    TWeakObjectPtr<AKorvathVehicle> Owner;
};
