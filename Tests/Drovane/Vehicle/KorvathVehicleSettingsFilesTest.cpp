/*
 * Drives a vehicle in a running world and checks the files it writes and reads: the telemetry and
 * motion tables of a drive, and the JSON vehicle settings when they are loaded, refused or saved.
 * The fixture reads files byte for byte, so that the byte-order mark and the line ends count, and
 * can supply a folder that exists before the engine does. Settings files have to be in place
 * before StartOn, because the vehicle takes them in while it starts. The telemetry table is read
 * after StopEngine, which closes it. Results are checked twice where possible, on the live vehicle
 * and on the disk.
 */
#include "KorvathCsvTestSupport.h"
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathTelemetryCsv.h"
#include "Drovane/Vehicle/KorvathVehicleConfigurationFile.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Paths.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <vector>

namespace
{
// Outside stays empty in tests that never call PrepareFolder, and TearDown then has nothing of its
// own to remove.
class KorvathVehicleSettingsFiles : public KorvathVehicleTestWorld
{
protected:
    // The file's bytes as they are on the disk, byte-order mark included.
    static std::string ReadBytes(const std::string& Path)
    {
        std::string Bytes;
        // Binary mode keeps CR LF as two bytes on platforms whose text mode would fold them into
        // one, which CsvLines could not tell from a bare LF.
        std::FILE* File = std::fopen(Path.c_str(), "rb");
        if (File == nullptr)
        {
            // A file that cannot be opened reads as empty text, so it is the caller's comparison
            // that fails.
            return Bytes;
        }
        char Buffer[65536];
        std::size_t Read = 0;
        // The last block is usually short, hence the append of Read bytes and not of the whole
        // buffer. A file of 70,000 bytes comes in as 65,536 and 4,464 bytes, and the next read
        // gives 0 and ends the loop.
        while ((Read = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0)
        {
            Bytes.append(Buffer, Read);
        }
        std::fclose(File);
        return Bytes;
    }

    // Lines of a BOM-led CR LF text, each without its line end; fails on a bare LF or a missing mark.
    static std::vector<std::string> CsvLines(const std::string& Bytes)
    {
        std::vector<std::string> Lines;
        // A fatal ASSERT needs a function that returns void, so a missing mark is recorded and the
        // split still goes on from byte 3.
        EXPECT_EQ(Bytes.substr(0, 3), "\xEF\xBB\xBF");
        std::size_t Start = 3;
        while (Start < Bytes.size())
        {
            // With "a,b" and "c,d" after the mark, the first pair is found at 6 and Start moves to
            // 8, the second at 11 and Start moves to 13. That is the size of the text, so the loop
            // ends with two lines and no empty third one.
            const std::size_t End = Bytes.find("\r\n", Start);
            if (End == std::string::npos)
            {
                ADD_FAILURE() << "text after the last CR LF";
                break;
            }
            Lines.push_back(Bytes.substr(Start, End - Start));
            // The split is at whole pairs, so a lone CR or LF stays inside its line and is caught
            // here.
            EXPECT_EQ(Lines.back().find_first_of("\r\n"), std::string::npos) << "line " << Lines.size();
            Start = End + 2;
        }
        return Lines;
    }

    // A folder of its own for files written before the engine starts.
    std::string PrepareFolder()
    {
        // The process id keeps test runs side by side apart, and the test's name does the same for
        // tests within one process.
        Outside =
            (std::filesystem::temp_directory_path() / ("drovane-vehicle-files-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
        std::filesystem::create_directories(Outside);
        return Outside;
    }

    void TearDown() override
    {
        KorvathVehicleTestWorld::TearDown();
        if (!Outside.empty())
        {
            // The error_code overloads do not throw, so a folder that resists removal does not
            // fail the test. Entries can be deleted only with write access to their folder, which
            // is why the owner's rights are set first.
            std::error_code Ignored;
            std::filesystem::permissions(Outside, std::filesystem::perms::owner_all, Ignored);
            std::filesystem::remove_all(Outside, Ignored);
        }
    }

    std::string Outside;
};

// A recovery point of the exhibition whose heading is well away from the axes, so that mixing up the rows and the
// columns of the chassis rotation shows.
std::int32_t SlantedRecoveryPoint()
{
    const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(GetExhibitionLayout());
    for (std::size_t Index = 0; Index < Points.size(); ++Index)
    {
        // Folding into one quarter turn measures the distance from the axes: -130 becomes 130 and
        // then 40, which is taken, while 180 becomes 0 and is passed over. The limits keep the
        // heading at least 25 degrees from the nearest axis.
        const double Yaw = std::fmod(std::abs(Points[Index].YawDegrees), 90.0);
        if (Yaw > 25.0 && Yaw < 65.0)
        {
            return static_cast<std::int32_t>(Index);
        }
    }
    // Zero also means that none was found, so the caller insists on a point above 0.
    return 0;
}
} // namespace

// One drive feeds three checks: the motion snapshot and its report, the motion table while the
// engine is still up, and the telemetry table once the engine has stopped.
TEST_F(KorvathVehicleSettingsFiles, DriveRunRecordsTelemetryAndTheMotionCsv)
{
    const std::int32_t Point = SlantedRecoveryPoint();
    ASSERT_GT(Point, 0) << "no slanted recovery point on the exhibition";
    StartOn(KorvathMaps::Exhibition,
            "KorvathTest=Drive KorvathMotionDiagnostics KorvathCheckpoint=" + std::to_string(Point));
    RunFrames(200);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    EXPECT_TRUE(Car->bTelemetryRecording);

    const FKorvathMotionSnapshot Motion = Car->GetMotionSnapshot();
    // More than 500 steps in 200 frames means over 2.5 accepted steps a frame, so the count cannot
    // come from one sample a frame.
    EXPECT_GT(Motion.AcceptedSteps, 500u);
    EXPECT_TRUE(Motion.bValid);

    FJsonObject Report;
    bool bPassed = true;
    Car->BuildMotionReport(Report, bPassed);
    FJsonObject Section;
    ASSERT_TRUE(Report.TryGetObjectField("motionTelemetry", Section));
    std::int64_t Samples = 0;
    // The start value of -1 could not pass for the wanted count of 0.
    std::int64_t Invalid = -1;
    std::string CsvPath;
    bool bSectionPassed = true;
    ASSERT_TRUE(Section.TryGetInt64Field("samples", Samples));
    ASSERT_TRUE(Section.TryGetInt64Field("invalidSamples", Invalid));
    ASSERT_TRUE(Section.TryGetStringField("csv", CsvPath));
    ASSERT_TRUE(Section.TryGetBoolField("passed", bSectionPassed));
    EXPECT_GT(Samples, 500);
    EXPECT_EQ(Invalid, 0);
    EXPECT_EQ(CsvPath, FPaths::Combine(SavedDir, "Validation/Drive_Motion.csv"));
    // bPassed went in as true, so it has to come out as the section's own verdict.
    EXPECT_EQ(bPassed, bSectionPassed);
    // The other conditions hold here, so the verdict follows the HUD's motion-panel counts.
    FJsonObject Layout;
    ASSERT_TRUE(Section.TryGetObjectField("layout", Layout));
    std::int64_t Frames = 0;
    std::int64_t Overlaps = 0;
    ASSERT_TRUE(Layout.TryGetInt64Field("frames", Frames));
    ASSERT_TRUE(Layout.TryGetInt64Field("overlapFrames", Overlaps));
    // The rule is checked, not a fixed outcome, so the test holds with or without a drawn HUD: 40
    // frames without overlap must pass, while 0 frames or a single overlap must fail.
    EXPECT_EQ(bSectionPassed, Frames > 30 && Overlaps == 0);

    const std::vector<std::string> MotionLines = CsvLines(ReadBytes(CsvPath));
    // One line more than the samples: the header.
    ASSERT_EQ(MotionLines.size(), static_cast<std::size_t>(Samples) + 1);
    for (const std::string& Line : MotionLines)
    {
        ASSERT_EQ(KorvathCsvTest::SplitFields(Line).size(), KorvathMotionCsvColumns) << Line;
    }
    // The axis columns of the last sample are the chassis' own forward, right and up directions.
    const std::vector<std::string> Last = KorvathCsvTest::SplitFields(MotionLines.back());
    const FVector Axes[3] = {Car->GetActorForwardVector(), Car->GetActorRightVector(), Car->GetActorUpVector()};
    // Three columns an axis: forward in 21 to 23, right in 24 to 26, up in 27 to 29. On level
    // ground at a yaw of 40 degrees forward Y is 0.64 and right X is -0.64, so swapped rows and
    // columns miss the tolerance by far.
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        EXPECT_NEAR(std::stod(Last[21 + 3 * Axis]), Axes[Axis].X, 2e-3) << "axis " << Axis;
        EXPECT_NEAR(std::stod(Last[22 + 3 * Axis]), Axes[Axis].Y, 2e-3) << "axis " << Axis;
        EXPECT_NEAR(std::stod(Last[23 + 3 * Axis]), Axes[Axis].Z, 2e-3) << "axis " << Axis;
    }

    StopEngine(); // EndPlay closes the telemetry file
    std::vector<std::string> Files;
    for (const auto& Entry : std::filesystem::directory_iterator(FPaths::Combine(SavedDir, "Telemetry")))
    {
        Files.push_back(Entry.path().string());
    }
    ASSERT_EQ(Files.size(), 1u);
    // regex_match has to cover the whole name, so anything before the map's name or after the
    // extension fails too.
    EXPECT_TRUE(std::regex_match(FPaths::GetCleanFilename(Files[0]),
                                 std::regex(R"(exhibition_Drive_\d{8}_\d{6}\.[0-9A-F]{8}\.csv)")))
        << Files[0];
    const std::vector<std::string> Lines = CsvLines(ReadBytes(Files[0]));
    ASSERT_GE(Lines.size(), 21u); // 3.3 s of rows every 0.1 s
    const std::string Header = BuildTelemetryHeader();
    // CsvLines cut the line end off, so it is put back before the comparison with the header as
    // built.
    EXPECT_EQ(Lines[0] + "\r\n", Header);
    const std::vector<std::string> Names = KorvathCsvTest::SplitFields(Lines[0]);
    for (std::size_t Index = 1; Index < Lines.size(); ++Index)
    {
        const std::vector<std::string> Values = KorvathCsvTest::SplitFields(Lines[Index]);
        // This stops the test on a short row before index 163 is read from it.
        ASSERT_EQ(Values.size(), KorvathTelemetryColumnCount) << "row " << Index;
        EXPECT_NE(Values[0], "time_s") << "a second header at row " << Index;
        EXPECT_EQ(Values[163], "exhibition") << "row " << Index;
    }
    EXPECT_EQ(Names.size(), KorvathTelemetryColumnCount);
}

// The key has no quotes and the brace is never closed. The 2000 in the text must not reach the
// vehicle: the configuration has to equal a default one in full.
TEST_F(KorvathVehicleSettingsFiles, InvalidVehicleJsonKeepsTheConfigurationAndSaysSo)
{
    const std::string Folder = PrepareFolder();
    ASSERT_TRUE(FFileHelper::SaveStringToFile("{SprungMass: 2000", Folder + "/Car.json"));
    StartOn(KorvathMaps::ObstacleCourse, "KorvathConfigurationPath=" + Folder + "/Car.json");
    RunFrames(1);
    const AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    EXPECT_TRUE(Car->GetConfigurationSnapshot() == FKorvathVehicleConfiguration());
    EXPECT_EQ(Car->GlassLightTransmission, 0.5f);
    EXPECT_EQ(Car->StatusMessage, Localize("Configuración inválida; se usan los valores base."));
    // One frame has run since the start, so a message given 5 seconds has lost a little of them,
    // but not half a second.
    EXPECT_GT(Car->StatusMessageSeconds, 4.5f);
    EXPECT_LE(Car->StatusMessageSeconds, 5.0f);
}

TEST_F(KorvathVehicleSettingsFiles, RefusedVehicleJsonSurvivesSaveAllAsANumberedCopy)
{
    struct FCase
    {
        const char* Name;
        // A string and not a literal, because the second case's padding of 5u << 20, or 5,242,880,
        // characters is made at run time.
        std::string Text;
    };
    // The second is valid JSON: only its length has it refused.
    const FCase Cases[] = {
        {"unparsable", "{\"SprungMass\": 2000,"},
        {"over the size limit", "{\"SprungMass\": 2000, \"Padding\": \"" + std::string(5u << 20, 'x') + "\"}"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The first case's vehicle is still running when the second case begins, and its saved
        // folder is about to be deleted and filled anew.
        StopEngine();
        const std::string Configuration = TestSavedDir() + "/Configuration";
        std::filesystem::remove_all(TestSavedDir());
        std::filesystem::create_directories(Configuration);
        const std::string Path = Configuration + "/Vehicle.json";
        // A copy from an earlier refusal that the player has not looked at yet.
        ASSERT_TRUE(FFileHelper::SaveStringToFile("older copy", Path + ".rejected", EFileEncoding::Utf8));
        ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text, Path, EFileEncoding::Utf8));

        StartOn(KorvathMaps::Exhibition);
        RunFrames(1);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        EXPECT_EQ(Car->StatusMessage, Localize("Configuración inválida; se usan los valores base."));
        EXPECT_TRUE(Car->GetConfigurationSnapshot() == FKorvathVehicleConfiguration());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure, five
        // million characters each in the second case.
        EXPECT_TRUE(ReadBytes(Path) == Case.Text) << "the load leaves the refused file as it was";

        Car->SaveAllConfiguration();
        FKorvathVehicleFileContents Saved;
        EXPECT_EQ(LoadVehicleConfigurationFile(Path, Saved), EKorvathSettingsFileLoad::Loaded);
        // The plain .rejected name is taken, so the refused text has to go to .rejected.1 and not
        // over the older copy.
        EXPECT_EQ(ReadBytes(Path + ".rejected"), "older copy");
        EXPECT_TRUE(ReadBytes(Path + ".rejected.1") == Case.Text) << "the player's text survives the save";

        // Vehicle.json now holds what the first save wrote, which loads, so a second save has
        // nothing to set aside.
        Car->SaveAllConfiguration();
        EXPECT_FALSE(std::filesystem::exists(Path + ".rejected.2")) << "a file of our own is not kept";
        EXPECT_TRUE(ReadBytes(Path + ".rejected.1") == Case.Text);
    }
}

// Follows one file through a load with a save at start, a change saved by hand, and a save that
// cannot succeed. The fractions 0.25 and 0.125 are exact in binary, so they can be compared
// without a tolerance after the trip through text.
TEST_F(KorvathVehicleSettingsFiles, VehicleJsonIsLoadedAtStartAndSaveAllSaysWhatItSaved)
{
    const std::string Folder = PrepareFolder();
    const std::string Path = Folder + "/Deep/Car.json";
    std::filesystem::create_directories(Folder + "/Deep");
    ASSERT_TRUE(FFileHelper::SaveStringToFile(
        R"({"SprungMass": 2000, "GlassLightTransmission": 0.25, "AnalogClutch": true, "TwoWheelDriveAxle": "Front"})",
        Path));
    // An explicit file is read whatever the skip switch says, and a self-test asked to save at start writes it
    // back during BeginPlay.
    StartOn(KorvathMaps::Exhibition, "KorvathTest=Static KorvathSaveGlassConfiguration "
                                     "KorvathIgnoreVehicleConfiguration KorvathConfigurationPath=" +
                                         Path);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    const FKorvathVehicleConfiguration Started = Car->GetConfigurationSnapshot();
    EXPECT_EQ(Started.SprungMass, 2000.0);
    EXPECT_EQ(Started.TwoWheelDriveAxle, 1);
    EXPECT_EQ(Car->GlassLightTransmission, 0.25f);
    EXPECT_TRUE(Car->AnalogClutch);
    EXPECT_EQ(Car->GetStateSnapshot().Gear, 0);
    FKorvathVehicleFileContents AtStart;
    ASSERT_EQ(LoadVehicleConfigurationFile(Path, AtStart), EKorvathSettingsFileLoad::Loaded);
    // Written back during the start, the file must still give the configuration the vehicle is
    // running with.
    EXPECT_TRUE(AtStart.Configuration == Started);

    FKorvathVehicleConfiguration Changed = Started;
    Changed.SprungMass = 2222.0;
    ASSERT_TRUE(Car->ApplyConfiguration(Changed, false));
    // The glass and the clutch are members of the vehicle and not of the configuration record, so
    // the save has to gather them separately.
    Car->SetGlassLightTransmission(0.125f);
    Car->AnalogClutch = false;
    // Only Vehicle.json has a path of its own here: the other files are left alone, and the message says so.
    Car->SaveAllConfiguration();
    // Neither full success nor failure may be claimed, yet some message must be shown.
    EXPECT_NE(Car->StatusMessage, Localize("Vehículo, RCS, apariencia, ambiente y periféricos guardados."));
    EXPECT_NE(Car->StatusMessage,
              Localize("No se pudo guardar toda la configuración. Revisá los permisos de la carpeta."));
    EXPECT_FALSE(Car->StatusMessage.empty());
    EXPECT_FALSE(std::filesystem::exists(FPaths::Combine(SavedDir, "Configuration")));
    FKorvathVehicleFileContents Loaded;
    ASSERT_EQ(LoadVehicleConfigurationFile(Path, Loaded), EKorvathSettingsFileLoad::Loaded);
    EXPECT_TRUE(Loaded.Configuration == Car->GetConfigurationSnapshot());
    EXPECT_EQ(Loaded.GlassLightTransmission, 0.125f);
    EXPECT_FALSE(Loaded.AnalogClutch);
    EXPECT_EQ(ReadBytes(Path).substr(0, 3), "\xEF\xBB\xBF");

    // A target that cannot be replaced (a folder is in its place): the failure is reported.
    std::filesystem::remove(Path);
    // The inner folder keeps the one at Path from being empty, so a plain remove could not clear
    // it out of the way either.
    std::filesystem::create_directories(Path + "/inside");
    Car->SaveAllConfiguration();
    EXPECT_EQ(Car->StatusMessage,
              Localize("No se pudo guardar toda la configuración. Revisá los permisos de la carpeta."));
    EXPECT_FLOAT_EQ(Car->StatusMessageSeconds, 5.0f);
}
