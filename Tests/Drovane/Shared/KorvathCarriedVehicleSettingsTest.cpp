/*
 * Pins down the record that takes a vehicle's settings from one track to the next: what a fresh
 * one holds, and that a copy is complete and independent. The first test compares nested records
 * with their own defaults and with fixed numbers. The second changes a field in each part and
 * relies on the record's equality operator.
 */
#include "Drovane/Shared/Records/KorvathCarriedVehicleSettings.h"

#include <gtest/gtest.h>

TEST(KorvathCarriedVehicleSettings, DefaultsMatchEachRecordsOwnDefaults)
{
    const FKorvathCarriedVehicleSettings Settings;
    EXPECT_TRUE(Settings.Configuration == FKorvathVehicleConfiguration());
    EXPECT_EQ(Settings.GlassLightTransmission, 0.5f);
    EXPECT_FALSE(Settings.AnalogClutch);
    EXPECT_TRUE(Settings.HeadlightsOn);

    // The carried resources start full for the default kit.
    EXPECT_EQ(Settings.RcsState.AirKg, Settings.RcsSettings.AirCapacityKg);
    EXPECT_EQ(Settings.RcsState.EnergyKwh, Settings.RcsSettings.EnergyCapacityKwh);
    EXPECT_EQ(Settings.RcsState.PressureBar, Settings.RcsSettings.FullPressureBar);
    EXPECT_EQ(Settings.RcsState.AirKg, 100.0);
    EXPECT_EQ(Settings.RcsState.EnergyKwh, 30.0);
    EXPECT_EQ(Settings.RcsState.PressureBar, 300.0);
    EXPECT_EQ(Settings.RcsState.PitchInertiaRatio, 1.0);
    EXPECT_FALSE(Settings.RcsSettings.Installed);

    // Each channel starts on the axis of its own number, with no device bound and the full signed
    // 16-bit range from -32768 to 32767 as its travel.
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        const FKorvathAxisProfile& Axis = Settings.DrivingProfile.Axes[Channel];
        EXPECT_EQ(Axis.axis, Channel);
        EXPECT_TRUE(Axis.device.empty());
        EXPECT_EQ(Axis.calibrationMask, 0);
        EXPECT_EQ(Axis.minimum, -32768.0);
        EXPECT_EQ(Axis.center, 0.0);
        EXPECT_EQ(Axis.maximum, 32767.0);
        EXPECT_EQ(Axis.deadZone, 0.02);
        EXPECT_FALSE(Axis.invert);
    }
    EXPECT_EQ(Settings.DrivingProfile.ShiftUpButton, 4);
    EXPECT_EQ(Settings.DrivingProfile.ShiftDownButton, 5);
    EXPECT_TRUE(Settings.DrivingProfile.RumbleEnabled);
    EXPECT_TRUE(Settings.RcsAppearance.Enabled);
    EXPECT_EQ(Settings.RcsAppearance.Length, 4.0f);
}

TEST(KorvathCarriedVehicleSettings, CopyCarriesEveryMember)
{
    FKorvathCarriedVehicleSettings Original;
    // One or more values are changed in each nested record and in each plain member, including
    // entries inside arrays, so a part left out of the copy differs from the original.
    Original.Configuration.SprungMass = 2100.0;
    Original.Configuration.Gears[5] = 0.7;
    Original.RcsSettings.Installed = true;
    Original.RcsState.NozzleValves[7] = 0.25;
    Original.RcsState.TorqueNm[2] = -3.0;
    Original.DrivingProfile.Axes[3].device = "volante-ñ";
    Original.DrivingProfile.FfbGain = 0.5;
    Original.RcsAppearance.Quality = 0.5f;
    Original.GlassLightTransmission = 0.8f;
    Original.AnalogClutch = true;
    Original.HeadlightsOn = false;

    const FKorvathCarriedVehicleSettings Copy = Original;
    EXPECT_TRUE(Copy == Original);
    // Guards the check above it: an equality that held for everything would fail here.
    EXPECT_FALSE(Copy == FKorvathCarriedVehicleSettings());

    FKorvathCarriedVehicleSettings Changed = Copy;
    // Clearing the text in the second copy must leave the original's text in place, since each
    // record owns its own string.
    Changed.DrivingProfile.Axes[3].device.clear();
    EXPECT_FALSE(Changed == Original) << "the owned device name takes part in the comparison";
}
