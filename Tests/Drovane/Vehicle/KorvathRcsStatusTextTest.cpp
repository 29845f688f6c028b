/*
 * Compares the status panel's English text as a whole for an installed and an uninstalled kit. The
 * cases start from the same full tank and change only the inputs they are about, so the rest of
 * the text shows the defaults. The time left for a fast recharge appears in that text and is also
 * tested through its own function.
 */
#include "Drovane/Vehicle/KorvathRcsStatusText.h"

#include "Drovane/Shared/KorvathLocalization.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// An installed kit with a full tank, as a fresh start leaves it.
FKorvathRcsStatusInputs FullTank()
{
    FKorvathRcsStatusInputs Inputs;
    Inputs.Settings.Installed = true;
    // This equals the default capacity, which the text prints as the second number in \"100.0 /
    // 100.0 kg\".
    Inputs.State.AirKg = 100.0;
    Inputs.State.EnergyKwh = 30.0;
    Inputs.State.PressureBar = 300.0;
    // The builder puts this text unchanged on the last line; an uninstalled kit shows only its
    // single message.
    Inputs.AutoRollLine = "Y: 11-phase automatic roll | R: recover";
    return Inputs;
}
} // namespace

TEST(KorvathRcsStatusText, LinesShowTheModeTheTankTheBalanceTheSupplyAndThePitchSplit)
{
    ASSERT_FALSE(IsSpanishLanguage()) << "the expected texts are the English ones";
    struct FCase
    {
        const char* Name;
        std::function<void(FKorvathRcsStatusInputs&)> Change;
        std::string Expected;
    };
    const FCase Cases[] = {
        {"not installed", [](FKorvathRcsStatusInputs& I) { I.Settings.Installed = false; },
         "Kit uninstalled. Install it with the vehicle stopped."},
        {"driving with a balance of 45.2 per cent", [](FKorvathRcsStatusInputs& I) { I.State.HoverCollective = 0.452; },
         "DRIVING | Air 100.0 / 100.0 kg | 300 bar\nEnergy 30.00 kWh | AVAILABLE | Balance 45.2%\n"
         "TEST · empty to full 5.0 s · no battery use\nPitch 100% · inertia compensation\n"
         "Y: 11-phase automatic roll | R: recover"},
        {"paused, refilling fast, no hover margin",
         [](FKorvathRcsStatusInputs& I)
         {
             // The pause wins over the armed flag set next to it, so the mode reads FLIGHT PAUSED.
             I.bSimulationPaused = true;
             I.bFlightArmed = true;
             // 40 of 100 kg are missing and a full fill takes 5.0 s, so 0.4 * 5.0 gives the 2.0 s
             // left in the text.
             I.State.AirKg = 60.0;
             I.State.PressureBar = 188.0;
             I.State.bCharging = true;
             // A balance above 1 needs more than full thrust, so the text says there is no margin;
             // exactly 1.0 still prints as 100.0%.
             I.State.HoverCollective = 1.3;
         },
         "FLIGHT PAUSED | Air 60.0 / 100.0 kg | 188 bar\nEnergy 30.00 kWh | RECHARGING · 2.0 s left | Balance no "
         "margin\nTEST · empty to full 5.0 s · no battery use\nPitch 100% · inertia compensation\n"
         "Y: 11-phase automatic roll | R: recover"},
        {"armed, compressor refill, direct split limited",
         [](FKorvathRcsStatusInputs& I)
         {
             // Arming in the kit's own state is enough for FLIGHT ENABLED; the last case gets the
             // same words from bFlightArmed alone.
             I.State.bArmed = true;
             I.State.bCharging = true;
             I.State.EnergyKwh = 12.3456;
             I.State.bPitchLimited = true;
             // Without the fast supply the line says only RECHARGING, with no time left.
             I.Settings.FastRecharge = false;
             I.Settings.PitchInertiaCompensation = false;
             I.Settings.PitchAuthority = 0.5;
         },
         "FLIGHT ENABLED | Air 100.0 / 100.0 kg | 300 bar\nEnergy 12.35 kWh | RECHARGING | Balance 0.0%\n"
         "COMPRESSOR · finite auxiliary energy\nPitch 50% · direct allocation · limited to preserve roll\n"
         "Y: 11-phase automatic roll | R: recover"},
        {"flying on the landing reserve",
         [](FKorvathRcsStatusInputs& I)
         {
             I.bFlightArmed = true;
             I.State.AirKg = 20.0;
             I.State.bReserve = true;
             I.State.HoverCollective = 1.0;
         },
         "FLIGHT ENABLED | Air 20.0 / 100.0 kg | 300 bar\nEnergy 30.00 kWh | LANDING RESERVE | Balance 100.0%\n"
         "TEST · empty to full 5.0 s · no battery use\nPitch 100% · inertia compensation\n"
         "Y: 11-phase automatic roll | R: recover"},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathRcsStatusInputs Inputs = FullTank();
        Case.Change(Inputs);
        EXPECT_EQ(BuildKorvathRcsStatusText(Inputs), Case.Expected) << Case.Name;
    }
}

TEST(KorvathRcsStatusText, FastRechargeTimeLeftCountsOnlyWithTheVirtualSupply)
{
    FKorvathRcsSettings Settings;
    FKorvathRcsState State;
    State.AirKg = 25.0;
    Settings.FastRechargeSeconds = 4.0;
    // 75 of 100 kg are missing, so 0.75 of the 4 s fill remains.
    EXPECT_DOUBLE_EQ(GetRcsFastRechargeRemainingSeconds(Settings, State), 3.0);
    Settings.FastRecharge = false;
    EXPECT_EQ(GetRcsFastRechargeRemainingSeconds(Settings, State), 0.0);
}
