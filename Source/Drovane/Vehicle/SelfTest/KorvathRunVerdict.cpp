/*
 * Turns the measurements of a finished run into a list of failure sentences. A small checker
 * object appends to one shared list, and the judge feeds it checks in three layers: those for
 * every run, those chosen by profile name or run switch, and those for the environment. The blocks
 * are independent rather than exclusive, so one run can gather failures from several of them, in
 * the order of the code. Nothing stops at the first failure.
 */
#include "Drovane/Vehicle/SelfTest/KorvathRunVerdict.h"

#include "Drovane/Shared/KorvathTextMatch.h"

#include <cmath>
#include <cstdio>

namespace
{
std::string Figure(double Value)
{
    // The longest results, such as -1.235e+308, take 11 characters, so 32 leaves ample room.
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%.4g", Value);
    return Text;
}

// Each check is written so that a value that is not a number makes it fail: !(a < b) rather than a >= b.
class FChecks
{
public:
    // Only a reference is kept, so the list must outlive the checker. Sentences pushed straight
    // into the list by the judge therefore stay in order with the checker's own.
    explicit FChecks(std::vector<std::string>& InFailures) : Failures(InFailures) {}

    void Below(double Value, double Limit, const char* What)
    {
        // The limit itself fails, here and in Above; AtLeast is the check that accepts it.
        if (!(Value < Limit))
        {
            Failures.push_back(std::string(What) + " " + Figure(Value) + " is not below " + Figure(Limit));
        }
    }
    void Above(double Value, double Limit, const char* What)
    {
        if (!(Value > Limit))
        {
            Failures.push_back(std::string(What) + " " + Figure(Value) + " is not above " + Figure(Limit));
        }
    }
    void AtLeast(double Value, double Limit, const char* What)
    {
        if (!(Value >= Limit))
        {
            Failures.push_back(std::string(What) + " " + Figure(Value) + " is below " + Figure(Limit));
        }
    }
    void Zero(double Value, const char* What)
    {
        // Exact comparison suits the counts passed here, since a nonzero integer does not become 0
        // when converted to double.
        if (!(Value == 0.0))
        {
            Failures.push_back(std::string(What) + " " + Figure(Value) + " is not 0");
        }
    }
    // What is the whole failure sentence here, whereas the other checks take a noun phrase and add
    // the figures to it.
    void True(bool bValue, const char* What)
    {
        if (!bValue)
        {
            Failures.push_back(What);
        }
    }
    // m, or a failure when the projection found no segment.
    double Known(const std::optional<double>& Value, const char* What)
    {
        if (!Value)
        {
            Failures.push_back(std::string(What) + ": no centreline segment was found");
            // The NaN makes the enclosing Below or Above fail as well, so one missing distance
            // gives two sentences: this one and one with the limit.
            return std::nan("");
        }
        return *Value;
    }

private:
    std::vector<std::string>& Failures;
};

double SupportRatioError(const FKorvathRunMeasures& Run)
{
    // Relative error in either direction: 10200 N of support on 10000 N of weight gives 0.02, and
    // so does 9800 N. A zero weight yields infinity or NaN, and both fail the Below that follows.
    return std::abs(Run.SupportN / Run.WeightN - 1.0);
}
} // namespace

std::vector<std::string> JudgeKorvathRun(const FKorvathRunMeasures& Run)
{
    using KorvathText::EqualsIgnoreCase;
    using KorvathText::StartsWithIgnoreCase;
    std::vector<std::string> Failures;
    FChecks Check(Failures);
    const std::string_view Name = Run.Profile;
    // The sign is dropped so that rolling backwards at -0.6 m/s does not pass as being below 0.5.
    const double Speed = std::abs(Run.FinalSpeed);
    // Height is left out, so climbing or dropping does not count as distance travelled.
    const double PlanFromStart = std::hypot(Run.Location[0] - Run.Start[0], Run.Location[1] - Run.Start[1]);

    Check.Zero(static_cast<double>(Run.NumericalFaults), "the numerical-fault count");
    Check.True(std::isfinite(Run.FinalSpeed), "the final speed is not a number");
    Check.Above(Run.Location[2], 30.0, "the chassis height (cm)");

    if (EqualsIgnoreCase(Name, "Static"))
    {
        Check.Below(Speed, 0.15, "the final speed (m/s)");
        Check.Below(SupportRatioError(Run), 0.025, "the support's difference from the weight");
    }
    if (EqualsIgnoreCase(Name, "Drive"))
    {
        Check.Above(Run.PeakSpeed, 5.0, "the peak speed (m/s)");
        Check.Below(Speed, 0.5, "the final speed (m/s)");
    }
    if (EqualsIgnoreCase(Name, "Reverse"))
    {
        // Progress is judged on world X alone: from a start at 0 cm, ending at -101 passes and
        // -100 does not.
        Check.Below(Run.Location[0], Run.Start[0] - 100.0, "the final X (cm)");
        Check.Below(Speed, 0.5, "the final speed (m/s)");
    }
    if (EqualsIgnoreCase(Name, "ExhibitionDrive"))
    {
        Check.Above(Run.PeakSpeed, 1.0, "the peak speed (m/s)");
        Check.Below(Speed, 0.5, "the final speed (m/s)");
        Check.Above(PlanFromStart, 500.0, "the distance from the start (cm)");
    }
    // The prefix also catches ExhibitionDrive, Under, Exit and Reentry, whose own blocks add
    // further checks. An up-axis z of 0.6 is a tilt of about 53 degrees.
    if (StartsWithIgnoreCase(Name, "Exhibition") || EqualsIgnoreCase(Name, "CourseStatic"))
    {
        Check.Above(Run.UpZ, 0.6, "the final up-axis z");
    }
    if (EqualsIgnoreCase(Name, "ExhibitionDrive") && Run.bLongPass)
    {
        Check.Above(Run.DrivenPathM, 32.0, "the driven path (m)");
    }
    // Depends on the switch alone, so it applies under whatever profile name the run has.
    if (Run.bPrecisionPass)
    {
        Check.Above(Run.DrivenPathM, 26.0, "the driven path (m)");
        Check.Above(Run.PrecisionSamples, 50.0, "the precision samples");
        Check.True(!Run.bPrecisionSupportLost, "the precision pass lost its support");
        // The section may be read only once it is known to exist; a missing one is a failure in
        // its own right.
        if (!Run.NearestSection)
        {
            Failures.push_back("the precision pass's end: no centreline segment was found");
        }
        else if (*Run.NearestSection == 7)
        {
            Failures.push_back("the precision pass ended in course section 7");
        }
    }
    if (Run.bStickyOrbit)
    {
        Check.True(Run.bOrbitHeld, "the camera orbit was not held");
        // The size is tested, so an orbit held to either side counts.
        Check.Above(std::abs(Run.HeldOrbitYawDeg), 60.0, "the held orbit yaw (degrees)");
        Check.Below(Run.OrbitHoldErrorDeg, 0.001, "the orbit hold error (degrees)");
    }
    if (EqualsIgnoreCase(Name, "ExhibitionUnder"))
    {
        Check.Above(Run.PeakSpeed, 1.0, "the peak speed (m/s)");
        Check.Below(Speed, 0.5, "the final speed (m/s)");
        Check.Above(Run.DrivenPathM, 8.0, "the driven path (m)");
        Check.Below(Run.Location[2], 220.0, "the final Z (cm)");
    }
    if (EqualsIgnoreCase(Name, "ExhibitionExit"))
    {
        Check.Below(Speed, 0.5, "the final speed (m/s)");
        // Together with the next check this forms an open window, so a final Z of 70 or 130 cm
        // itself fails.
        Check.Above(Run.Location[2], 70.0, "the final Z (cm)");
        Check.Below(Run.Location[2], 130.0, "the final Z (cm)");
        Check.Above(Check.Known(Run.RouteDistanceM, "the distance to the route"), 4.0, "the distance to the route (m)");
    }
    if (EqualsIgnoreCase(Name, "ExhibitionReentry"))
    {
        // Paired with the 0.8 m check on the end: the run has to begin clearly off the route,
        // otherwise finishing near it would prove no re-entry.
        Check.Above(Check.Known(Run.StartRouteDistanceM, "the start's distance to the route"), 4.0,
                    "the start's distance to the route (m)");
        Check.Below(Check.Known(Run.RouteDistanceM, "the distance to the route"), 0.8, "the distance to the route (m)");
        Check.Above(Run.PeakSpeed, 1.0, "the peak speed (m/s)");
        Check.Below(Speed, 0.5, "the final speed (m/s)");
        Check.Above(Run.Location[2], 100.0, "the final Z (cm)");
    }
    // A cycle requested where no environment was found is not judged.
    if (Run.bCycleRequested && Run.bEnvironment)
    {
        Check.True(Run.bDayNightCycle, "the day/night cycle is off");
        Check.True(Run.bNight, "it is not night");
        Check.Above(Run.Hour, 20.0, "the hour");
    }
    if (EqualsIgnoreCase(Name, "CourseStatic"))
    {
        Check.Below(Speed, 0.15, "the final speed (m/s)");
        Check.Below(SupportRatioError(Run), 0.03, "the support's difference from the weight");
    }
    if (StartsWithIgnoreCase(Name, "Steering"))
    {
        Check.AtLeast(Run.SteeringSamples, 21.0, "the steering-direction samples");
        Check.True(!Run.bSteeringMismatch, "the steering direction did not match");
        Check.Below(std::abs(Run.SteeringAngleRad), 1e-5, "the final road-wheel steering angle (rad)");
        Check.Below(Speed, 0.15, "the final speed (m/s)");
    }

    // From here to the audit the checks apply whatever the profile. The minimum sample counts
    // matter because zero failures would also be the result of a run that sampled nothing.
    Check.AtLeast(Run.RearLightSamples, 1.0, "the rear-light samples");
    Check.Zero(Run.RearLightFailures, "the rear-light failures");
    Check.AtLeast(Run.FrontLightingSamples, 21.0, "the front-lighting samples");
    Check.Zero(Run.FrontLightingFailures, "the front-lighting failures");
    Check.AtLeast(Run.MechanicalSamples, 21.0, "the mechanical samples");
    Check.Zero(Run.MechanicalFailures, "the mechanical failures");
    Check.Zero(Run.VisualTopologyFailures, "the visual-topology failures");
    Check.True(Run.bModelAuditValid, "the assembled body failed its audit");

    if (StartsWithIgnoreCase(Name, "Tail"))
    {
        Check.Below(Speed, 0.15, "the final speed (m/s)");
    }
    if (EqualsIgnoreCase(Name, "ObstacleRoof"))
    {
        // Below -0.95 means within about 18 degrees of fully upside down; the support limit then
        // asks that the tyres carry practically nothing.
        Check.Below(Run.UpZ, -0.95, "the final up-axis z");
        Check.Below(Run.SettledLinearSpeed, 0.15, "the settled linear speed (m/s)");
        Check.Below(Run.SupportN, 1.0, "the support (N)");
        Check.Above(Run.BodyHitCount, 0.0, "the body hits");
    }
    if (EqualsIgnoreCase(Name, "ObstacleSide"))
    {
        // Near zero means lying on either side: a size under 0.2 is within about 11.5 degrees of
        // it.
        Check.Below(std::abs(Run.UpZ), 0.2, "the final up-axis z's size");
        Check.Below(Run.SettledLinearSpeed, 0.15, "the settled linear speed (m/s)");
        Check.AtLeast(Run.BodyHitCount, 1.0, "the body hits");
    }
    if (EqualsIgnoreCase(Name, "ObstacleRollover"))
    {
        // Uses the lowest value of the run rather than the final one, since a rollover may end in
        // another attitude.
        Check.Below(Run.MinUpZ, -0.95, "the lowest up-axis z");
        Check.Above(Run.PeakAngularSpeed, 0.8, "the peak angular speed (rad/s)");
        Check.Below(Run.SettledLinearSpeed, 0.15, "the settled linear speed (m/s)");
        Check.Above(Run.BodyHitCount, 0.0, "the body hits");
    }
    if (StartsWithIgnoreCase(Name, "ObstaclePost"))
    {
        Check.Above(Run.ObstacleHitCount, 0.0, "the obstacle hits");
        Check.Above(Run.PeakBodyImpulseNs, 50.0, "the peak body impulse (N s)");
        // Limits how far past the start the vehicle may end: from X = 200 cm it must finish below
        // 700.
        Check.Below(Run.Location[0], Run.Start[0] + 500.0, "the final X (cm)");
        Check.Below(Run.SettledLinearSpeed, 0.2, "the settled linear speed (m/s)");
    }
    // 15 is the four lowest bits all set, and the match is exact, so a mask of 7 fails.
    if (EqualsIgnoreCase(Name, "TailCycle") && Run.RearStatesSeenMask != 15)
    {
        Failures.push_back("the rear lights showed state mask " + std::to_string(Run.RearStatesSeenMask) + ", not 15");
    }
    if (Run.bEnvironment)
    {
        Check.True(Run.bPrecacheReady, "the track's materials were not ready");
        // Neither 0 nor 2 runs pass, and the negated equality also catches NaN.
        if (!(Run.PrecacheRuns == 1.0))
        {
            Failures.push_back("the track's materials were prepared " + Figure(Run.PrecacheRuns) + " times, not once");
        }
    }
    return Failures;
}
