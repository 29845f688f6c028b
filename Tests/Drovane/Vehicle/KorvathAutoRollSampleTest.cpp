/*
 * Checks what is derived from recorded automatic roll samples: the force on nozzles a phase does
 * not allow, the CSV trace, and the names of the files written beside a report. The force test
 * loads one nozzle in one phase and looks at the result. The trace test writes three equal samples
 * and splits the text back into lines to check header, column counts and number format. The path
 * test needs no samples.
 */
#include "Drovane/Vehicle/KorvathAutoRollSample.h"

#include "Drovane/Vehicle/KorvathSideFilePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
std::size_t CountColumns(const std::string& Line)
{
    // A line has one more column than it has commas. Quoted cells are not understood, so a comma
    // inside a value would be counted as a separator.
    return static_cast<std::size_t>(std::count(Line.begin(), Line.end(), ',')) + 1;
}
} // namespace

TEST(KorvathAutoRollSample, ForbiddenForceCountsOnlyNozzlesOutsideThePhaseMask)
{
    struct FCase
    {
        const char* What;
        std::int32_t Phase;
        bool bDirect;
        std::int32_t Nozzle;
        double Expected;
    };
    // A nozzle's force counts in full when its phase does not allow it, and otherwise adds
    // nothing. Phase 2 allows nozzle 1 but not 0, and phase 3 allows 6 but not 7. Phase 20 lies
    // beyond the table and allows none. The last row repeats the nozzle refused in phase 6 without
    // direct nozzle control, and there the result is 0.
    const FCase Cases[] = {
        {"a right vertical in the roll's first phase", 2, true, 1, 0.0},
        {"a left vertical in the roll's first phase", 2, true, 0, 250.0},
        {"a left lateral with the right verticals and left laterals", 3, true, 6, 0.0},
        {"a right lateral with the right verticals and left laterals", 3, true, 7, 250.0},
        {"any nozzle while inverted", 6, true, 4, 250.0},
        {"a left vertical while braking", 10, true, 2, 0.0},
        {"a phase past the last commands nothing", 20, true, 3, 250.0},
        {"the pilot's own command is never forbidden", 6, false, 4, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        // A new sample for each case keeps the force of an earlier nozzle out of the result.
        FKorvathAutoRollSample Sample;
        Sample.Phase = Case.Phase;
        Sample.Command.DirectNozzles = Case.bDirect;
        Sample.Rcs.NozzleForcesN[static_cast<std::size_t>(Case.Nozzle)] = 250.0;
        EXPECT_EQ(GetAutoRollForbiddenForce(Sample), Case.Expected) << Case.What;
    }
}

TEST(KorvathAutoRollSample, TraceHasAHeaderAndOneFullRowPerSample)
{
    FKorvathAutoRollSample Sample;
    Sample.SimulatedSeconds = 6.125;
    Sample.Phase = 3;
    Sample.LoadedWheels = 0;
    Sample.TravelDegrees = 40.5;
    Sample.Chassis.Position = {1.0, 2.0, 3.5};
    Sample.Chassis.AngularVelocity = {2.0, 0.0, 0.0};
    Sample.Command.Flying = true;
    Sample.Command.DirectNozzles = true;
    Sample.Controls.bDriveInhibited = true;
    Sample.Gear = -1;
    Sample.Probe.Normal = {0.0, 0.0, 1.0};
    std::vector<FKorvathAutoRollSample> Samples(3, Sample);
    const std::string Csv = BuildAutoRollPhysicsCsv(Samples);

    std::vector<std::string> Lines;
    std::size_t Start = 0;
    while (Start < Csv.size())
    {
        const std::size_t End = Csv.find("\r\n", Start);
        // This has to stop the test, not just report. With npos, End + 2 would wrap round to 1 and
        // the loop would never end.
        ASSERT_NE(End, std::string::npos) << "every line ends with CR LF";
        Lines.push_back(Csv.substr(Start, End - Start));
        Start = End + 2;
    }
    // One header and three samples.
    ASSERT_EQ(Lines.size(), 4u);
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // line begins.
    EXPECT_EQ(Lines[0].rfind("time_s,phase,supports,continuous_roll_deg,x_m,", 0), 0u);
    EXPECT_NE(Lines[0].find(",nozzle7_n,nozzle7_target,nozzle7_valve,throttle,"), std::string::npos);
    // Nozzles are numbered 0 to 7 and wheels 0 to 3, so with three columns each they add 24 and 12
    // to the total of 72 checked next.
    EXPECT_NE(Lines[0].find(",wheel3_omega,wheel3_drive_nm,wheel3_brake_nm,terrain_z,"), std::string::npos);
    // 21 leading columns, 3 per nozzle, 10 of the driveline, 3 per wheel, 5 of the ground.
    EXPECT_EQ(CountColumns(Lines[0]), 21u + 24u + 10u + 12u + 5u);
    for (std::size_t Row = 1; Row < Lines.size(); ++Row)
    {
        EXPECT_EQ(CountColumns(Lines[Row]), CountColumns(Lines[0])) << "row " << Row;
    }
    // Real numbers have nine decimals, while the phase and the number of loaded wheels are written
    // as plain integers.
    EXPECT_EQ(Lines[1].rfind("6.125000000,3,0,40.500000000,1.000000000,2.000000000,3.500000000,", 0), 0u);
    // The roll rate is the angular velocity along the body's x axis; flying and direct-nozzle control as 0/1.
    EXPECT_NE(Lines[1].find(",2.000000000,1,1,"), std::string::npos);
    EXPECT_NE(Lines[1].find(",1,-1,"), std::string::npos) << "drive inhibited and the reverse gear";
    // The last twelve characters are a comma and the eleven of 1.000000000, the z part of the
    // ground normal set above. This also shows that no separator follows the last column.
    EXPECT_EQ(Lines[1].substr(Lines[1].size() - 12), ",1.000000000");
}

TEST(KorvathAutoRollSample, SideFilesGoBesideTheReportNamedAfterIt)
{
    struct FCase
    {
        const char* Report;
        std::int32_t Phase;
        const char* Capture;
        const char* Trace;
    };
    // Only the last extension is dropped, so run.v2.json keeps its .v2, and a report without an
    // extension just gets the suffix. The phase is padded to two digits, which turns 1 into 01 and
    // leaves 11 as it is.
    const FCase Cases[] = {
        {"out/run.json", 1, "out/run_Phase01.png", "out/run_Physics.csv"},
        {"out/run", 11, "out/run_Phase11.png", "out/run_Physics.csv"},
        {"out/run.v2.json", 7, "out/run.v2_Phase07.png", "out/run.v2_Physics.csv"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetAutoRollPhaseCapturePath(Case.Report, Case.Phase), Case.Capture) << Case.Report;
        EXPECT_EQ(GetSideFilePath(Case.Report, "_Physics.csv"), Case.Trace) << Case.Report;
    }
}
