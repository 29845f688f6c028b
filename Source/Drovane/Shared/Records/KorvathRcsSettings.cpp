/*
 * Holds the thruster settings to their ranges and derives two tank figures from them: the air left
 * at cut-off and the pressure for a given mass of usable air. Both figures take pressure as
 * proportional to gas mass. They expect the sanitiser to have run first, since it is what keeps
 * the cut-off pressure below the full one.
 */
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathSettingNumber.h"

#include <algorithm>
#include <cmath>

void FKorvathRcsSettings::Sanitize()
{
    const FKorvathRcsSettings D;
    AirCapacityKg = SanitizeSettingNumber(AirCapacityKg, D.AirCapacityKg, 0.1, 300.0);
    DryMassKg = SanitizeSettingNumber(DryMassKg, D.DryMassKg, 20.0, 600.0);
    VerticalThrustN = SanitizeSettingNumber(VerticalThrustN, D.VerticalThrustN, 1000.0, 25000.0);
    HorizontalThrustN = SanitizeSettingNumber(HorizontalThrustN, D.HorizontalThrustN, 100.0, 6000.0);
    ExhaustVelocity = SanitizeSettingNumber(ExhaustVelocity, D.ExhaustVelocity, 200.0, 750.0);
    ValveSeconds = SanitizeSettingNumber(ValveSeconds, D.ValveSeconds, 0.005, 0.15);
    MaximumFlowKgS = SanitizeSettingNumber(MaximumFlowKgS, D.MaximumFlowKgS, 5.0, 250.0);
    FullPressureBar = SanitizeSettingNumber(FullPressureBar, D.FullPressureBar, 50.0, 400.0);
    // Needs the full pressure clamped just above. With a full pressure of 50 the cut-off is at
    // most 20, which leaves room for the regulator's lower bound of 21.
    CutoffPressureBar = SanitizeSettingNumber(CutoffPressureBar, D.CutoffPressureBar, 2.0, 0.4 * FullPressureBar);
    // The default 40 may lie below a raised cut-off, so a missing value starts from the lowest pressure allowed.
    const double RegulatorDefault = std::fmax(D.RegulatorPressureBar, CutoffPressureBar + 1.0);
    RegulatorPressureBar =
        SanitizeSettingNumber(RegulatorPressureBar, RegulatorDefault, CutoffPressureBar + 1.0, FullPressureBar);
    ReserveFraction = SanitizeSettingNumber(ReserveFraction, D.ReserveFraction, 0.0, 0.6);
    CompressorPowerKw = SanitizeSettingNumber(CompressorPowerKw, D.CompressorPowerKw, 0.0, 500.0);
    CompressorEfficiency = SanitizeSettingNumber(CompressorEfficiency, D.CompressorEfficiency, 0.1, 0.9);
    EnergyCapacityKwh = SanitizeSettingNumber(EnergyCapacityKwh, D.EnergyCapacityKwh, 0.01, 100.0);
    AngularResponse = SanitizeSettingNumber(AngularResponse, D.AngularResponse, 1.0, 15.0);
    ModeButton = ModeButton > 2 ? 2 : (ModeButton >= 0 ? ModeButton : 0);
    FastRechargeSeconds = SanitizeSettingNumber(FastRechargeSeconds, D.FastRechargeSeconds, 1.0, 5.0);
    PitchAuthority = SanitizeSettingNumber(PitchAuthority, D.PitchAuthority, 0.0, 2.0);
}

double FKorvathRcsSettings::GetResidualAirKg() const
{
    // The defaults give 20 x 100 / (300 - 20) = 7.14 kg. A cut-off of at most 0.4 of full keeps
    // the divisor positive.
    return CutoffPressureBar * AirCapacityKg / (FullPressureBar - CutoffPressureBar);
}

double FKorvathRcsSettings::GetPressureBar(double AirKg) const
{
    // With the defaults, 50 kg gives 20 + 280 x 0.5 = 160 bar. The floor of 1e-9 prevents a
    // division by zero. AirKg is not clamped, so more than the capacity reads above full pressure.
    return CutoffPressureBar + (FullPressureBar - CutoffPressureBar) * AirKg / std::max(AirCapacityKg, 1e-9);
}
