#include "Drovane/Rcs/KorvathRcsSystem.h"

#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include <algorithm>
#include <cmath>

namespace
{
double ClampSetting(double Value, double Default, double Min, double Max)
{
    return std::isfinite(Value) ? std::clamp(Value, Min, Max) : Default;
}
} // namespace

FKorvathRcsSettings SanitizeRcsSettings(const FKorvathRcsSettings& Settings)
{
    const FKorvathRcsSettings Defaults;
    FKorvathRcsSettings Out = Settings;
    Out.AirCapacityKg = ClampSetting(Settings.AirCapacityKg, Defaults.AirCapacityKg, 1.0, 300.0);
    Out.DryMassKg = ClampSetting(Settings.DryMassKg, Defaults.DryMassKg, 0.0, 700.0);
    Out.EnergyCapacityKwh = ClampSetting(Settings.EnergyCapacityKwh, Defaults.EnergyCapacityKwh, 0.0, 200.0);
    Out.CutoffPressureBar = ClampSetting(Settings.CutoffPressureBar, Defaults.CutoffPressureBar, 1.0, 100.0);
    // The tank model divides by the usable pressure span, so full pressure stays above the cut-off.
    Out.FullPressureBar =
        ClampSetting(Settings.FullPressureBar, Defaults.FullPressureBar, Out.CutoffPressureBar + 1.0, 700.0);
    Out.VerticalThrustN = ClampSetting(Settings.VerticalThrustN, Defaults.VerticalThrustN, 0.0, 50000.0);
    Out.HorizontalThrustN = ClampSetting(Settings.HorizontalThrustN, Defaults.HorizontalThrustN, 0.0, 20000.0);
    return Out;
}

void FKorvathRcsSystem::Reset()
{
    Settings = SanitizeRcsSettings(Settings);
    State = FKorvathRcsState();
    State.AirKg = Settings.AirCapacityKg;
    State.EnergyKwh = Settings.EnergyCapacityKwh;
    State.PressureBar = Settings.FullPressureBar;
}

void FKorvathRcsSystem::WriteMassToConfiguration(FKorvathVehicleModel& Model) const
{
    if (!Settings.Installed)
    {
        Model.Configuration.RcsEquipmentMass = 0.0;
        Model.Configuration.RcsAirMass = 0.0;
        return;
    }
    const double Span = Settings.FullPressureBar - Settings.CutoffPressureBar;
    const double TrappedAir = Span > 0.0 ? Settings.CutoffPressureBar * Settings.AirCapacityKg / Span : 0.0;
    Model.Configuration.RcsEquipmentMass = Settings.DryMassKg + TrappedAir;
    Model.Configuration.RcsAirMass = State.AirKg;
}
