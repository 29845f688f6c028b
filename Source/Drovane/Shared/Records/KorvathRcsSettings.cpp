#include "Drovane/Shared/Records/KorvathRcsSettings.h"

#include <cmath>

namespace
{
// The upper bound is tested first, so it wins where both bounds would apply.
double Clamped(double Value, double Default, double Lower, double Upper)
{
    const double Finite = std::isfinite(Value) ? Value : Default;
    if (Finite > Upper)
    {
        return Upper;
    }
    return Finite >= Lower ? Finite : Lower;
}
} // namespace

void FKorvathRcsSettings::Sanitize()
{
    const FKorvathRcsSettings D;
    AirCapacityKg = Clamped(AirCapacityKg, D.AirCapacityKg, 0.1, 300.0);
    DryMassKg = Clamped(DryMassKg, D.DryMassKg, 20.0, 600.0);
    VerticalThrustN = Clamped(VerticalThrustN, D.VerticalThrustN, 1000.0, 25000.0);
    HorizontalThrustN = Clamped(HorizontalThrustN, D.HorizontalThrustN, 100.0, 6000.0);
    ExhaustVelocity = Clamped(ExhaustVelocity, D.ExhaustVelocity, 200.0, 750.0);
    ValveSeconds = Clamped(ValveSeconds, D.ValveSeconds, 0.005, 0.15);
    MaximumFlowKgS = Clamped(MaximumFlowKgS, D.MaximumFlowKgS, 5.0, 250.0);
    FullPressureBar = Clamped(FullPressureBar, D.FullPressureBar, 50.0, 400.0);
    CutoffPressureBar = Clamped(CutoffPressureBar, D.CutoffPressureBar, 2.0, 0.4 * FullPressureBar);
    // The default 40 may lie below a raised cut-off, so a missing value starts from the lowest pressure allowed.
    const double RegulatorDefault = std::fmax(D.RegulatorPressureBar, CutoffPressureBar + 1.0);
    RegulatorPressureBar = Clamped(RegulatorPressureBar, RegulatorDefault, CutoffPressureBar + 1.0, FullPressureBar);
    ReserveFraction = Clamped(ReserveFraction, D.ReserveFraction, 0.0, 0.6);
    CompressorPowerKw = Clamped(CompressorPowerKw, D.CompressorPowerKw, 0.0, 500.0);
    CompressorEfficiency = Clamped(CompressorEfficiency, D.CompressorEfficiency, 0.1, 0.9);
    EnergyCapacityKwh = Clamped(EnergyCapacityKwh, D.EnergyCapacityKwh, 0.01, 100.0);
    AngularResponse = Clamped(AngularResponse, D.AngularResponse, 1.0, 15.0);
    ModeButton = ModeButton > 2 ? 2 : (ModeButton >= 0 ? ModeButton : 0);
    FastRechargeSeconds = Clamped(FastRechargeSeconds, D.FastRechargeSeconds, 1.0, 5.0);
    PitchAuthority = Clamped(PitchAuthority, D.PitchAuthority, 0.0, 2.0);
}

double FKorvathRcsSettings::GetResidualAirKg() const
{
    return CutoffPressureBar * AirCapacityKg / (FullPressureBar - CutoffPressureBar);
}
