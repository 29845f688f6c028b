/*
 * Checks that a default driving profile is already within range and that Sanitize brings a damaged
 * one back. The first test walks the four channels of an untouched profile and then sanitizes a
 * copy, which must come out equal. The second runs a table: each row damages one field of a fresh
 * profile, Sanitize repairs it, and the row's own check reads that field again. No state passes
 * from one row to the next.
 */
#include "Drovane/Shared/Records/KorvathDrivingProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace
{
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t MinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MaxInt = std::numeric_limits<std::int32_t>::max();
} // namespace

TEST(KorvathDrivingProfile, DefaultsPutEachChannelOnTheAxisOfItsNumber)
{
    const FKorvathDrivingProfile Profile;
    for (std::int32_t Channel = 0; Channel < 4; ++Channel)
    {
        const FKorvathAxisProfile& Axis = Profile.Axes[static_cast<std::size_t>(Channel)];
        EXPECT_EQ(Axis.axis, Channel);
        EXPECT_TRUE(Axis.device.empty());
        EXPECT_EQ(Axis.calibrationMask, 0);
    }
    // Sanitizing a copy leaves the original to compare with; a default outside its own range would
    // be clamped here and break the equality.
    FKorvathDrivingProfile Sanitized = Profile;
    Sanitized.Sanitize();
    EXPECT_EQ(Sanitized, Profile) << "the defaults lie inside every range";
}

TEST(KorvathDrivingProfile, SanitizeClampsEveryFieldAndGivesNonFiniteNumbersTheirDefaults)
{
    struct FCase
    {
        const char* Name;
        // Break writes one bad value and Holds compares the same field with the value due after
        // Sanitize. A NaN left in place fails Holds by itself, because NaN equals nothing.
        std::function<void(FKorvathDrivingProfile&)> Break;
        std::function<bool(const FKorvathDrivingProfile&)> Holds;
    };
    // Finite values go to the nearest bound, so a gain of 3.0 becomes 0.7, while NaN and the
    // infinities take the field's default, so a gain of NaN becomes 0.35. Mask 9 becomes 7 because
    // it is clamped as a number; keeping its low three bits would give 1. A maximum of minus
    // infinity becomes 32767, where clamping would have given the lowest bound.
    const FCase Cases[] = {
        {"gain above its range", [](auto& P) { P.FfbGain = 3.0; }, [](const auto& P) { return P.FfbGain == 0.7; }},
        {"gain NaN", [](auto& P) { P.FfbGain = NaN; }, [](const auto& P) { return P.FfbGain == 0.35; }},
        {"slew below", [](auto& P) { P.FfbSlew = 0.1; }, [](const auto& P) { return P.FfbSlew == 0.5; }},
        {"wheel degrees 90", [](auto& P) { P.WheelDegrees = 90.0; },
         [](const auto& P) { return P.WheelDegrees == 180.0; }},
        {"wheel degrees infinite", [](auto& P) { P.WheelDegrees = Infinity; },
         [](const auto& P) { return P.WheelDegrees == 900.0; }},
        {"rumble gain negative", [](auto& P) { P.RumbleGain = -1.0; },
         [](const auto& P) { return P.RumbleGain == 0.0; }},
        {"trigger dead zone", [](auto& P) { P.TriggerDeadZone = 0.5; },
         [](const auto& P) { return P.TriggerDeadZone == 0.2; }},
        {"throttle exponent NaN", [](auto& P) { P.ThrottleExponent = NaN; },
         [](const auto& P) { return P.ThrottleExponent == 1.0; }},
        {"brake exponent above", [](auto& P) { P.BrakeExponent = 9.0; },
         [](const auto& P) { return P.BrakeExponent == 2.5; }},
        {"shift up 200", [](auto& P) { P.ShiftUpButton = 200; }, [](const auto& P) { return P.ShiftUpButton == 127; }},
        {"shift down most negative", [](auto& P) { P.ShiftDownButton = MinInt; },
         [](const auto& P) { return P.ShiftDownButton == 0; }},
        {"axis -1", [](auto& P) { P.Axes[1].axis = -1; }, [](const auto& P) { return P.Axes[1].axis == 0; }},
        {"axis largest", [](auto& P) { P.Axes[2].axis = MaxInt; }, [](const auto& P) { return P.Axes[2].axis == 7; }},
        {"mask 9", [](auto& P) { P.Axes[0].calibrationMask = 9; },
         [](const auto& P) { return P.Axes[0].calibrationMask == 7; }},
        {"minimum NaN", [](auto& P) { P.Axes[0].minimum = NaN; },
         [](const auto& P) { return P.Axes[0].minimum == -32768.0; }},
        {"centre beyond", [](auto& P) { P.Axes[0].center = 1e9; },
         [](const auto& P) { return P.Axes[0].center == 32767.0; }},
        {"maximum minus infinity", [](auto& P) { P.Axes[3].maximum = -Infinity; },
         [](const auto& P) { return P.Axes[3].maximum == 32767.0; }},
        {"dead zone 0.5", [](auto& P) { P.Axes[1].deadZone = 0.5; },
         [](const auto& P) { return P.Axes[1].deadZone == 0.3; }},
        {"dead zone negative", [](auto& P) { P.Axes[1].deadZone = -0.1; },
         [](const auto& P) { return P.Axes[1].deadZone == 0.0; }},
        {"dead zone NaN", [](auto& P) { P.Axes[2].deadZone = NaN; },
         [](const auto& P) { return P.Axes[2].deadZone == 0.02; }},
    };
    for (const FCase& Case : Cases)
    {
        // A new profile for each row keeps an earlier row's damage from hiding or causing a
        // failure.
        FKorvathDrivingProfile Profile;
        Case.Break(Profile);
        Profile.Sanitize();
        EXPECT_TRUE(Case.Holds(Profile)) << Case.Name;
    }
}
