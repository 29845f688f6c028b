/*
 * Reads the test switches into one record and judges whether a scenario can use them. Apart from
 * the throttle, which is clamped while reading, values are stored unchecked, so a scenario has to
 * pass the record to the check for its kind before it relies on them. The capture times stay raw
 * text until ParseKorvathCaptureTimes gets the test's length to filter them by.
 */
#include "Drovane/Vehicle/SelfTest/KorvathContactSwitches.h"

#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Core/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
constexpr double DegreesPerRadian = 57.29577951308232;

// The switch as a 32-bit float widened to a double; Default, a float too, when the switch is absent.
double ReadFloat(std::string_view Name, float Default)
{
    // Presence is asked separately from parsing, so that a mistyped value becomes a NaN the checks
    // refuse and does not quietly run the test with the default.
    if (!FCommandLine::Value(Name).has_value())
    {
        return static_cast<double>(Default);
    }
    const std::optional<float> Value = FCommandLine::Value<float>(Name);
    return Value ? static_cast<double>(*Value) : std::numeric_limits<double>::quiet_NaN();
}

bool Within(double Value, double Low, double High)
{
    return std::isfinite(Value) && Value >= Low && Value <= High;
}

double LeadingNumber(std::string_view Piece)
{
    // std::from_chars skips no blanks and accepts no plus sign, so both are removed first.
    while (!Piece.empty() && (Piece.front() == ' ' || Piece.front() == '\t' || Piece.front() == '\r' ||
                              Piece.front() == '\n' || Piece.front() == '\f' || Piece.front() == '\v'))
    {
        Piece.remove_prefix(1);
    }
    if (!Piece.empty() && Piece.front() == '+')
    {
        Piece.remove_prefix(1);
    }
    double Value = 0.0;
    const std::from_chars_result Parsed = std::from_chars(Piece.data(), Piece.data() + Piece.size(), Value);
    // Text after the number is ignored, so "3.5s" reads 3.5. A failed parse reads 0, which
    // ParseKorvathCaptureTimes then drops because it keeps only times above 0.
    return Parsed.ec == std::errc() ? Value : 0.0;
}
} // namespace

FKorvathContactSwitches ReadKorvathContactSwitches(std::string_view Name)
{
    using KorvathSelfTestNames::HasWord;
    FKorvathContactSwitches S;
    const double Throttle = ReadFloat("KorvathContactThrottle", 0.3f);
    // std::clamp would pass a NaN through, so finiteness is tested first. An infinite throttle
    // therefore gives 0, not 1.
    S.Throttle = std::isfinite(Throttle) ? std::clamp(Throttle, 0.0, 1.0) : 0.0;
    S.CourseAlongM = ReadFloat("KorvathCourseEntryAlongM", 1.0f);
    S.CourseSide = ReadFloat("KorvathCourseEntrySide", -1.0f);
    // The sloped check refuses angles up to 0.1 degrees, so a ramp or wedge test left at 0 could
    // not run without an explicit angle.
    S.AngleDeg = ReadFloat("KorvathContactAngle", HasWord(Name, "Wedge") || HasWord(Name, "Ramp") ? 30.0f : 0.0f);
    S.HeightCm = ReadFloat("KorvathContactHeight", 20.0f);
    S.HalfWidthCm = ReadFloat("KorvathContactHalfWidthCm", 400.0f);
    S.AcrossM = ReadFloat("KorvathContactAcrossM", 0.0f);
    S.UpSpeedMps = ReadFloat("KorvathContactUpSpeed", 0.0f);
    S.SpeedMps = ReadFloat("KorvathContactSpeed", 2.0f);
    S.YawDeg = ReadFloat("KorvathContactYaw", 0.0f);
    // YawDeg must be read before this line, since it is the default here: a yaw of 20 alone also
    // launches the vehicle towards 20 degrees. The cast loses nothing, because YawDeg was itself
    // read as a float.
    S.VelocityYawDeg = ReadFloat("KorvathContactVelocityYaw", static_cast<float>(S.YawDeg));
    S.WallYawDeg = ReadFloat("KorvathContactWallYaw", 0.0f);
    S.GapM = ReadFloat("KorvathContactGapM", 0.9f);
    S.bFlatControl = FCommandLine::HasFlag("KorvathContactFlatControl");
    S.bTwoWheelDrive = FCommandLine::HasFlag("KorvathContactTwoWheelDrive");
    S.bLowRange = FCommandLine::HasFlag("KorvathContactLowRange");
    S.CaptureTimes = FCommandLine::Value("KorvathContactCaptureTimes").value_or(std::string());
    return S;
}

std::vector<double> ParseKorvathCaptureTimes(std::string_view Text, double TestSeconds)
{
    std::vector<double> Times;
    while (!Text.empty())
    {
        const std::size_t Comma = Text.find(',');
        const std::string_view Piece = Text.substr(0, Comma);
        // After the last piece Text becomes empty, which ends the loop. With a TestSeconds of 5,
        // "2,,9,0.5" yields 0.5 and 2: the empty piece is skipped and 9 is too late.
        Text = Comma == std::string_view::npos ? std::string_view() : Text.substr(Comma + 1);
        if (Piece.empty())
        {
            continue;
        }
        const double Time = LeadingNumber(Piece);
        if (Time > 0.0 && Time < TestSeconds)
        {
            Times.push_back(Time);
        }
    }
    std::sort(Times.begin(), Times.end());
    return Times;
}

bool AreCourseEntrySwitchesValid(const FKorvathContactSwitches& S)
{
    // Unlike a fixture launch, a course entry takes no negative speed. A gap of exactly 0.5 m is
    // refused, one of exactly 2 m accepted.
    return std::isfinite(S.GapM) && S.GapM > 0.5 && S.GapM <= 2.0 && std::isfinite(S.SpeedMps) && S.SpeedMps > 0.01 &&
           S.SpeedMps <= 8.0 && std::isfinite(S.YawDeg) && Within(S.UpSpeedMps, 0.0, 1.0);
}

bool AreFixtureSwitchesValid(const FKorvathContactSwitches& S, bool bSloped)
{
    // The speed is limited by its size only, so -3 passes here; whether its direction makes sense
    // is settled by the last test of this function.
    if (!std::isfinite(S.AngleDeg) || !std::isfinite(S.YawDeg) || !std::isfinite(S.VelocityYawDeg) ||
        !std::isfinite(S.WallYawDeg) || !Within(S.GapM, 0.001, 5.0) || !Within(S.HeightCm, 0.001, 150.0) ||
        !std::isfinite(S.SpeedMps) || !(std::abs(S.SpeedMps) > 0.01) || std::abs(S.SpeedMps) > 12.0 ||
        !Within(S.HalfWidthCm, 30.0, 400.0) || !Within(S.AcrossM, -5.0, 5.0) || !Within(S.UpSpeedMps, -2.0, 2.0))
    {
        return false;
    }
    if (bSloped && !(S.AngleDeg > 0.1 && S.AngleDeg < 89.9))
    {
        return false;
    }
    double Vx = 0.0;
    double Vy = 0.0;
    double Wx = 0.0;
    double Wy = 0.0;
    KorvathYawDirection(S.VelocityYawDeg, Vx, Vy);
    KorvathYawDirection(S.WallYawDeg, Wx, Wy);
    // The launch velocity must have a positive part along the wall yaw. With a wall yaw of 0, a
    // speed of 2 at a velocity yaw of 60 gives 2 * 0.5 = 1 and passes; at 180 it gives -2 and is
    // refused, while a speed of -2 at 180 passes again.
    return S.SpeedMps * (Vx * Wx + Vy * Wy) > 0.0;
}

void KorvathYawDirection(double YawDeg, double& OutX, double& OutY)
{
    const double Radians = YawDeg / DegreesPerRadian;
    OutX = std::cos(Radians);
    OutY = std::sin(Radians);
}

double KorvathDirectionYaw(double X, double Y)
{
    // The result lies within -180 to 180, so a yaw of 270 sent through KorvathYawDirection and
    // back returns as -90.
    return std::atan2(Y, X) * DegreesPerRadian;
}
