/*
 * Runs the vehicle in a live game and checks its validation report, its headlight diagnostics and
 * the pedal controls of its brake scenarios. Two tests run a few frames and then call
 * WriteValidationReport themselves with chosen arguments, which lets them look at key order and
 * failure sentences without a full run. The last test lets a run finish and checks the files it
 * leaves on disk, down to their bytes. In each test the engine starts first and the vehicle is
 * taken from its world afterwards, so the pointer is good only until the engine stops.
 */
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Binary mode keeps carriage returns and leading bytes as they are on disk, which the checks on
// line ends need. A file that cannot be opened gives nullopt, while an empty one gives an empty
// string.
std::optional<std::string> ReadBytes(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File)
    {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

std::size_t CountOf(const std::string& Text, const std::string& Part)
{
    std::size_t Count = 0;
    // The search goes on one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
    {
        ++Count;
    }
    return Count;
}

// Positions count from 0, so fourth place is 3; a missing key gives -1.
std::ptrdiff_t IndexOf(const std::vector<std::string>& Keys, const std::string& Key)
{
    const auto Found = std::find(Keys.begin(), Keys.end(), Key);
    return Found == Keys.end() ? -1 : Found - Keys.begin();
}
} // namespace

TEST_F(KorvathVehicleTestWorld, ReportKeepsPassedInFourthPlaceOrThirdWithoutTheTracksMaterials)
{
    StartOn(KorvathMaps::BasicTest, "KorvathTest=Static");
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(3);
    struct FCase
    {
        const char* Name;
        std::shared_ptr<const FJsonObject> Precache;
        std::ptrdiff_t Expected;
    };
    // What counts is whether the pointer is null, not what the object holds: an empty material
    // report still takes a place ahead of "passed" and moves it from 2 to 3.
    const FCase Cases[] = {
        {"with the track's material report", std::make_shared<const FJsonObject>(), 3},
        {"without it", nullptr, 2},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // A new report, flag and failure list for each case, as keys left from the first would
        // shift the positions in the second.
        FJsonObject Report;
        bool bPassed = true;
        std::vector<std::string> Failures;
        Car->WriteValidationReport(Report, bPassed, Failures, Car->GetStateSnapshot(), Car->GetConfigurationSnapshot(),
                                   Car->BuildModelAudit(), Case.Precache, 1.0, 1.0, std::nullopt, std::nullopt);
        const std::vector<std::string> Keys = Report.GetKeys();
        EXPECT_EQ(IndexOf(Keys, "passed"), Case.Expected);
        // The sections in their order, all before the thruster report, and the lights after the contact batch.
        EXPECT_LT(IndexOf(Keys, "finalZM"), IndexOf(Keys, "wheelCollision"));
        EXPECT_LT(IndexOf(Keys, "wheelCollision"), IndexOf(Keys, "massDistribution"));
        EXPECT_LT(IndexOf(Keys, "massDistribution"), IndexOf(Keys, "brakeTestActions"));
        EXPECT_LT(IndexOf(Keys, "brakes"), IndexOf(Keys, "rcs"));
        EXPECT_LT(IndexOf(Keys, "contactOptimization"), IndexOf(Keys, "rearLights"));
        EXPECT_LT(IndexOf(Keys, "auxiliaryLights"), IndexOf(Keys, "frontLights"));
        // No projection found a segment: the distances are written as null.
        const std::optional<FJsonValue> Distance = Report.GetField("distanceToRouteM");
        // The key must be present and hold null; a report that leaves it out stops here, before
        // the empty optional is read.
        ASSERT_TRUE(Distance.has_value());
        EXPECT_TRUE(Distance->IsNull());
    }
}

// A section that fails after an earlier one has failed still names itself: the wheel-collision section fails on a
// lost drive state, the brake section on a modes scenario whose changes never ran.
TEST_F(KorvathVehicleTestWorld, EveryFailingSectionNamesItselfAfterAnEarlierFailure)
{
    StartOn(KorvathMaps::BasicTest, "KorvathTest=Static");
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(3);
    // Both are set after the frames have run, so those frames still follow the Static profile from
    // the command line.
    Car->ModePreservationFailures = 1;
    Car->TestProfile = "BrakeModes";
    FJsonObject Report;
    bool bPassed = true;
    std::vector<std::string> Failures;
    Car->WriteValidationReport(Report, bPassed, Failures, Car->GetStateSnapshot(), Car->GetConfigurationSnapshot(),
                               Car->BuildModelAudit(), nullptr, 1.0, 1.0, std::nullopt, std::nullopt);
    EXPECT_FALSE(bPassed);
    // Compares whole sentences and ignores their order, so further failures in the list do no
    // harm.
    const auto Has = [&Failures](const std::string& Sentence)
    { return std::find(Failures.begin(), Failures.end(), Sentence) != Failures.end(); };
    EXPECT_TRUE(Has("the wheel-collision section failed"));
    EXPECT_TRUE(Has("the brake section failed"));
}

TEST_F(KorvathVehicleTestWorld, FrontLightSamplesComeInTheirKindsAndIndices)
{
    StartOn(KorvathMaps::BasicTest);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(2);
    const FJsonObject Lights = Car->BuildHeadlightDiagnostics();
    std::vector<FJsonValue> Samples;
    ASSERT_TRUE(Lights.TryGetArrayField("samples", Samples));
    // The full list in order: twice six cores and a halo make 14, the 22 gauge marks bring it to
    // 36 and the last four to 40.
    std::vector<std::pair<std::string, int>> Expected;
    for (const int Side : {-1, 1})
    {
        for (int Index = 0; Index < 6; ++Index)
        {
            // Core indices run on across the sides: side -1 gives 0 to 5 and side 1 gives 6 to 11.
            // The halo uses the side itself, -1 or 1, as its index.
            Expected.emplace_back("frontCore", (Side + 1) * 3 + Index);
        }
        Expected.emplace_back("frontHalo", Side);
    }
    for (int Mark = 0; Mark < 22; ++Mark)
    {
        Expected.emplace_back("gaugeMark", Mark);
    }
    Expected.insert(Expected.end(), {{"dashboard", 0}, {"dashboard", 1}, {"seat", 0}, {"headrest", 0}});
    // Must stop on a mismatch, since the loop below reads Expected at the positions of Samples.
    ASSERT_EQ(Samples.size(), Expected.size());
    for (std::size_t At = 0; At < Samples.size(); ++At)
    {
        FJsonObject Sample;
        ASSERT_TRUE(Samples[At].TryGetObject(Sample));
        std::string Kind;
        // No expected index is -9, so a sample without the field cannot match by chance; -1 would
        // not do, as a halo uses it.
        double Index = -9.0;
        bool bProjected = false;
        EXPECT_TRUE(Sample.TryGetStringField("kind", Kind));
        EXPECT_TRUE(Sample.TryGetNumberField("index", Index));
        EXPECT_TRUE(Sample.TryGetBoolField("projected", bProjected));
        EXPECT_EQ(Kind, Expected[At].first) << At;
        EXPECT_EQ(Index, Expected[At].second) << At;
    }
    bool bHeadlights = false;
    EXPECT_TRUE(Lights.TryGetBoolField("headlights", bHeadlights));
    EXPECT_TRUE(bHeadlights);
}

// The scenario time is passed in as an argument, so no frames need to run between cases; changing
// TestProfile is enough to switch scenario.
TEST_F(KorvathVehicleTestWorld, BrakePilotFollowsItsScenarioByNameInAnyCase)
{
    StartOn(KorvathMaps::BasicTest);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    struct FCase
    {
        const char* Name;
        double Time; // s
        // A negative value means that any throttle above zero will do, for controls whose exact
        // amount is not fixed here.
        double Throttle;
        double Brake;
    };
    // Several times sit on both sides of a switch and show that the later phase owns the boundary:
    // "brakehold" brakes fully at 3.9 s and has let go at exactly 4.0 s.
    const FCase Cases[] = {
        {"brakehold", 3.9, 0.0, 1.0},
        {"brakehold", 4.0, 0.0, 0.0},
        {"BrakeHoldReverse", 9.0, 0.0, 1.0},
        {"BrakeLaunch", 4.0, 0.35, 0.0},
        {"BrakeLaunch", 12.0, 0.0, 1.0},
        {"BrakeDescentSlippery", 12.9, 0.0, 0.0},
        {"BrakeCold", 5.0, 0.0, 1.0},
        {"BrakeModes", 8.9, 0.3, 0.0},
        {"BrakeModes", 9.0, 0.0, 1.0},
        // The simulated pedals: released before 3 s and after 8 s the brake is pressed fully.
        {"Brake", 2.0, 0.0, 0.0},
        {"Brake", 8.0, 0.0, 1.0},
        // A lost brake pedal gives the fail-safe controls at once.
        {"BrakeDisconnect", 6.9, -1.0, 0.0},
        {"BrakeDisconnect", 7.0, 0.0, 1.0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Name) + " at " + std::to_string(Case.Time));
        Car->TestProfile = Case.Name;
        const FKorvathDriverInput Controls = Car->GetBrakeTestControls(Case.Time);
        if (Case.Throttle >= 0.0)
        {
            EXPECT_DOUBLE_EQ(Controls.Throttle, Case.Throttle);
        }
        else
        {
            EXPECT_GT(Controls.Throttle, 0.0);
        }
        EXPECT_DOUBLE_EQ(Controls.Brake, Case.Brake);
    }
}

TEST_F(KorvathVehicleTestWorld, LoadedRearRunReportsItsMassAndSettlesOnItsWeight)
{
    // Placed in the folder StartOn creates, so TearDown removes it with the rest.
    const std::string Configuration = TestSavedDir() + "/Vehicle.json";
    StartOn(KorvathMaps::BasicTest, "KorvathTest=SuspensionRear KorvathConfigurationPath=" + Configuration);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    // 1082 frames, just over 18 s of driving, by which time the report must be written.
    RunFrames(18 * 60 + 2);
    ASSERT_TRUE(Car->bValidationReportWritten);
    EXPECT_EQ(FExitRequest::GetExitCode(), 0) << FExitRequest::GetReason();

    const std::optional<std::string> Text = ReadBytes(SavedDir + "/Validation/SuspensionRear.json");
    ASSERT_TRUE(Text.has_value());
    // The file opens with the three-byte UTF-8 mark, which is cut off before parsing below.
    EXPECT_EQ(Text->substr(0, 3), "\xEF\xBB\xBF");
    // Every "\r\n" holds one "\n", so equal counts mean that no line ends in a bare newline.
    EXPECT_EQ(CountOf(*Text, "\n"), CountOf(*Text, "\r\n"));
    // Exactly one tab after the newline picks out the top-level key; a "passed" in a nested
    // section is indented deeper and not counted.
    EXPECT_EQ(CountOf(*Text, "\n\t\"passed\""), 1u);
    const std::optional<FJsonObject> Report = FJson::ParseObject(Text->substr(3));
    ASSERT_TRUE(Report.has_value());
    EXPECT_EQ(IndexOf(Report->GetKeys(), "passed"), 3);
    bool bPassed = false;
    EXPECT_TRUE(Report->TryGetBoolField("passed", bPassed));
    EXPECT_TRUE(bPassed);
    FJsonObject Mass;
    ASSERT_TRUE(Report->TryGetObjectField("massDistribution", Mass));
    double Expected = 0.0;
    EXPECT_TRUE(Mass.TryGetNumberField("expectedMassKg", Expected));
    EXPECT_EQ(Expected, 2265.0);
    // The support ratio divides each settled frame's tyre loads by the whole weight, axles included.
    double Ratio = 0.0;
    EXPECT_TRUE(Report->TryGetNumberField("settledSupportRatio", Ratio));
    const FKorvathSuspensionTestRecord& Test = Car->SuspensionTest;
    // Enough settled frames for the mean to say something, and never a division by zero below.
    ASSERT_GT(Test.SettledSupportSamples, 20);
    // Since the ratio is the load sum divided by weight and sample count, dividing the sum by the
    // ratio and the count gives back the weight used. The reported 2265 kg alone would give 2265 *
    // 9.81 = 22219.65, so leaving out the axles fails here.
    EXPECT_NEAR(Test.SettledSupportSum / Ratio / Test.SettledSupportSamples, 24083.55, 1e-5);

    // The file ends holding the test's configuration.
    const std::optional<std::string> Saved = ReadBytes(Configuration);
    ASSERT_TRUE(Saved.has_value());
    const std::optional<FJsonObject> Written = FJson::ParseObject(Saved->substr(3));
    ASSERT_TRUE(Written.has_value());
    double Cargo = 0.0;
    double RearSpring = 0.0;
    EXPECT_TRUE(Written->TryGetNumberField("CargoMass", Cargo));
    EXPECT_TRUE(Written->TryGetNumberField("RearSpringRate", RearSpring));
    EXPECT_EQ(Cargo, 350.0);
    // The load changes the cargo only: the rear spring must still equal that of a default
    // configuration.
    EXPECT_EQ(RearSpring, FKorvathVehicleConfiguration().RearSpringRate);
}
