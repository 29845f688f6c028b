/*
 * Scripts the pilot as functions of simulated time, with the caller holding the state between
 * steps. The timeline is worked out first, then each step's flight input and manoeuvre request are
 * decided against it.
 */
#include "Drovane/Vehicle/KorvathAutoRollTestPilot.h"

#include "Drovane/Vehicle/KorvathAutoRollTestScenario.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

using KorvathSelfTestNames::IsScenario;

namespace
{
// s: the coasting timeline's moments lie this far off until the approach lets go.
constexpr double NotYet = 1e9;

bool IsManual(std::string_view Name)
{
    return IsScenario(Name, "RcsAutoRollCoastManual");
}
} // namespace

FKorvathAutoRollPilotTimes GetAutoRollPilotTimes(std::string_view Name, double ReleaseSeconds)
{
    FKorvathAutoRollPilotTimes Times;
    if (!IsAutoRollCoastTest(Name))
    {
        return Times;
    }
    // Before the release every moment lies near 1e9 s, so none of the time comparisons below can
    // come true.
    const double R = ReleaseSeconds >= 0.0 ? ReleaseSeconds : NotYet;
    // The offsets are the fixed times less 4.9 s. A release at 3.0 s arms at 3.6 s and cancels at
    // 4.25 s.
    Times.Arm = R + 0.6;
    Times.HoverStart = R + 1.1;
    Times.Cancel = R + 1.25;
    Times.HoverEnd = R + 3.25;
    Times.ClimbEnd = R + 1.75;
    Times.BurstStart = R + 0.65;
    Times.BurstEnd = R + 1.45;
    Times.Landing = R + 4.6;
    return Times;
}

FKorvathRcsFlightInput GetAutoRollPilotInput(std::string_view Name, const FKorvathAutoRollPilotTimes& Times, double T,
                                             bool bLatchFlying, double HoverTrigger, FKorvathAutoRollPilotState& State)
{
    FKorvathRcsFlightInput Input;
    const bool bManual = IsManual(Name);
    // The toggle is repeated each step until the latch is on. The manual flight stops asking at
    // Landing, or it would arm again right after being toggled off.
    if (T >= Times.Arm && !bLatchFlying && (!bManual || T < Times.Landing))
    {
        Input.ToggleRequested = true;
        State.ArmSeconds = T;
    }
    else if (bManual && T >= Times.Landing && bLatchFlying)
    {
        Input.ToggleRequested = true;
    }
    if (bManual && !Input.ToggleRequested && T >= Times.HoverStart && T < Times.HoverEnd)
    {
        Input.Trigger = HoverTrigger;
    }
    if (IsScenario(Name, "RcsAutoRollTerrainAirborne") && T >= Times.BurstStart && T < Times.BurstEnd)
    {
        Input.Trigger = 1.0;
    }
    return Input;
}

bool ShouldRequestAutoRoll(std::string_view Name, const FKorvathAutoRollPilotTimes& Times, double T,
                           bool bCommandFlying, FKorvathAutoRollPilotState& State)
{
    if (IsManual(Name))
    {
        return false;
    }
    const double Delay = IsScenario(Name, "RcsAutoRollTerrainAirborne") ? 0.9 : 0.5;
    if (!State.bStartDue && T >= Times.Arm + Delay)
    {
        // Marked due even when the command is not flying, so a missed start is not retried and no
        // cancel follows it.
        State.bStartDue = true;
        State.bStartRequested = bCommandFlying;
        return bCommandFlying;
    }
    // Without a manoeuvre to cancel a second request would start one.
    if (IsAutoRollCancelTest(Name) && State.bStartRequested && !State.bCancelRequested && T >= Times.Cancel)
    {
        State.bCancelRequested = true;
        return true;
    }
    return false;
}
