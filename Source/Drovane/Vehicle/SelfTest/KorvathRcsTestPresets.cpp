/*
 * Keeps both halves of a save-and-reload comparison of the RCS settings. One function writes a
 * fixed set of values over whatever settings it is given; the other picks an expectation by
 * scenario name and compares loaded settings against it. The two share no constants, so the
 * literals in both places have to change together.
 */
#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPresets.h"

#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

using KorvathSelfTestNames::IsScenario;

void ApplyKorvathRcsSavePreset(FKorvathRcsSettings& Settings)
{
    Settings.AirCapacityKg = 85.0;
    Settings.DryMassKg = 95.0;
    Settings.VerticalThrustN = 11000.0;
    Settings.HorizontalThrustN = 1600.0;
    Settings.CompressorPowerKw = 15.5;
    Settings.ValveSeconds = 0.04;
    Settings.FastRechargeSeconds = 2.5;
    Settings.AngularResponse = 4.5;
    Settings.InvertPitch = true;
    Settings.ModeButton = 1;
}

namespace
{
// What the save runs store, as a reload reads it back: the preset on the defaults with the kit installed and the
// automatic recharge off; fast recharge only in the fast variant.
bool MatchesSavedPreset(const FKorvathRcsSettings& S, bool bFast)
{
    // Doubles are compared exactly, so the stored text must read back to the same value: 0.04 has
    // to return as the double the preset assigned. Fields the preset leaves alone, such as
    // ExhaustVelocity at 500.0, are pinned too, so changing such a default also breaks this match.
    return S.Installed && S.AngularDamping && S.InvertPitch && S.PitchInertiaCompensation && !S.AutoRecharge &&
           S.FastRecharge == bFast && S.PitchAuthority == 1.0 && S.FastRechargeSeconds == 2.5 &&
           S.AirCapacityKg == 85.0 && S.DryMassKg == 95.0 && S.VerticalThrustN == 11000.0 &&
           S.HorizontalThrustN == 1600.0 && S.ExhaustVelocity == 500.0 && S.ValveSeconds == 0.04 &&
           S.MaximumFlowKgS == 100.0 && S.FullPressureBar == 300.0 && S.CutoffPressureBar == 20.0 &&
           S.RegulatorPressureBar == 40.0 && S.ReserveFraction == 0.25 && S.CompressorPowerKw == 15.5 &&
           S.CompressorEfficiency == 0.5 && S.EnergyCapacityKwh == 30.0 && S.AngularResponse == 4.5 &&
           S.ModeButton == 1;
}
} // namespace

FKorvathRcsReloadCheck CheckKorvathRcsReload(std::string_view Name, const FKorvathRcsSettings& S)
{
    // Both flags start false, so for a name outside the branches bMatches carries no verdict.
    FKorvathRcsReloadCheck Check;
    if (IsScenario(Name, "RcsFastLegacy"))
    {
        Check.bExpected = true;
        Check.bMatches = S.Installed && S.AutoRecharge && S.FastRecharge && S.InvertPitch &&
                         S.FastRechargeSeconds == 5.0 && S.AirCapacityKg == 120.0 && S.CompressorPowerKw == 23.0 &&
                         S.ModeButton == 2;
    }
    else if (IsScenario(Name, "RcsMixLegacySlow") || IsScenario(Name, "RcsMixLegacyFast"))
    {
        Check.bExpected = true;
        // Both variants share one expectation, and FastRecharge is left out of it.
        Check.bMatches = S.Installed && !S.AutoRecharge && S.AirCapacityKg == 100.0 && S.AngularResponse == 4.25 &&
                         S.ModeButton == 0;
    }
    else if (IsScenario(Name, "RcsReload") || IsScenario(Name, "RcsFastReload"))
    {
        Check.bExpected = true;
        Check.bMatches = MatchesSavedPreset(S, IsScenario(Name, "RcsFastReload"));
    }
    return Check;
}
