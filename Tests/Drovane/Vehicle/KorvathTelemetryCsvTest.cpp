/*
 * Checks the telemetry CSV from the header and row text to the file on disk. Header and row are
 * built separately and match only by position, so the tests split both, compare their counts and
 * look values up by column name. Names that come from outside are restricted before they enter a
 * row or a file name. The file class is tested last, for reporting failed opens and writes to its
 * caller.
 */
#include "KorvathCsvTestSupport.h"

#include "Drovane/Vehicle/KorvathTelemetryCsv.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// The fields of one CSV line without its CR LF; fails the test when the line does not end in exactly one CR LF.
std::vector<std::string> SplitLine(const std::string& Line)
{
    EXPECT_GE(Line.size(), 2u);
    EXPECT_EQ(Line.substr(Line.size() - 2), "\r\n");
    const std::string Body = Line.substr(0, Line.size() - 2);
    // A CR or LF inside the body would turn one row into two for a reader.
    EXPECT_EQ(Body.find_first_of("\r\n"), std::string::npos);
    return KorvathCsvTest::SplitFields(Body);
}

// Fills a row with values that differ between neighbouring columns, so that a swapped or shifted
// column shows up under the wrong name. Fields left alone keep their defaults, which some cases
// expect as 0.
FKorvathTelemetryRowInputs MakeDistinctRow()
{
    FKorvathTelemetryRowInputs In;
    FKorvathVehicleState& S = In.State;
    S.SimulatedTime = 12.5;
    S.Speed = -3.25;
    S.EngineRpm = 2450.125;
    S.Gear = -1;
    // The wheels are in the order FL, FR, RL, RR, so index 2 is the rear left one.
    for (int Wheel = 0; Wheel < 4; ++Wheel)
    {
        FKorvathWheelState& W = S.Wheels[Wheel];
        W.Load = 1000.0 * (Wheel + 1);
        W.SurfaceKind = 10 + Wheel;
        W.LocalPosition = {1.0 + Wheel, -2.0 - Wheel, 0.25 * Wheel};
        W.DriveTorque = 100.5 + Wheel;
        W.bAbsActive = Wheel == 2;
        W.BrakeTemperature = 40.0 + Wheel;
    }
    // A value this small shows that the column keeps nine decimals; with six it would print as
    // zero.
    S.Axles[1].ConstraintError = 1.5e-7;
    S.Axles[0].BarForce = -12.3456;
    S.bHillHoldActive = true;
    S.CenterOfGravity = {0.1, -0.2, 0.7};
    In.Location[0] = 123.45678;
    In.BodyRoll = -0.125;
    In.ForceFeedback[1] = 0.5;
    In.SimulatedForceFeedback[2] = 0.25;
    In.Rcs.State.bArmed = true;
    In.Rcs.State.AirKg = 88.123456789;
    In.Rcs.State.TorqueNm = {1.0, 2.0, -3.5};
    In.Rcs.State.NozzleForcesN[7] = 777.0;
    In.Rcs.State.NozzleValves[3] = 0.125;
    In.Rcs.Command.Left = 1;
    In.Rcs.Command.Collective = 0.75;
    In.Rcs.bFastRecharge = true;
    In.Rcs.VerticalSpeed = -1.5;
    In.TrackId = "basic-test";
    In.bFourWheelDrive = true;
    In.TwoWheelDriveAxle = 1;
    return In;
}
} // namespace

TEST(KorvathTelemetryCsv, HeaderNamesEveryColumnOnceInItsGroupOrder)
{
    const std::vector<std::string> Names = SplitLine(BuildTelemetryHeader());
    ASSERT_EQ(Names.size(), KorvathTelemetryColumnCount);
    // A set drops duplicates, so equal sizes mean that no name appears twice. The row test relies
    // on this when it stores values by name.
    EXPECT_EQ(std::set<std::string>(Names.begin(), Names.end()).size(), Names.size());
    struct FCase
    {
        std::size_t Index;
        const char* Name;
    };
    // The first and last column of each group: a group written per wheel instead of whole would misplace these.
    const FCase Cases[] = {
        {0, "time_s"},
        {8, "z_m"},
        {9, "FL_load_N"},
        {16, "FL_footprint_m2"},
        {17, "FR_load_N"},
        {40, "RR_footprint_m2"},
        {41, "FL_rate_mps"},
        {60, "RR_local_z_m"},
        {61, "front_heave_m"},
        {67, "front_constraint_error_m"},
        {68, "rear_heave_m"},
        {75, "sprung_mass_kg"},
        {89, "hill_descent_active"},
        {90, "FL_brake_temp_C"},
        {109, "RR_brake_torque_Nm"},
        {110, "ffb_command_normalized"},
        {115, "sim_rumble_high"},
        {116, "rcs_armed"},
        {137, "vertical_speed_mps"},
        {138, "rcs_nozzle0_N"},
        {146, "rcs_fast_recharge"},
        {147, "rcs_nozzle0_target"},
        {162, "rcs_nozzle7_valve"},
        {163, "track_id"},
        {169, "RR_drive_torque_Nm"},
    };
    // The indices follow from the group sizes: eight columns per wheel fill 9 to 40, so FR starts
    // at 17, and seven per axle put the rear one at 68. A column added in the middle shifts all
    // later indices here, and the track index used further down.
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Names[Case.Index], Case.Name) << "column " << Case.Index;
    }
}

TEST(KorvathTelemetryCsv, RowPrintsEachValueUnderItsNameInItsFormat)
{
    const std::vector<std::string> Names = SplitLine(BuildTelemetryHeader());
    const std::vector<std::string> Values = SplitLine(FormatTelemetryRow(MakeDistinctRow()));
    ASSERT_EQ(Values.size(), Names.size());
    std::map<std::string, std::string> Row;
    for (std::size_t Index = 0; Index < Names.size(); ++Index)
    {
        // Pairs the two lines by position; the size check above keeps the index inside both.
        Row[Names[Index]] = Values[Index];
    }
    // Some values are derived. The axle loads are sums of wheel loads: 1000 + 2000 gives 3000 in
    // front and 3000 + 4000 gives 7000 at the rear. Others follow from the wheel index, such as
    // 100.5 + 3 for the rear right drive torque. The number of decimals differs by column, so
    // 123.45678 prints as 123.4568.
    const std::pair<const char*, const char*> Cases[] = {
        {"time_s", "12.500000"},
        {"speed_mps", "-3.250000"},
        {"rpm", "2450.125"},
        {"gear", "-1"},
        {"x_m", "123.4568"},
        {"RL_load_N", "3000.000"},
        {"FR_surface", "11"},
        {"RR_local_y_m", "-5.000000"},
        {"RL_local_z_m", "0.500000"},
        {"front_bar_force_N", "-12.346"},
        {"rear_constraint_error_m", "0.000000150"},
        {"cg_y_m", "-0.200000"},
        {"front_load_N", "3000.000"},
        {"rear_load_N", "7000.000"},
        {"body_roll_rad", "-0.125000"},
        {"hill_hold_active", "1"},
        {"hill_descent_active", "0"},
        {"RL_abs_active", "1"},
        {"RR_abs_active", "0"},
        {"FR_brake_temp_C", "41.000"},
        {"rumble_low", "0.500000"},
        {"sim_rumble_high", "0.250000"},
        {"rcs_armed", "1"},
        {"rcs_collective", "0.750000"},
        {"rcs_left", "1"},
        {"rcs_air_kg", "88.123456789"},
        {"rcs_torque_z_Nm", "-3.500"},
        {"vertical_speed_mps", "-1.500000"},
        {"rcs_nozzle7_N", "777.000000"},
        {"rcs_fast_recharge", "1"},
        {"rcs_nozzle3_valve", "0.125000000"},
        {"rcs_nozzle3_target", "0.000000000"},
        {"track_id", "basic-test"},
        {"four_wheel_drive", "1"},
        {"two_wheel_drive_axle", "Front"},
        {"RR_drive_torque_Nm", "103.500"},
    };
    for (const auto& [Name, Expected] : Cases)
    {
        EXPECT_EQ(Row[Name], Expected) << Name;
    }
}

TEST(KorvathTelemetryCsv, NamesFromOutsideCannotLeaveTheFolderOrSplitAField)
{
    // Letters, digits, hyphens and underscores stay, and any other byte becomes one underscore, so
    // the length in bytes does not change. The six dots and slashes of \"../../etc\" give six
    // underscores.
    const std::pair<const char*, const char*> Cases[] = {
        {"obstacle-course", "obstacle-course"},
        {"Track_2", "Track_2"},
        {"../../etc", "______etc"},
        {"a,b\"c", "a_b_c"},
        {"line\r\nend", "line__end"},
        {"pista ñ", "pista___"}, // a space and the two bytes of the letter
        {"", ""},
    };
    for (const auto& [Input, Expected] : Cases)
    {
        EXPECT_EQ(RestrictTelemetryName(Input), Expected) << Input;
    }

    FKorvathTelemetryRowInputs In = MakeDistinctRow();
    In.TrackId = "evil,track\r\nnext";
    const std::vector<std::string> Values = SplitLine(FormatTelemetryRow(In));
    // Without the restriction the comma would add a field and the line break would split the row,
    // so the count is checked before the value.
    ASSERT_EQ(Values.size(), KorvathTelemetryColumnCount);
    EXPECT_EQ(Values[163], "evil_track__next");
}

TEST(KorvathTelemetryCsv, FileNameJoinsTrackProfileTimeAndTag)
{
    // Years count from 1900 and months from 0 in this structure, so month 11 is December and the
    // date prints as 20261209.
    std::tm Time{};
    Time.tm_year = 2026 - 1900;
    Time.tm_mon = 11;
    Time.tm_mday = 9;
    Time.tm_hour = 7;
    Time.tm_min = 5;
    Time.tm_sec = 3;
    struct FCase
    {
        const char* Track;
        const char* Profile;
        const char* Expected;
    };
    // An empty profile is written as Drive. Track and profile go through the same restriction as
    // the row's names, so a slash cannot add a folder to the path.
    const FCase Cases[] = {
        {"exhibition", "", "exhibition_Drive_20261209_070503.0A1B2C3D.csv"},
        {"basic-test", "MotionImpact", "basic-test_MotionImpact_20261209_070503.0A1B2C3D.csv"},
        {"../up", "a/b", "___up_a_b_20261209_070503.0A1B2C3D.csv"},
    };
    for (const FCase& Case : Cases)
    {
        // Only the first eight characters of the tag reach the file name.
        EXPECT_EQ(BuildTelemetryFileName(Case.Track, Case.Profile, Time, "0A1B2C3D4E5F60718293A4B5C6D7E8F9"),
                  Case.Expected)
            << Case.Track;
    }
}

TEST(KorvathTelemetryCsv, FileReportsWritesThatDidNotReachTheDisk)
{
    const std::string Folder =
        (std::filesystem::temp_directory_path() / ("drovane-telemetry-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(Folder);
    const std::string Path = Folder + "/rows.csv";
    {
        FKorvathTelemetryFile File;
        ASSERT_TRUE(File.Open(Path));
        EXPECT_TRUE(File.Write("a,b\r\n"));
        EXPECT_TRUE(File.Write("1,2\r\n"));
        EXPECT_TRUE(File.Close());
        EXPECT_FALSE(File.IsOpen());
        // A write after Close has to fail and leave the file alone; the comparison below would
        // show the extra line.
        EXPECT_FALSE(File.Write("late\r\n"));
    }
    // Binary mode makes the comparison cover the CR LF bytes as written.
    std::FILE* Read = std::fopen(Path.c_str(), "rb");
    ASSERT_NE(Read, nullptr);
    char Buffer[64] = {};
    const std::size_t Count = std::fread(Buffer, 1, sizeof(Buffer), Read);
    std::fclose(Read);
    EXPECT_EQ(std::string(Buffer, Count), "a,b\r\n1,2\r\n");

    FKorvathTelemetryFile Missing;
    // Open does not create missing folders; it reports the failure instead.
    EXPECT_FALSE(Missing.Open(Folder + "/no/such/folder/rows.csv"));

    // This Linux device can be opened but refuses data for lack of space. Write can only notice
    // that by pushing the row out at once instead of leaving it in a buffer. The check is skipped
    // on systems without the device.
    if (std::filesystem::exists("/dev/full"))
    {
        FKorvathTelemetryFile Full;
        ASSERT_TRUE(Full.Open("/dev/full"));
        EXPECT_FALSE(Full.Write("row\r\n"));
    }
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
}
