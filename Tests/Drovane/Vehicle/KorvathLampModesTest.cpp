/*
 * Checks with tables of cases how brake and headlights choose the rear lamp mode, and how a mode
 * gives a light intensity and a glow. A second table passes speed or rpm through the gauge value
 * and on into the needle angle, so it tests the two functions as a chain.
 */
#include "Drovane/Vehicle/KorvathLampModes.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KorvathLampModes, RearLampModeSwitchesJustAboveTwoHundredthsOfBrake)
{
    struct FCase
    {
        const char* Name;
        double Brake;
        bool bHeadlights;
        EKorvathRearLampMode Expected;
    };
    // The comparison is strict, so exactly 0.02 still counts as a released brake.
    const FCase Cases[] = {
        {"0.02 does not light the brake lamps", 0.02, false, EKorvathRearLampMode::Off},
        {"0.0201 does", 0.0201, false, EKorvathRearLampMode::Braking},
        {"headlights off while braking keeps braking", 0.5, false, EKorvathRearLampMode::Braking},
        {"headlights on, no brake", 0.0, true, EKorvathRearLampMode::LightsOn},
        {"braking wins over the headlights", 0.5, true, EKorvathRearLampMode::Braking},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetRearLampMode(Case.Brake, Case.bHeadlights), Case.Expected) << Case.Name;
    }
    EXPECT_EQ(GetRearLightIntensity(EKorvathRearLampMode::Braking), 180.0f);
    EXPECT_EQ(GetRearGlow(EKorvathRearLampMode::LightsOn), 1.6f);
    EXPECT_EQ(GetRearLightIntensity(EKorvathRearLampMode::Off), 0.0f);
}

TEST(KorvathLampModes, NeedlesSweepFrom225ToMinus45Degrees)
{
    struct FCase
    {
        const char* Name;
        int Needle;
        double Speed;
        double Rpm;
        double ExpectedDegrees;
    };
    // Needle 0 reads speed in m/s and needle 1 reads rpm. The angle is 225 degrees less 270 times
    // the share of full scale, which is held between 0 and 1: 22.22 m/s is 80 of 160 km/h, giving
    // 225 - 135 = 90, and 3000 rpm is likewise half of 6000.
    const FCase Cases[] = {
        {"speed needle at rest", 0, 0.0, 3000.0, 225.0},
        {"speed needle at 160 km/h", 0, 44.45, 0.0, -45.0},
        {"speed needle beyond full scale stays", 0, 90.0, 0.0, -45.0},
        {"reversing reads as speed", 0, -22.2222222222, 0.0, 90.0},
        {"rev needle at 3000 rpm", 1, 40.0, 3000.0, 90.0},
        {"rev needle at 9000 rpm stays", 1, 0.0, 9000.0, -45.0},
        {"rev needle on a NaN reading rests", 1, 0.0, std::nan(""), 225.0},
    };
    for (const FCase& Case : Cases)
    {
        const double Angle = GetGaugeNeedleAngle(GetGaugeNeedleValue(Case.Needle, Case.Speed, Case.Rpm));
        EXPECT_NEAR(Angle * 180.0 / 3.14159265358979323846, Case.ExpectedDegrees, 1e-4) << Case.Name;
    }
}
