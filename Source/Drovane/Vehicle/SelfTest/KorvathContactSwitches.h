// The command-line switches of the contact self-tests, read once at set-up, and the checks that decide whether a
// course-entry or fixture scenario can run with them. Every value switch is read as a 32-bit float and kept as a
// double; one that is present but does not parse reads as not a number, which every check refuses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FKorvathContactSwitches
{
    double Throttle = 0.3;       // [0, 1] of powered tests after the launch; not a number gives 0
    double CourseAlongM = 1.0;   // m along section 15 from its first centreline point, [0.05, 2]
    double CourseSide = -1.0;    // exactly -1 or +1
    double AngleDeg = 0.0;       // degrees, slope of ramp and wedge; 30 by default when the name has either word
    double HeightCm = 20.0;      // cm, fixture height, [0.001, 150]
    double HalfWidthCm = 400.0;  // cm, half width of block, deck and ramp across the approach, [30, 400]
    double AcrossM = 0.0;        // m, sideways offset of the fixture, [-5, 5]
    double UpSpeedMps = 0.0;     // m/s, extra vertical launch speed
    double SpeedMps = 2.0;       // m/s, launch speed (signed for fixtures)
    double YawDeg = 0.0;         // degrees, vehicle yaw (course entry: added to the approach yaw)
    double VelocityYawDeg = 0.0; // degrees, launch direction; the vehicle yaw by default
    double WallYawDeg = 0.0;     // degrees, the fixture's approach normal
    double GapM = 0.9;           // m, clearance of the tyres' envelope to the fixture face or course edge
    bool bFlatControl = false;   // control run: no interaction with the fixture is required
    bool bTwoWheelDrive = false; // powered tests: four-wheel drive off
    bool bLowRange = false;      // powered tests: low range on
    std::string CaptureTimes;    // comma-separated simulation times (s) for PNG captures; empty: none
};

// The switches as the command line gives them; Name is the test name, which sets the default slope.
FKorvathContactSwitches ReadKorvathContactSwitches(std::string_view Name);

// The capture times of Text: pieces between commas (empty ones dropped), each read by its leading decimal number
// after leading blanks (a piece that does not begin with one reads 0), kept when greater than 0 and less than
// TestSeconds (s), sorted ascending with duplicates kept.
std::vector<double> ParseKorvathCaptureTimes(std::string_view Text, double TestSeconds);

// Whether a course-entry scenario can run with these switches, its edge aside.
bool AreCourseEntrySwitchesValid(const FKorvathContactSwitches& Switches);

// Whether a fixture scenario can run with these switches; bSloped for a ramp or wedge.
bool AreFixtureSwitchesValid(const FKorvathContactSwitches& Switches, bool bSloped);

// The horizontal unit vector of a yaw in degrees, and the yaw (degrees) of a horizontal direction.
void KorvathYawDirection(double YawDeg, double& OutX, double& OutY);
double KorvathDirectionYaw(double X, double Y);
