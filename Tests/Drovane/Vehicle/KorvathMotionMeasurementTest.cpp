/*
 * Checks how chassis velocities become accelerations, step by step, and how the results are
 * recorded and judged. A measurement is fed one step at a time and keeps the previous velocity,
 * the filter and the peaks between calls, so the order of the steps matters and the tests start
 * from a fresh one. The remaining tests cover the thrust banks, the CSV text, the pass verdict and
 * the CSV path, which need no such history.
 */
#include "KorvathCsvTestSupport.h"

#include "Drovane/Vehicle/KorvathMotionMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double Pi = 3.14159265358979323846;

// A chassis with the given heading and pitch (degrees) whose rows are its forward, right and up axes, moving at V.
FKorvathChassisState MakeChassis(double YawDegrees, double PitchDegrees, const FKorvathCourseVector& V)
{
    const double Yaw = YawDegrees * Pi / 180.0;
    const double Pitch = PitchDegrees * Pi / 180.0;
    const double Cy = std::cos(Yaw), Sy = std::sin(Yaw), Cp = std::cos(Pitch), Sp = std::sin(Pitch);
    FKorvathChassisState Chassis;
    // The rows are unit vectors at right angles, so a world vector's part along a body axis is its
    // dot product with that row. There is no roll, which keeps the right axis level.
    Chassis.Rotation.Rows[0] = {Cp * Cy, Cp * Sy, Sp};
    Chassis.Rotation.Rows[1] = {-Sy, Cy, 0.0};
    Chassis.Rotation.Rows[2] = {-Sp * Cy, -Sp * Sy, Cp};
    Chassis.LinearVelocity = V;
    return Chassis;
}

FKorvathChassisState AtRest()
{
    return MakeChassis(0.0, 0.0, {0.0, 0.0, 0.0});
}

FKorvathCourseVector Scaled(const FKorvathCourseVector& V, double S)
{
    return {V.X * S, V.Y * S, V.Z * S};
}

} // namespace

TEST(KorvathMotionMeasurement, FirstStepIsAcceptedWithoutAnAcceleration)
{
    FKorvathMotionMeasurement M;
    // An acceleration needs two velocities. If the history started from zero instead, this step
    // would report 3.0 / 0.005 = 600 m/s2 along x.
    UpdateMotionMeasurement(M, 0.005, MakeChassis(0.0, 0.0, {3.0, 0.0, -1.5}));
    EXPECT_FALSE(M.Snapshot.bValid);
    EXPECT_TRUE(M.bHasPreviousVelocity);
    EXPECT_EQ(M.Snapshot.AcceptedSteps, 1u);
    EXPECT_EQ(M.Snapshot.InvalidSamples, 0u);
    EXPECT_DOUBLE_EQ(M.Snapshot.MeasuredSeconds, 0.005);
    EXPECT_DOUBLE_EQ(M.Snapshot.LastVerticalVelocity, -1.5);

    // The same velocity again gives a valid reading of exactly zero, which differs from having no
    // reading.
    UpdateMotionMeasurement(M, 0.005, MakeChassis(0.0, 0.0, {3.0, 0.0, -1.5}));
    EXPECT_TRUE(M.Snapshot.bValid);
    EXPECT_EQ(M.Snapshot.RawWorldAcceleration[0], 0.0);
}

TEST(KorvathMotionMeasurement, RefusedStepsCountAndRestartTheHistory)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct FCase
    {
        const char* Name;
        double Dt;
        FKorvathChassisState Chassis;
        bool bCounted; // false: the step is ignored altogether
    };
    // A single element that is not finite is enough to refuse the whole pose.
    FKorvathChassisState BadRotation = AtRest();
    BadRotation.Rotation.Rows[1].Y = Inf;
    // A refused step counts as invalid and breaks the history. A zero or NaN step is passed over
    // instead, leaving the count and the history as they were.
    const FCase Cases[] = {
        {"over-long step", 0.3, AtRest(), true},
        {"negative step", -0.005, AtRest(), true},
        {"velocity not finite", 0.005, MakeChassis(0.0, 0.0, {NaN, 0.0, 0.0}), true},
        {"rotation not finite", 0.005, BadRotation, true},
        {"zero step", 0.0, AtRest(), false},
        {"NaN step", NaN, AtRest(), false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathMotionMeasurement M;
        // Two accepted steps make the reading valid first, so that the case can show whether it is
        // lost. They also account for the 2 steps and 0.01 s expected below.
        UpdateMotionMeasurement(M, 0.005, AtRest());
        UpdateMotionMeasurement(M, 0.005, AtRest());
        ASSERT_TRUE(M.Snapshot.bValid) << Case.Name;
        UpdateMotionMeasurement(M, Case.Dt, Case.Chassis);
        EXPECT_EQ(M.Snapshot.InvalidSamples, Case.bCounted ? 1u : 0u) << Case.Name;
        EXPECT_EQ(M.Snapshot.bValid, !Case.bCounted) << Case.Name;
        EXPECT_EQ(M.bHasPreviousVelocity, !Case.bCounted) << Case.Name;
        EXPECT_EQ(M.Snapshot.AcceptedSteps, 2u) << Case.Name;
        EXPECT_DOUBLE_EQ(M.Snapshot.MeasuredSeconds, 0.01) << Case.Name;

        // After a break the next step starts the history again without an acceleration, even at a new speed.
        UpdateMotionMeasurement(M, 0.005, MakeChassis(0.0, 0.0, {50.0, 0.0, 0.0}));
        // Measured across the break, the jump from 0 to 50 m/s would read as 10000 m/s2. After an
        // ignored step the history is intact, so the reading stays valid.
        EXPECT_EQ(M.Snapshot.bValid, !Case.bCounted) << Case.Name;
    }
}

TEST(KorvathMotionMeasurement, FilterReachesSixtyThreePercentAfterItsTimeConstant)
{
    FKorvathMotionMeasurement M;
    // Ten of these steps make 0.045 s, the filter's time constant.
    const double Dt = 0.0045;
    double Speed = 0.0;
    // This step only supplies the first velocity, so the filter sees exactly the ten accelerations
    // from the loop.
    UpdateMotionMeasurement(M, Dt, MakeChassis(0.0, 0.0, {Speed, 0.0, 0.0}));
    for (int Step = 0; Step < 10; ++Step)
    {
        Speed += 1.0 * Dt;
        UpdateMotionMeasurement(M, Dt, MakeChassis(0.0, 0.0, {Speed, 0.0, 0.0}));
    }
    // The filter starts from zero and must decay by exp(-Dt / 0.045) per step to meet this
    // tolerance. A plain weight of Dt / 0.045 = 0.1 would give 1 - 0.9^10 = 0.651 instead of
    // 0.632.
    EXPECT_NEAR(M.Snapshot.FilteredWorldAcceleration[0], 1.0 - std::exp(-1.0), 1e-9);
    EXPECT_NEAR(M.Snapshot.RawWorldAcceleration[0], 1.0, 1e-9);
    EXPECT_NEAR(M.Snapshot.FilteredLocalAcceleration[0], 1.0 - std::exp(-1.0), 1e-9);
}

TEST(KorvathMotionMeasurement, LocalAccelerationLiesAlongTheBodyAxes)
{
    struct FCase
    {
        double Yaw;
        double Pitch;
    };
    // The headings cover several quadrants, and the last pose adds pitch, so swapped axes or a
    // wrong sign would show.
    const FCase Cases[] = {{0.0, 0.0}, {30.0, 0.0}, {90.0, 0.0}, {-135.0, 0.0}, {180.0, 0.0}, {60.0, 20.0}};
    for (const FCase& Case : Cases)
    {
        const FKorvathChassisState Pose = MakeChassis(Case.Yaw, Case.Pitch, {});
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            // 2 m/s2 along one body axis; the body-axis reading must be 2 on that axis and 0 on the others.
            const FKorvathCourseVector Along = Pose.Rotation.Rows[Axis];
            FKorvathMotionMeasurement M;
            FKorvathChassisState Chassis = Pose;
            UpdateMotionMeasurement(M, 0.01, Chassis);
            // 0.02 m/s gained in 0.01 s is the 2 m/s2 wanted along the axis. The pose is
            // unchanged, so only the velocity contributes.
            Chassis.LinearVelocity = Scaled(Along, 0.02);
            UpdateMotionMeasurement(M, 0.01, Chassis);
            ASSERT_TRUE(M.Snapshot.bValid);
            for (int Local = 0; Local < 3; ++Local)
            {
                EXPECT_NEAR(M.Snapshot.RawLocalAcceleration[Local], Local == Axis ? 2.0 : 0.0, 1e-9)
                    << "yaw " << Case.Yaw << " pitch " << Case.Pitch << " axis " << Axis << " local " << Local;
            }
        }
    }
}

TEST(KorvathMotionMeasurement, FreeFallReadsMinusOneGInWorldZ)
{
    FKorvathMotionMeasurement M;
    double Vz = 0.0;
    for (int Step = 0; Step < 200; ++Step)
    {
        // The velocity is passed before it is lowered, so the first step is at rest and the other
        // 199 each see a drop of 0.04905 m/s.
        UpdateMotionMeasurement(M, 0.005, MakeChassis(45.0, 0.0, {0.0, 0.0, Vz}));
        Vz -= 9.81 * 0.005;
    }
    // Gravity is not taken out: the reading is the change of velocity, unlike an accelerometer,
    // which shows zero in free fall.
    EXPECT_NEAR(M.Snapshot.RawWorldAcceleration[2], -9.81, 1e-9);
    // The fall lasts about 22 time constants, which leaves the filter only some 2e-9 short of the
    // full value.
    EXPECT_NEAR(M.Snapshot.FilteredWorldAcceleration[2], -9.81, 1e-6);
    EXPECT_NEAR(M.Snapshot.RawLocalAcceleration[2], -9.81, 1e-9);
}

TEST(KorvathMotionMeasurement, PeakIsHeldForItsTimeThenTakesTheCurrentValue)
{
    FKorvathMotionMeasurement M;
    // An eighth of a second is exact in binary, so ten steps add up to exactly 1.25 s and the end
    // of the hold falls on a definite step.
    const double Dt = 0.125;
    double Speed = 0.0;
    UpdateMotionMeasurement(M, Dt, MakeChassis(0.0, 0.0, {Speed, 0.0, 0.0}));
    // Turns a wanted acceleration into the next velocity. Speed is captured by reference because
    // it has to build up across calls.
    const auto StepWith = [&](double Acceleration)
    {
        Speed += Acceleration * Dt;
        UpdateMotionMeasurement(M, Dt, MakeChassis(0.0, 0.0, {Speed, 0.0, 0.0}));
    };
    // The peak takes the raw acceleration with its sign; the filtered value would still be well
    // short of -10 after one step.
    StepWith(-10.0);
    EXPECT_DOUBLE_EQ(M.Snapshot.PeakLocalAcceleration[0], -10.0);
    // Nine steps reach 1.125 s, still inside the hold, and 2.0 is smaller in size than the held
    // peak.
    for (int Step = 1; Step < 10; ++Step)
    {
        StepWith(2.0);
        EXPECT_NEAR(M.Snapshot.PeakLocalAcceleration[0], -10.0, 1e-9) << "step " << Step;
    }
    StepWith(3.0); // 1.25 s after the peak
    EXPECT_NEAR(M.Snapshot.PeakLocalAcceleration[0], 3.0, 1e-9);
    StepWith(-4.0); // larger in size: taken at once
    EXPECT_NEAR(M.Snapshot.PeakLocalAcceleration[0], -4.0, 1e-9);
}

TEST(KorvathMotionMeasurement, BanksPairNozzlesAndCountOnlyRealThrust)
{
    FKorvathRcsSettings Settings;
    Settings.VerticalThrustN = 1000.0;
    Settings.HorizontalThrustN = 300.0;
    // The forces include a negative, a NaN and one above the rating, so that each kind of bad or
    // excessive value falls into a bank with a known result.
    const std::array<double, 8> Forces = {500.0, 2500.0, -40.0, std::numeric_limits<double>::quiet_NaN(),
                                          150.0, 0.0,    150.0, 100.0};

    // Without the thrusters installed, forces and ratings are both ignored and the banks read
    // zero.
    Settings.Installed = false;
    for (const FKorvathThrustBank& Bank : ComputeThrustBanks(Settings, Forces))
    {
        EXPECT_EQ(Bank.ForceN, 0.0);
        EXPECT_EQ(Bank.RatedN, 0.0);
        EXPECT_EQ(Bank.Fraction, 0.0);
    }

    Settings.Installed = true;
    const std::array<FKorvathThrustBank, 4> Banks = ComputeThrustBanks(Settings, Forces);
    // Force, rating and fraction for each bank. The rating is two nozzles' thrust, 2 x 1000 or 2 x
    // 300 N. Only the fraction is capped: the second bank still reports its full 2500 N. The last
    // bank joins nozzles 5 and 7.
    const FKorvathThrustBank Expected[4] = {
        {500.0, 2000.0, 0.25}, // nozzles 0 and 2 (negative ignored)
        {2500.0, 2000.0, 1.0}, // nozzles 1 and 3 (NaN ignored), capped at full scale
        {300.0, 600.0, 0.5},   // nozzles 4 and 6
        {100.0, 600.0, 100.0 / 600.0},
    };
    for (std::size_t Bank = 0; Bank < 4; ++Bank)
    {
        EXPECT_DOUBLE_EQ(Banks[Bank].ForceN, Expected[Bank].ForceN) << "bank " << Bank;
        EXPECT_DOUBLE_EQ(Banks[Bank].RatedN, Expected[Bank].RatedN) << "bank " << Bank;
        EXPECT_DOUBLE_EQ(Banks[Bank].Fraction, Expected[Bank].Fraction) << "bank " << Bank;
    }
}

TEST(KorvathMotionMeasurement, CsvHasFiftyColumnsWithTheBodyAxesAsRows)
{
    FKorvathMotionSample Sample;
    Sample.SimulatedTime = 1.25;
    Sample.DeltaTime = 0.005;
    // A 30 degree heading makes the rows differ from the columns, so a transposed matrix would be
    // noticed.
    Sample.Chassis = MakeChassis(30.0, 0.0, {1.0, 2.0, 3.0});
    Sample.Motion.bValid = true;
    Sample.Motion.PeakLocalAcceleration[2] = -7.5;
    Sample.NozzleForcesN[7] = 42.0;
    Sample.Banks[3] = {1.0, 2.0, 0.5};
    const std::string Csv = BuildMotionCsv({Sample, Sample});

    std::vector<std::string> Lines;
    std::size_t Start = 0;
    // Each line must end in CR LF, the last one included, or the search finds no end and the test
    // stops.
    while (Start < Csv.size())
    {
        const std::size_t End = Csv.find("\r\n", Start);
        ASSERT_NE(End, std::string::npos);
        Lines.push_back(Csv.substr(Start, End - Start));
        Start = End + 2;
    }
    ASSERT_EQ(Lines.size(), 3u);
    for (const std::string& Line : Lines)
    {
        // The lines were cut at CR LF, so a line feed found here would be a bare one.
        EXPECT_EQ(Line.find('\n'), std::string::npos);
        EXPECT_EQ(KorvathCsvTest::SplitFields(Line).size(), KorvathMotionCsvColumns) << Line;
    }
    const std::vector<std::string> Names = KorvathCsvTest::SplitFields(Lines[0]);
    // The fixed positions pin the column order for readers that go by index: nine axis components
    // from 21 to 29, nozzles up to 37, then three values for each of four banks up to 49.
    EXPECT_EQ(Names[21], "fx");
    EXPECT_EQ(Names[29], "uz");
    EXPECT_EQ(Names[37], "nozzle7_n");
    EXPECT_EQ(Names[49], "bank3_fraction");
    const std::vector<std::string> Row = KorvathCsvTest::SplitFields(Lines[1]);
    // Numbers have nine fixed decimals, while the valid flag is written as 1.
    EXPECT_EQ(Row[0], "1.250000000");
    EXPECT_EQ(Row[2], "1");
    EXPECT_EQ(Row[20], "-7.500000000");
    // The forward axis at a 30 degree heading, not the first column of the matrix.
    EXPECT_NEAR(std::stod(Row[21]), std::cos(Pi / 6.0), 1e-9);
    EXPECT_NEAR(std::stod(Row[22]), std::sin(Pi / 6.0), 1e-9);
    // The right axis has x = -0.5. Written by columns, this field and column 22 would have their
    // signs exchanged.
    EXPECT_NEAR(std::stod(Row[24]), -std::sin(Pi / 6.0), 1e-9);
    EXPECT_EQ(Row[37], "42.000000000");
    EXPECT_EQ(Row[49], "0.500000000");
}

TEST(KorvathMotionMeasurement, VerdictNeedsMoreThanFiveHundredCleanSamplesAndAWellPlacedPanel)
{
    struct FCase
    {
        const char* Name;
        FKorvathMotionVerdictInputs Inputs;
        bool bPassed;
    };
    // The counts sit just inside their limits, with 501 samples and 31 panel frames, so the
    // failing cases below can go one lower.
    const FKorvathMotionVerdictInputs Good{true, 501, 0, true, 31, 0};
    // Changes a copy of the good inputs, so each failing case differs in one condition and shows
    // that this condition alone is enough to fail.
    const auto With = [&](auto Change)
    {
        FKorvathMotionVerdictInputs Inputs = Good;
        Change(Inputs);
        return Inputs;
    };
    const FCase Cases[] = {
        {"all met with 501 samples", Good, true},
        {"500 samples", With([](auto& I) { I.SampleCount = 500; }), false},
        {"CSV not saved", With([](auto& I) { I.bCsvSaved = false; }), false},
        {"one invalid sample", With([](auto& I) { I.InvalidSamples = 1; }), false},
        {"no game HUD", With([](auto& I) { I.bGameHud = false; }), false},
        {"30 panel frames", With([](auto& I) { I.HudFrames = 30; }), false},
        {"one overlapping frame", With([](auto& I) { I.HudOverlapFrames = 1; }), false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsMotionRunPassing(Case.Inputs), Case.bPassed) << Case.Name;
    }
}

TEST(KorvathMotionMeasurement, CsvSitsBesideTheReport)
{
    // The ending is replaced where there is one, otherwise the suffix is simply added. The folder
    // is kept, and a bare file name gets none.
    EXPECT_EQ(GetMotionCsvPath("/runs/a/Drive.json"), "/runs/a/Drive_Motion.csv");
    EXPECT_EQ(GetMotionCsvPath("/runs/a/report"), "/runs/a/report_Motion.csv");
    EXPECT_EQ(GetMotionCsvPath("Drive.json"), "Drive_Motion.csv");
}
