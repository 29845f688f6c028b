/*
 * Turns a scenario name and the model time into thruster flight input, without keeping any state
 * between calls. GetKorvathRcsPilot picks the way a name is flown; the standard and automatic-roll
 * timelines then build the input for one moment. Both take the collective as HoverTrigger, the
 * kind of value GetKorvathRcsHoverTrigger computes from height and climb speed. Toggles are
 * derived from the latch passed in, so a request repeats until the latch changes and then stops.
 */
#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPilot.h"

#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

#include <algorithm>
#include <cmath>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
constexpr double Gravity = 9.81; // m/s2

// RcsFastFlight is the exception in its family: it is not grounded and gets the standard timeline.
bool IsGroundedName(std::string_view Name)
{
    if (IsFamily(Name, "RcsRecharge") || IsFamily(Name, "RcsNozzles") ||
        (IsFamily(Name, "RcsFast") && !IsScenario(Name, "RcsFastFlight")))
    {
        return true;
    }
    for (const std::string_view Scenario :
         {"RcsSave", "RcsReload", "RcsDisabled", "RcsSide", "RcsRoof", "RcsSmall", "RcsLarge", "RcsAuthoritySave",
          "RcsAuthorityReload", "RcsAuthorityLegacy", "RcsAuthorityInvalid", "RcsAuthorityRanges"})
    {
        if (IsScenario(Name, Scenario))
        {
            return true;
        }
    }
    return false;
}

// The mixing scenarios' two full-stick bursts; W is +1 in the first, -1 in the second.
void ApplyMixBurst(std::string_view Name, double W, FKorvathRcsFlightInput& Input)
{
    Input.Trigger = 1.0;
    if (IsScenario(Name, "RcsMixRollLeft"))
    {
        Input.Roll = -W;
    }
    else if (IsScenario(Name, "RcsMixPitchForward"))
    {
        Input.Pitch = W;
    }
    else if (IsScenario(Name, "RcsMixPitchBack"))
    {
        Input.Pitch = -W;
    }
    else if (IsScenario(Name, "RcsMixDiagonal"))
    {
        Input.Roll = W;
        Input.Pitch = W;
    }
    else
    {
        Input.Roll = W;
    }
}

// The authority scenarios' two bursts; W is -1 in the first, +1 in the second.
void ApplyAuthorityBurst(std::string_view Name, double W, FKorvathRcsFlightInput& Input)
{
    Input.Trigger = HasWord(Name, "LowForward") || HasWord(Name, "LowBack") ? 0.25 : 1.0;
    Input.Pitch = HasWord(Name, "Back") ? W : -W;
    if (HasWord(Name, "RollRight") || HasWord(Name, "RollLeft"))
    {
        Input.Pitch = 0.0;
        Input.Roll = HasWord(Name, "RollLeft") ? W : -W;
    }
    if (HasWord(Name, "Diagonal"))
    {
        Input.Roll = -W * (HasWord(Name, "Full") ? 1.0 : 0.35);
    }
}
} // namespace

// Single scenarios are tested before the wider families that would otherwise claim them, so the
// order of these checks matters: RcsFastArmed has to come before IsGroundedName.
EKorvathRcsPilot GetKorvathRcsPilot(std::string_view Name)
{
    if (IsScenario(Name, "RcsAutoRollNative") || IsScenario(Name, "RcsAutoRollCoastNative"))
    {
        return EKorvathRcsPilot::Native;
    }
    if (IsFamily(Name, "RcsAutoRoll"))
    {
        return EKorvathRcsPilot::AutoRoll;
    }
    if (IsFamily(Name, "RcsRoll360"))
    {
        return EKorvathRcsPilot::Roll360;
    }
    if (IsScenario(Name, "RcsFastArmed"))
    {
        return EKorvathRcsPilot::ArmedOnly;
    }
    return IsGroundedName(Name) ? EKorvathRcsPilot::Grounded : EKorvathRcsPilot::Standard;
}

double GetKorvathRcsHoverTrigger(const FKorvathRcsHoverView& View)
{
    // The target drops by 0.55 m when the climb ends, so the same law then brings the vehicle back
    // down.
    const double Climb = View.T >= View.ClimbEndSeconds ? 0.0 : 0.55;
    // Spring and damper on height. The lower bound of -Gravity means no thrust, and the upper
    // bound limits the climb: 0.55 m short at rest asks for 13.2 m/s2 and gets 8.
    const double Acceleration =
        std::clamp((Climb + View.InitialHeight - View.Z) * 24.0 - View.VerticalSpeed * 8.0, -Gravity, 8.0);
    const double Thrust = std::max(View.UpZ, 0.5) * View.VerticalThrustN;
    // Written as a negated comparison so that NaN also returns zero.
    if (!(Thrust > 0.0))
    {
        return 0.0;
    }
    // A quarter of the total weight and acceleration force falls on each nozzle. Holding 2000 kg
    // in all with 12000 N per upright nozzle gives 9.81 * 2000 * 0.25 / 12000, about 0.41.
    const double Trigger = (Acceleration + Gravity) * (4.0 * View.UnsprungMass + View.MassKg) * 0.25 / Thrust;
    return std::isfinite(Trigger) ? std::clamp(Trigger, 0.0, 1.0) : 0.0;
}

FKorvathRcsFlightInput GetKorvathRcsStandardInput(std::string_view Name, double T, bool bLatchFlying,
                                                  double HoverTrigger)
{
    FKorvathRcsFlightInput Input;
    if (T < 5.5)
    {
        return Input;
    }
    if (T < 9.5)
    {
        Input.ToggleRequested = !bLatchFlying;
    }
    else
    {
        Input.ToggleRequested = bLatchFlying;
    }
    // From 8.15 s to 9.5 s the flight stays on with the collective at zero, so the vehicle comes
    // down before the closing toggle.
    if (T < 6.0 || T >= 8.15 || !bLatchFlying || Input.ToggleRequested)
    {
        return Input;
    }
    Input.Trigger = IsScenario(Name, "RcsEmpty") ? 1.0 : HoverTrigger;
    if (T >= 6.15 && T < 6.48)
    {
        if (IsScenario(Name, "RcsRoll"))
        {
            Input.Roll = 0.12;
        }
        else if (IsScenario(Name, "RcsPitch"))
        {
            Input.Pitch = 0.1;
        }
        Input.Left = IsScenario(Name, "RcsLeft");
        Input.Right = IsScenario(Name, "RcsRight");
    }
    // Opposite stick after the first push, to work against the rotation it started; the Left and
    // Right inputs have no such counterpart.
    if (T >= 6.72 && T < 7.02)
    {
        if (IsScenario(Name, "RcsRoll"))
        {
            Input.Roll = -0.12;
        }
        else if (IsScenario(Name, "RcsPitch"))
        {
            Input.Pitch = -0.1;
        }
    }
    const bool bFirstBurst = T >= 6.12 && T < 6.2;
    const bool bSecondBurst = T >= 6.36 && T < 6.44;
    // Each burst lasts 0.08 s and replaces the hover collective set above. The helpers use
    // opposite signs for W, so a right roll comes first in both families.
    if (bFirstBurst || bSecondBurst)
    {
        if (IsFamily(Name, "RcsMix"))
        {
            ApplyMixBurst(Name, bFirstBurst ? 1.0 : -1.0, Input);
        }
        else if (IsFamily(Name, "RcsAuthority"))
        {
            ApplyAuthorityBurst(Name, bFirstBurst ? -1.0 : 1.0, Input);
        }
    }
    return Input;
}

bool IsKorvathAutoRollCoastName(std::string_view Name)
{
    return IsFamily(Name, "RcsAutoRollCoast") || IsFamily(Name, "RcsAutoRollTerrainCoast");
}

FKorvathAutoRollTimes GetKorvathAutoRollTimes(std::string_view Name, double CoastReleaseSeconds)
{
    FKorvathAutoRollTimes Times;
    if (!IsKorvathAutoRollCoastName(Name))
    {
        return Times;
    }
    // Before the release every moment lies this far ahead.
    const double R = CoastReleaseSeconds >= 0.0 ? CoastReleaseSeconds : 1e9;
    // These offsets keep the spacing of the default times, moved so that R = 4.9 would reproduce
    // them; a change to one set needs the same change in the other. A release at 12 s arms at 12.6
    // s and lands at 16.6 s.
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

FKorvathRcsFlightInput GetKorvathAutoRollInput(std::string_view Name, const FKorvathAutoRollTimes& Times, double T,
                                               bool bLatchFlying, double HoverTrigger)
{
    FKorvathRcsFlightInput Input;
    const bool bManual = IsScenario(Name, "RcsAutoRollCoastManual");
    // The manual variant stops arming at its landing time; otherwise this branch would switch the
    // flight on again once the landing toggle had cleared the latch.
    if (T >= Times.Arm && (!bManual || T < Times.Landing))
    {
        Input.ToggleRequested = !bLatchFlying;
    }
    if (bManual && T >= Times.Landing)
    {
        Input.ToggleRequested = bLatchFlying;
    }
    // No thrust is asked for while a toggle is still pending.
    if (bManual && T >= Times.HoverStart && T < Times.HoverEnd && !Input.ToggleRequested)
    {
        Input.Trigger = HoverTrigger;
    }
    if (IsScenario(Name, "RcsAutoRollTerrainAirborne") && T >= Times.BurstStart && T < Times.BurstEnd)
    {
        Input.Trigger = 1.0;
    }
    return Input;
}
