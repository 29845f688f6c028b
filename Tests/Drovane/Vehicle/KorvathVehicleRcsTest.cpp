/*
 * Runs the thruster kit on a live vehicle and checks it from the settings file it starts with to
 * the report and telemetry it leaves behind. The fixture writes that file and names its path on
 * the switches, so a later save lands on the same RcsPath. Tests change settings through
 * ApplyRcsSettings and read them back through GetRcsSettings, GetRcsState and
 * GetConfigurationSnapshot. What the physics step shares, the flight command and the thruster
 * state, is written under VehicleLock, while RcsFlightState is set without it. A test that starts
 * the engine more than once calls StopEngine before the next start.
 */
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathRcsSettingsFile.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Paths.h"
#include "Engine/Scene/BoxComponent.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class KorvathVehicleRcs : public KorvathVehicleTestWorld
{
protected:
    // Starts on the exhibition with Rcs.json holding Text (no file when Text is null) at its own path switch.
    void StartWithRcsFile(const char* Text, const std::string& Extra = {})
    {
        // The ASSERT_ macros return from the function they stand in, so this helper has to be
        // void, and a failure here does not stop the calling test.
        const std::string Folder = TestSavedDir();
        std::filesystem::create_directories(Folder);
        RcsPath = FPaths::Combine(Folder, "Kit/Rcs.json");
        if (Text != nullptr)
        {
            // The Kit folder is made only together with a file; with a null Text neither is
            // created, and nothing left by an earlier start is removed.
            std::filesystem::create_directories(Folder + "/Kit");
            ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, RcsPath, EFileEncoding::Utf8));
        }
        // The path switch is given even without a file, so that loading finds nothing there and
        // saving still has a target. The space keeps Extra a switch of its own.
        StartOn(KorvathMaps::Exhibition, "KorvathRcsConfigurationPath=" + RcsPath + " " + Extra);
        ASSERT_NE(Vehicle(), nullptr);
    }

    static std::string ReadBytes(const std::string& Path)
    {
        // Binary mode hands back the leading bytes and line ends exactly as they are on disk. A
        // file that cannot be opened gives an empty string, which fails the caller's comparison.
        std::ifstream Stream(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    }

    // Empty until StartWithRcsFile runs; tests that call StartOn directly must not use it.
    std::string RcsPath;
};

// The keys of the "rcs" report object, in their order.
const std::vector<std::string> RcsReportKeys = {
    "settings",
    "visuals",
    "configurationPath",
    "armed",
    "paused",
    "charging",
    "reserve",
    "saturated",
    "airKg",
    "energyKwh",
    "pressureBar",
    "consumedKg",
    "rechargedKg",
    "energyUsedKwh",
    "impulseNs",
    "flowKgS",
    "hoverCollective",
    "compressorKw",
    "fastRechargeRemainingSeconds",
    "pitchReferenceRadSS",
    "pitchRequestedRadSS",
    "pitchAllocatedRadSS",
    "pitchInertiaRatio",
    "rollAllocationErrorRadSS",
    "pitchLimited",
    "nozzleCount",
    "plumeCount",
    "hullCount",
    "aperturesCut",
    "integratedNozzles",
    "volumeShaderReady",
    "physicsBodyMassKg",
    "forcesN",
    "targets",
    "valves",
    "controlModel",
    "plumes",
    "visiblePlumes",
    "validVaporParameters",
    "mountsValid",
    "mounts",
    "rechargeMode",
    "model",
};
} // namespace

// The file names one key only, so the comparison with a default object that has Installed set also
// shows that every other setting keeps its default.
TEST_F(KorvathVehicleRcs, StartLoadsRcsJsonWithAFullTankAndTheKitsMassInTheConfiguration)
{
    StartWithRcsFile(R"({"Installed": true})");
    AKorvathVehicle* Car = Vehicle();
    FKorvathRcsSettings Expected;
    Expected.Installed = true;
    EXPECT_TRUE(Car->GetRcsSettings() == Expected);
    const FKorvathRcsState State = Car->GetRcsState();
    EXPECT_EQ(State.AirKg, 100.0);
    EXPECT_EQ(State.EnergyKwh, 30.0);
    EXPECT_EQ(State.PressureBar, 300.0);
    // The kit's equipment and its air are separate masses in the configuration: the first is fixed
    // by the settings, the second follows the tank, here 100 kg when full.
    const FKorvathVehicleConfiguration Configuration = Car->GetConfigurationSnapshot();
    EXPECT_NEAR(Configuration.RcsEquipmentMass, 87.142857, 1e-6);
    EXPECT_EQ(Configuration.RcsAirMass, 100.0);
    EXPECT_TRUE(Car->StatusMessage.empty());
}

// A missing file is a normal start and stays silent; text that does not parse, or parses to
// something other than an object, leaves the same defaults but puts up a message.
TEST_F(KorvathVehicleRcs, UnusableFileLeavesTheDefaultsAndOnlyAnUnparsableOneSaysSo)
{
    struct FCase
    {
        const char* Name;
        const char* Text;
        const char* Switches;
        bool bMessage;
    };
    // The missing case has to stay first: a null Text deletes nothing, so a file written by
    // another case would still lie at the path.
    const FCase Cases[] = {
        {"missing", nullptr, "", false},
        {"not JSON", "{Installed: true", "", true},
        {"not an object", "[true]", "", true},
    };
    for (const FCase& Case : Cases)
    {
        StartWithRcsFile(Case.Text, Case.Switches);
        AKorvathVehicle* Car = Vehicle();
        EXPECT_TRUE(Car->GetRcsSettings() == FKorvathRcsSettings()) << Case.Name;
        EXPECT_EQ(Car->StatusMessage,
                  Case.bMessage ? Localize("Rcs.json inválido; se usan los ajustes base.") : std::string())
            << Case.Name;
        // The default settings have no kit installed, so it must add no mass either.
        EXPECT_EQ(Car->GetConfigurationSnapshot().RcsEquipmentMass, 0.0) << Case.Name;
        StopEngine();
    }
}

// Three starts over one unchanged file: the ignore switch alone skips it, no switch reads it, and
// an explicit path wins over the ignore switch. StartOn is called directly because
// StartWithRcsFile would always add the path switch.
TEST_F(KorvathVehicleRcs, SkipSwitchLeavesTheDefaultFileUnreadUnlessAPathIsNamed)
{
    const std::string Folder = TestSavedDir();
    std::filesystem::create_directories(Folder + "/Configuration");
    ASSERT_TRUE(FFileHelper::SaveStringToFile(R"({"Installed": true})", Folder + "/Configuration/Rcs.json"));
    StartOn(KorvathMaps::Exhibition, "KorvathIgnoreVehicleConfiguration");
    EXPECT_FALSE(Vehicle()->GetRcsSettings().Installed);
    StopEngine();
    StartOn(KorvathMaps::Exhibition);
    EXPECT_TRUE(Vehicle()->GetRcsSettings().Installed);
    StopEngine();
    StartOn(KorvathMaps::Exhibition,
            "KorvathIgnoreVehicleConfiguration KorvathRcsConfigurationPath=" + Folder + "/Configuration/Rcs.json");
    EXPECT_TRUE(Vehicle()->GetRcsSettings().Installed);
}

// The cases share one vehicle and run in order, each starting from the settings and air the last
// one left, so moving or removing one changes the figures expected of those after it.
TEST_F(KorvathVehicleRcs, ApplyCapsTheTankAndRefusesHardwareChangesWhileMoving)
{
    StartWithRcsFile(R"({"Installed": true})");
    AKorvathVehicle* Car = Vehicle();
    const std::string Applied = Localize("Ajuste RCS aplicado. Guardá para conservarlo; los recursos no se rellenan.");
    const std::string Refused = Localize("Detenete para cambiar equipo, depósito o potencia RCS.");
    struct FCase
    {
        const char* Name;
        FVector Velocity;        // cm/s
        FVector AngularVelocity; // rad/s
        std::function<void(FKorvathRcsSettings&)> Change;
        bool bAccepted;
        double AirKg;       // after the apply
        double PressureBar; // after the apply
    };
    // Pressure follows the fill as 20 + 280 * air / capacity. Doubling the tank to 200 kg keeps
    // the 100 kg of air and gives 160 bar; cutting it to 50 kg leaves 50 kg at 300 bar; 80 kg then
    // holds those 50 kg at 195 bar. Equipment changes are refused at 100 cm/s or 0.2 rad/s but
    // still pass at 14 cm/s, while authority and response pass at any of the speeds tried.
    const FCase Cases[] = {
        {"larger tank keeps the air", FVector::ZeroVector, FVector::ZeroVector,
         [](FKorvathRcsSettings& S) { S.AirCapacityKg = 200.0; }, true, 100.0, 20.0 + 280.0 * 0.5},
        {"smaller tank cuts the air", FVector::ZeroVector, FVector::ZeroVector,
         [](FKorvathRcsSettings& S) { S.AirCapacityKg = 50.0; }, true, 50.0, 300.0},
        {"dry mass at 1 m/s", FVector(100.0, 0.0, 0.0), FVector::ZeroVector,
         [](FKorvathRcsSettings& S) { S.DryMassKg = 120.0; }, false, 50.0, 300.0},
        {"kit removed while turning", FVector::ZeroVector, FVector(0.0, 0.0, 0.2),
         [](FKorvathRcsSettings& S) { S.Installed = false; }, false, 50.0, 300.0},
        {"tank at 14 cm/s", FVector(0.0, 14.0, 0.0), FVector::ZeroVector,
         [](FKorvathRcsSettings& S) { S.AirCapacityKg = 80.0; }, true, 50.0, 20.0 + 280.0 * 50.0 / 80.0},
        {"pitch authority at speed", FVector(2000.0, 0.0, 0.0), FVector(0.0, 0.0, 1.5),
         [](FKorvathRcsSettings& S) { S.PitchAuthority = 1.5; }, true, 50.0, 20.0 + 280.0 * 50.0 / 80.0},
        {"angular response at speed", FVector(2000.0, 0.0, 0.0), FVector::ZeroVector,
         [](FKorvathRcsSettings& S) { S.AngularResponse = 9.0; }, true, 50.0, 20.0 + 280.0 * 50.0 / 80.0},
    };
    for (const FCase& Case : Cases)
    {
        // Both velocities are set in every case, which clears what the previous one left, and no
        // frame runs before the apply, so it sees exactly these values.
        Car->Chassis->SetPhysicsLinearVelocity(Case.Velocity);
        Car->Chassis->SetPhysicsAngularVelocityInRadians(Case.AngularVelocity);
        // Wanted begins as a copy of the current settings, so only the field named by the case can
        // decide the answer.
        const FKorvathRcsSettings Before = Car->GetRcsSettings();
        FKorvathRcsSettings Wanted = Before;
        Case.Change(Wanted);
        EXPECT_EQ(Car->ApplyRcsSettings(Wanted), Case.bAccepted) << Case.Name;
        EXPECT_EQ(Car->StatusMessage, Case.bAccepted ? Applied : Refused) << Case.Name;
        // A refusal must leave the settings as a whole untouched, not just the field that caused
        // it.
        EXPECT_TRUE(Car->GetRcsSettings() == (Case.bAccepted ? Wanted : Before)) << Case.Name;
        const FKorvathRcsState State = Car->GetRcsState();
        EXPECT_EQ(State.AirKg, Case.AirKg) << Case.Name;
        EXPECT_NEAR(State.PressureBar, Case.PressureBar, 1e-9) << Case.Name;
        // The configuration's air mass has to follow the tank at once, or the body would go on
        // weighing air that was cut away.
        EXPECT_EQ(Car->GetConfigurationSnapshot().RcsAirMass, Case.AirKg) << Case.Name;
    }
}

TEST_F(KorvathVehicleRcs, UninstallingInFlightDisarmsAndClosesTheNozzles)
{
    StartWithRcsFile(R"({"Installed": true, "ModeButton": 1})");
    AKorvathVehicle* Car = Vehicle();
    // Flight is set up by hand on both sides, the flight state and keyboard thrust here and the
    // locked command and thruster state below, since the uninstall has to clear them all.
    Car->RcsFlightState.Flying = true;
    Car->KeyboardRcsThrust = 0.6;
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->RcsFlightCommand.Flying = true;
        Car->RcsFlightCommand.Collective = 0.6;
        Car->RcsSystem.State.bArmed = true;
        // Valves and force are made nonzero so that the zeros found later can only come from the
        // apply; no frame runs in between.
        Car->RcsSystem.State.NozzleValves.fill(0.5);
        Car->RcsSystem.State.ForceN = {0.0, 0.0, 24000.0};
    }
    FKorvathRcsSettings Settings = Car->GetRcsSettings();
    Settings.Installed = false;
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    EXPECT_FALSE(Car->RcsFlightState.Flying);
    EXPECT_TRUE(Car->RcsFlightState.ToggleLatched);
    EXPECT_EQ(Car->KeyboardRcsThrust, 0.0);
    EXPECT_FALSE(Car->RcsFlightCommand.Flying);
    EXPECT_EQ(Car->RcsFlightCommand.Collective, 0.0);
    const FKorvathRcsState State = Car->GetRcsState();
    EXPECT_FALSE(State.bArmed);
    // An array initialised with empty braces holds only zeros, so this asks for every valve to be
    // shut.
    EXPECT_EQ(State.NozzleValves, (std::array<double, 8>{}));
    EXPECT_EQ(State.ForceN, (std::array<double, 3>{}));
    EXPECT_EQ(Car->GetConfigurationSnapshot().RcsEquipmentMass, 0.0);

    // Only the button or the kit disarm: another change leaves flight as it is.
    Settings.Installed = true;
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    // The uninstall ended flight, so it is switched on again by hand for each of the next two
    // applies to have something to keep or to end.
    Car->RcsFlightState = FKorvathRcsFlightState{.Flying = true};
    Settings.PitchAuthority = 0.5;
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    EXPECT_TRUE(Car->RcsFlightState.Flying);
    Settings.ModeButton = 2;
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    EXPECT_FALSE(Car->RcsFlightState.Flying);
}

// A save writes the settings but not the session's air, and a failed one changes nothing except
// the message.
TEST_F(KorvathVehicleRcs, SaveWritesTheSettingsAndAFailureKeepsThemInMemory)
{
    StartWithRcsFile(nullptr);
    AKorvathVehicle* Car = Vehicle();
    FKorvathRcsSettings Settings;
    Settings.Installed = true;
    Settings.DryMassKg = 150.0;
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    {
        // The air is set in the thruster state and in the published copy alike, so that
        // GetRcsState gives 42 without a step running first.
        FScopeLock Lock(Car->VehicleLock);
        Car->RcsSystem.State.AirKg = 42.0;
        Car->PublishedRcsState.AirKg = 42.0;
    }
    ASSERT_TRUE(Car->SaveRcsConfiguration());
    EXPECT_EQ(Car->StatusMessage, Localize("Ajustes RCS guardados. Aire y energía de la sesión conservados."));
    EXPECT_FLOAT_EQ(Car->StatusMessageSeconds, 4.0f);
    // The file opens with the UTF-8 byte order mark, and the load below has to read past it.
    EXPECT_EQ(ReadBytes(RcsPath).substr(0, 3), "\xEF\xBB\xBF");
    FKorvathRcsSettings Loaded;
    ASSERT_EQ(LoadRcsSettingsFile(RcsPath, Loaded), EKorvathSettingsFileLoad::Loaded);
    EXPECT_TRUE(Loaded == Settings);
    EXPECT_EQ(Car->GetRcsState().AirKg, 42.0) << "saving keeps the session's air";

    // A folder that is not empty now stands at the file's path, so the save can neither open it as
    // a file nor simply replace it.
    std::filesystem::remove(RcsPath);
    std::filesystem::create_directories(RcsPath + "/inside");
    EXPECT_FALSE(Car->SaveRcsConfiguration());
    EXPECT_EQ(Car->StatusMessage, Localize("No se pudo guardar Rcs.json."));
    EXPECT_TRUE(Car->GetRcsSettings() == Settings);
    EXPECT_EQ(Car->GetRcsState().AirKg, 42.0);
}

// The toggle works from LastRcsFlightInput rather than reading the controls itself, which lets the
// test feed it inputs without running a frame.
TEST_F(KorvathVehicleRcs, FlightButtonTogglesWithTheLastInputsAndPausesUnderTheOpenPanel)
{
    StartWithRcsFile(nullptr);
    AKorvathVehicle* Car = Vehicle();
    Car->ToggleRcsFlight();
    EXPECT_FALSE(Car->RcsFlightState.Flying);
    EXPECT_EQ(Car->StatusMessage, Localize("CONDUCCIÓN: propulsores cerrados.")) << "no kit, no flight";

    FKorvathRcsSettings Settings;
    Settings.Installed = true;
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    // The flight state is reset so that nothing left by the first toggle or the apply affects the
    // next one.
    Car->RcsFlightState = FKorvathRcsFlightState();
    // A trigger at 0.5 blocks take-off, while 0.02 further down counts as released; the limit lies
    // between the two.
    Car->LastRcsFlightInput = FKorvathRcsFlightInput{.Trigger = 0.5};
    Car->ToggleRcsFlight();
    EXPECT_FALSE(Car->RcsFlightState.Flying);
    EXPECT_EQ(Car->StatusMessage, Localize("Para activar vuelo soltá RT y la cruceta."));

    Car->LastRcsFlightInput = FKorvathRcsFlightInput{.Trigger = 0.02};
    Car->ToggleRcsFlight();
    EXPECT_TRUE(Car->RcsFlightState.Flying);
    EXPECT_EQ(Car->StatusMessage, Localize("VUELO RCS: RT empuje; stick roll/pitch; cruceta laterales."));
    {
        // The toggle fills the command itself, without waiting for a frame, so the 0.02 is already
        // there. The block gives the lock back before the next toggle.
        FScopeLock Lock(Car->VehicleLock);
        EXPECT_TRUE(Car->RcsFlightCommand.Flying);
        EXPECT_EQ(Car->RcsFlightCommand.Collective, 0.02);
    }
    EXPECT_FALSE(Car->IsSimulationPaused());

    Car->ToggleRcsFlight();
    EXPECT_FALSE(Car->RcsFlightState.Flying);
    // With the panel open, flight starts paused and the command carries no thrust, although the
    // last trigger input is still 0.02.
    Car->bSettingsMenuOpen = true;
    Car->ToggleRcsFlight();
    EXPECT_TRUE(Car->RcsFlightState.Flying);
    EXPECT_TRUE(Car->IsSimulationPaused());
    EXPECT_TRUE(Car->RcsFlightState.ToggleLatched);
    FScopeLock Lock(Car->VehicleLock);
    EXPECT_EQ(Car->RcsFlightCommand.Collective, 0.0);
}

TEST_F(KorvathVehicleRcs, StatusTextFollowsTheKitAndThePause)
{
    StartWithRcsFile(nullptr);
    AKorvathVehicle* Car = Vehicle();
    EXPECT_EQ(Car->BuildRcsStatusText(), Localize("Equipo desinstalado. Instalalo con el vehículo detenido."));
    FKorvathRcsSettings Settings;
    Settings.Installed = true;
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    const std::string Driving = Car->BuildRcsStatusText();
    // Searching backwards from position 0 can only match at the start, so the text must begin with
    // this heading.
    EXPECT_EQ(Driving.rfind(Localize("CONDUCCIÓN") + " | ", 0), 0u) << Driving;
    Car->SetSimulationPaused(true);
    const std::string Paused = Car->BuildRcsStatusText();
    EXPECT_EQ(Paused.rfind(Localize("VUELO EN PAUSA") + " | ", 0), 0u) << Paused;
    // Cutting both texts at the first separator shows that a pause changes the heading and nothing
    // after it.
    EXPECT_EQ(Paused.substr(Paused.find(" | ")), Driving.substr(Driving.find(" | ")));
}

TEST_F(KorvathVehicleRcs, StaticRunReportsTheKitAndTelemetryCarriesItsAir)
{
    const std::string Folder = TestSavedDir();
    StartWithRcsFile(R"({"Installed": true})", "KorvathTest=Static KorvathReport=" + Folder + "/r.json");
    AKorvathVehicle* Car = Vehicle();
    // The loop ends as soon as the report is written; the limit of 7200 frames makes a run that
    // never finishes fail instead of hanging.
    for (int Frame = 0; Frame < 120 * 60 && !Car->bValidationReportWritten; ++Frame)
    {
        RunFrames(1);
    }
    ASSERT_TRUE(Car->bValidationReportWritten);
    // The live report needs the running vehicle, so it is built before StopEngine. The comparison
    // covers order as well as names: a new key has to be put into RcsReportKeys at its own
    // position.
    const FJsonObject Live = Car->BuildRcsReport();
    EXPECT_EQ(Live.GetKeys(), RcsReportKeys);
    StopEngine();

    std::string Text;
    ASSERT_EQ(FFileHelper::LoadFileToString(Text, Folder + "/r.json"), EFileReadStatus::Ok);
    const std::optional<FJsonObject> Report = FJson::ParseObject(Text);
    ASSERT_TRUE(Report.has_value());
    FJsonObject Rcs;
    ASSERT_TRUE(Report->TryGetObjectField("rcs", Rcs));
    EXPECT_EQ(Rcs.GetKeys(), RcsReportKeys);
    double Number = 0.0;
    EXPECT_TRUE(Rcs.TryGetNumberField("airKg", Number));
    EXPECT_EQ(Number, 100.0);
    EXPECT_TRUE(Rcs.TryGetNumberField("physicsBodyMassKg", Number));
    // Without the 87.142857 kg of equipment and 100 kg of air this leaves 1850 kg.
    EXPECT_NEAR(Number, 2037.142857, 1e-5);
    // The thruster model's own figures for the default kit on the default vehicle, standing still.
    EXPECT_TRUE(Rcs.TryGetNumberField("hoverCollective", Number));
    EXPECT_NEAR(Number, 0.546, 5e-4);
    EXPECT_TRUE(Rcs.TryGetNumberField("pitchInertiaRatio", Number));
    EXPECT_NEAR(Number, 3.242, 5e-4);
    FJsonObject Settings;
    ASSERT_TRUE(Rcs.TryGetObjectField("settings", Settings));
    FKorvathRcsSettings Installed;
    Installed.Installed = true;
    // Comparing with the settings writer's own output covers every field, and keeps the report and
    // Rcs.json in one format.
    EXPECT_TRUE(Settings == WriteRcsSettingsJson(Installed));
    std::string Path;
    EXPECT_TRUE(Rcs.TryGetStringField("configurationPath", Path));
    EXPECT_EQ(Path, RcsPath);

    std::vector<std::string> Files;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder + "/Telemetry"))
    {
        Files.push_back(Entry.path().string());
    }
    ASSERT_EQ(Files.size(), 1u);
    std::string Csv;
    ASSERT_EQ(FFileHelper::LoadFileToString(Csv, Files[0]), EFileReadStatus::Ok);
    std::istringstream Lines(Csv);
    std::string Line;
    std::vector<std::vector<std::string>> Rows;
    while (std::getline(Lines, Line))
    {
        // Reading by lines leaves the carriage return of a CRLF file on the last cell, where it
        // would spoil a column name or value.
        if (!Line.empty() && Line.back() == '\r')
        {
            Line.pop_back();
        }
        std::vector<std::string> Cells;
        std::istringstream Cell(Line);
        std::string Value;
        // An empty cell after a final comma is not returned, so a row can come out shorter than
        // the header; the size check below guards the index against that.
        while (std::getline(Cell, Value, ','))
        {
            Cells.push_back(Value);
        }
        Rows.push_back(Cells);
    }
    ASSERT_GT(Rows.size(), 100u);
    // The column is looked up by its header, so adding or moving other columns does not disturb
    // the test.
    const auto Column = std::find(Rows[0].begin(), Rows[0].end(), "rcs_air_kg");
    ASSERT_NE(Column, Rows[0].end());
    const std::size_t Index = static_cast<std::size_t>(Column - Rows[0].begin());
    for (std::size_t Row = 1; Row < Rows.size(); ++Row)
    {
        ASSERT_GT(Rows[Row].size(), Index);
        // A vehicle standing still with its thrusters closed uses no air, so every row must show
        // the full tank.
        EXPECT_EQ(std::stod(Rows[Row][Index]), 100.0) << "row " << Row;
    }
}
