// The end-of-run report carries the environment's time of day, its lit route lights and the zone the vehicle ends in.
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using KorvathVehicleTimeOfDayReport = KorvathVehicleTestWorld;
} // namespace

// Each case runs a whole game on its own engine, from start to written report, and then reads the
// report back from disk. A failed ASSERT leaves the test at once, and TearDown then stops the
// engine.
TEST_F(KorvathVehicleTimeOfDayReport, ReportHoldsTheHourNightCycleLitRouteLightsAndZoneInOrder)
{
    struct FCase
    {
        const char* Hour;
        double ReportedHour;
        bool bNight;
        double LitRouteLights;
    };
    const FCase Cases[] = {{"23", 23.0, true, 15.0}, {"12", 12.0, false, 0.0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Hour);
        // The folder name comes from the process and the test, not the case, so the second run
        // finds the first run's r.json still there. That is why the loop below waits for the new
        // vehicle's flag and not for the file.
        const std::string Report = TestSavedDir() + "/r.json";
        StartOn(KorvathMaps::ObstacleCourse,
                std::string("KorvathTest=Static KorvathHour=") + Case.Hour + " KorvathReport=" + Report);
        AKorvathVehicle* Car = Vehicle();
        // At most 7200 frames, 120 s at 60 per second. Stepping one frame at a time ends the loop
        // on the frame that wrote the report, so the vehicle has not driven on when its zone is
        // read.
        for (int Frame = 0; Frame < 120 * 60 && !Car->bValidationReportWritten; ++Frame)
        {
            RunFrames(1);
        }
        ASSERT_TRUE(Car->bValidationReportWritten);
        const AKorvathEnvironment* Environment = Car->SceneController.Get();
        ASSERT_NE(Environment, nullptr);
        // Read before StopEngine, which shuts the engine down and collects garbage; Car and
        // Environment must not be used after it.
        const std::string Zone = Environment->GetSectorNameAt(Car->GetActorLocation());
        StopEngine();

        std::string Text;
        ASSERT_EQ(FFileHelper::LoadFileToString(Text, Report), EFileReadStatus::Ok);
        const std::optional<FJsonObject> Object = FJson::ParseObject(Text);
        ASSERT_TRUE(Object.has_value());
        const std::vector<std::string> Keys = Object->GetKeys();
        const std::vector<std::string> Expected = {"hour", "night", "dayNightCycle", "activeRouteLights", "zone"};
        const auto First = std::find(Keys.begin(), Keys.end(), Expected.front());
        // If "hour" is missing, First is the end and the distance is 0, so the test stops here
        // before the range below could run past the end.
        ASSERT_GE(Keys.end() - First, static_cast<std::ptrdiff_t>(Expected.size()));
        EXPECT_EQ(std::vector<std::string>(First, First + static_cast<std::ptrdiff_t>(Expected.size())), Expected)
            << "one block, in this order";

        double Number = -1.0;
        bool bFlag = false;
        std::string Name;
        EXPECT_TRUE(Object->TryGetNumberField("hour", Number));
        EXPECT_EQ(Number, Case.ReportedHour);
        EXPECT_TRUE(Object->TryGetBoolField("night", bFlag));
        EXPECT_EQ(bFlag, Case.bNight);
        EXPECT_TRUE(Object->TryGetBoolField("dayNightCycle", bFlag));
        EXPECT_FALSE(bFlag) << "a start hour stops the cycle";
        EXPECT_TRUE(Object->TryGetNumberField("activeRouteLights", Number));
        EXPECT_EQ(Number, Case.LitRouteLights);
        EXPECT_TRUE(Object->TryGetStringField("zone", Name));
        EXPECT_EQ(Name, Zone);
        EXPECT_FALSE(Name.empty());
    }
}
