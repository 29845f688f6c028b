/*
 * Turns a test's name into settings, a coasting speed and the driver's input for each step of the
 * approach. The name is the sole selector, so a scenario's behaviour is the sum of the branches
 * its name matches. The approach keeps its one piece of state in the caller's ReleaseSeconds,
 * which must start negative and be handed back at each step.
 */
#include "Drovane/Vehicle/KorvathAutoRollTestScenario.h"

#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

#include <algorithm>
#include <cmath>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

bool IsAutoRollTest(std::string_view Name)
{
    return IsFamily(Name, "RcsAutoRoll");
}

bool IsAutoRollRefusalTest(std::string_view Name)
{
    return IsScenario(Name, "RcsAutoRollLowAir") || IsScenario(Name, "RcsAutoRollLowCapacity") ||
           IsScenario(Name, "RcsAutoRollWeak");
}

bool IsAutoRollCancelTest(std::string_view Name)
{
    return IsScenario(Name, "RcsAutoRollCancel") || IsScenario(Name, "RcsAutoRollCoastCancel");
}

void ApplyAutoRollScenario(std::string_view Name, FKorvathRcsSettings& Settings)
{
    if (!IsAutoRollTest(Name))
    {
        return;
    }
    // The reset has to come before the changes below, which would otherwise be wiped. It also
    // discards whatever the caller had in Settings, so that a run does not depend on a player's
    // saved kit.
    if (!IsScenario(Name, "RcsAutoRollPersonal") && !IsScenario(Name, "RcsAutoRollCoastPersonal"))
    {
        Settings = FKorvathRcsSettings();
        Settings.Installed = true;
        Settings.AirCapacityKg = 250.0;
    }
    if (IsScenario(Name, "RcsAutoRollMinimum"))
    {
        Settings.AirCapacityKg = 200.0;
    }
    if (IsScenario(Name, "RcsAutoRollExtended") || IsScenario(Name, "RcsAutoRollLoaded") ||
        IsScenario(Name, "RcsAutoRollCoastLoaded"))
    {
        Settings.AirCapacityKg = 300.0;
    }
    if (IsScenario(Name, "RcsAutoRollLowCapacity"))
    {
        Settings.AirCapacityKg = 100.0;
    }
    if (IsScenario(Name, "RcsAutoRollLowAir") || IsScenario(Name, "RcsAutoRollCoastManual"))
    {
        Settings.AutoRecharge = false;
    }
    if (IsScenario(Name, "RcsAutoRollWeak"))
    {
        Settings.VerticalThrustN = 3000.0;
    }
}

double GetAutoRollCoastTargetSpeed(std::string_view Name, std::optional<double> Override)
{
    // The first matching branch wins, and a name that matches none keeps 15 m/s.
    double Speed = 15.0;
    // The rock runs are terrain runs too, but take the full speed.
    if (HasWord(Name, "Rocks"))
    {
        Speed = 15.0;
    }
    else if (IsFamily(Name, "RcsAutoRollTerrain"))
    {
        Speed = 10.0;
    }
    else if (IsScenario(Name, "RcsAutoRollCoastSlow"))
    {
        Speed = 5.0;
    }
    else if (IsScenario(Name, "RcsAutoRollCoastFast"))
    {
        Speed = 25.0;
    }
    else if (IsScenario(Name, "RcsAutoRollCoastReverse"))
    {
        Speed = -8.0;
    }
    // A finite override replaces the named speed but is still clamped: 40 becomes 30 and -20
    // becomes -12. NaN and infinity are ignored.
    if (Override && std::isfinite(*Override))
    {
        Speed = *Override;
    }
    return std::max(std::min(Speed, 30.0), -12.0);
}

FKorvathDriverInput GetAutoRollCoastControls(double SimulatedSeconds, double ForwardSpeedMps, double TargetSpeedMps,
                                             double& ReleaseSeconds)
{
    FKorvathDriverInput Neutral;
    Neutral.SteeringRatio = 13.2;
    // A non-negative release time latches the hands-off state, so a car that slows down again is
    // not driven a second time. The first 2 s are left without throttle too.
    if (SimulatedSeconds < 2.0 || ReleaseSeconds >= 0.0)
    {
        return Neutral;
    }
    // Reversing runs backwards along the body's x axis: the speed reached is the magnitude either way.
    if (std::abs(ForwardSpeedMps) >= std::abs(TargetSpeedMps))
    {
        // With a target of -8 m/s, a speed of -8.1 releases here, since 8.1 >= 8.
        ReleaseSeconds = SimulatedSeconds;
        return Neutral;
    }
    FKorvathDriverInput Drive = Neutral;
    Drive.Throttle = 0.85;
    return Drive;
}
