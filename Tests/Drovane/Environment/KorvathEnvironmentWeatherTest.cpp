/*
 * Exercises an environment's weather from the command line through to what it controls: the fog
 * component, the fog console variables, the graphics compatibility flag and the status line. Each
 * test opens a world with Open, usually calls InitWeather to lay the start switches over the
 * current record and obtain a fog component, then applies records or presets and compares the
 * results. InitWeather has to come before an apply if the fog is to change, since without a fog
 * component an apply reaches neither the console variables nor the compatibility flag. The command
 * line, console variables and compatibility flag outlive a world, so TearDown puts them back for
 * the next test.
 */
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/ExponentialHeightFog.h"
#include "Engine/Scene/RenderConsoleVariables.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace
{
const char* const Exhibition = "/Game/Maps/VehicleExhibition";
const char* const Speed = "/Game/Maps/BasicTestTrack";
const char* const Obstacle = "/Game/Maps/ObstacleCourse";

// Both texts go through Localize before they are compared, just as the environment's own message
// must, so they have to match its source strings letter for letter.
const char* const ChangesApplied = "Cambios aplicados. Guardá el ambiente para conservarlos.";
const char* const ProfileApplied = "Perfil aplicado. Guardá el ambiente para conservarlo.";

// A record as a track file could have left it: every field away from its default and from every preset.
FKorvathWeatherSettings Loaded()
{
    // The values also lie within the accepted ranges, with a whole-numbered quality, so sanitising
    // leaves them alone. The case without switches relies on this: it expects the record back
    // unchanged.
    FKorvathWeatherSettings S;
    S.FogEnabled = false;
    S.DustEnabled = false;
    S.WheelDustEnabled = false;
    S.WheelDustIntensity = 0.2f;
    S.FogDensity = 0.05f;
    S.FogHeight = 5.0f;
    S.FogFalloff = 1.5f;
    S.FogWarmth = 0.9f;
    S.WeatherQuality = 2.0f;
    S.DustIntensity = 0.8f;
    S.DustInterval = 30.0f;
    S.DustDuration = 5.0f;
    S.DustSize = 2.0f;
    S.DustHeight = 4.0f;
    S.WindDirection = 200.0f;
    S.WindSpeed = 10.0f;
    S.DustTurbulence = 0.9f;
    return S;
}

// An environment of one track in a world that has not begun play, over a temporary saved-data folder.
class KorvathEnvironmentWeather : public ::testing::Test
{
protected:
    // The folder name joins the process id and the test name, so tests that ctest runs in parallel
    // processes do not delete each other's saved data.
    void SetUp() override
    {
        SavedDir =
            (std::filesystem::temp_directory_path() / ("drovane-weather-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
        // A process id can be reused, so a folder left by an earlier run is cleared first.
        std::filesystem::remove_all(SavedDir);
        std::filesystem::create_directories(SavedDir);
        // The variables must exist before a test looks them up: one test dereferences the result
        // of Find without a null check.
        RegisterRenderConsoleVariables();
    }
    // The world goes first, while its saved-data folder and command line are still in place; the
    // process-wide state is restored after it.
    void TearDown() override
    {
        CloseWorld();
        FCommandLine::Set("");
        for (FConsoleVariable* Variable : FConsoleVariables::Get().GetAll())
        {
            Variable->ResetToDefault();
        }
        FKorvathGraphicsSettings::SetWeatherCompatibility(false);
        // With an error code the removal reports failure instead of throwing, so a folder that
        // cannot be deleted does not fail the test.
        std::error_code Ignored;
        std::filesystem::remove_all(SavedDir, Ignored);
    }

    // Returns the environment of a new world and destroys the previous one, so a pointer from an
    // earlier call must not be used afterwards. The switches are set before the world exists, and
    // they replace those of the previous call.
    AKorvathEnvironment* Open(const char* MapPath, const std::string& Switches = {})
    {
        CloseWorld();
        FCommandLine::Set("-SavedDir=" + SavedDir + " " + Switches);
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        FActorSpawnParameters Parameters;
        // The environment comes back with its construction deferred, which lets a test set the
        // weather record first and then call InitWeather itself.
        Parameters.bDeferConstruction = true;
        return World->SpawnActor<AKorvathEnvironment>(FTransform::Identity, Parameters);
    }
    // Does nothing when no world is open, so both the first Open and TearDown can call it. The
    // pointer is cleared before the garbage collection, leaving nothing here that refers to the
    // destroyed world.
    void CloseWorld()
    {
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
            World = nullptr;
            CollectGarbage();
        }
    }
    // Gives -1 for a variable that does not exist. No test expects -1, so a missing variable shows
    // up as a failed comparison rather than a crash.
    static std::int32_t ReadInt(const char* Name)
    {
        const FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name);
        return Variable != nullptr ? Variable->GetInt() : -1;
    }

    std::string SavedDir;
    UWorld* World = nullptr;
};
} // namespace

// Each case starts from the same loaded record, runs InitWeather under its switches and compares
// the whole record, so a switch that also disturbed a neighbouring field would fail.
TEST_F(KorvathEnvironmentWeather, StartSwitchesPutTheLoadedWeatherIntoEffectWithTheirValuesOnTop)
{
    using FEdit = std::function<void(FKorvathWeatherSettings&)>;
    struct FCase
    {
        const char* Switches;
        FEdit Expect; // applied to the loaded record; null for a preset replacing it
        FEdit Preset; // the preset's record, edited
        const char* Status;
    };
    // An explicit no-op is needed for unchanged records: an empty Expect makes the loop call
    // Preset, and calling an empty std::function throws. Each case therefore fills one of the two.
    const auto Keep = [](FKorvathWeatherSettings&) {};
    // The preset overwrites the entire record, so nothing loaded survives, and the edit comes
    // second. Profile 3 with wind speed 8 thus gives WindDust with its wind speed replaced by 8.
    const auto PresetOf = [](EKorvathWeatherProfile Profile, FEdit Edit = {})
    {
        return FEdit(
            [Profile, Edit](FKorvathWeatherSettings& S)
            {
                S = MakeWeatherProfile(Profile);
                if (Edit)
                {
                    Edit(S);
                }
            });
    };
    // The cases pin down how odd values are read. Profile 7 ends at FogAndDust and -3 at Clear;
    // quality 0.5 and 1.4 both round to 1; density 0.5 is cut to 0.2 and wind speed 1e300 to 12;
    // the word "high" gives a fog height of 0.
    const FCase Cases[] = {
        {"", Keep, {}, ""},
        {"KorvathWeatherProfile=2", {}, PresetOf(EKorvathWeatherProfile::DenseFog), ProfileApplied},
        {"KorvathWeatherProfile=7", {}, PresetOf(EKorvathWeatherProfile::FogAndDust), ProfileApplied},
        {"KorvathWeatherProfile=-3", {}, PresetOf(EKorvathWeatherProfile::Clear), ProfileApplied},
        {"KorvathWeatherProfile=none", {}, PresetOf(EKorvathWeatherProfile::Clear), ProfileApplied},
        {"KorvathWeatherProfile=3 KorvathWindSpeed=8",
         {},
         PresetOf(EKorvathWeatherProfile::WindDust, [](FKorvathWeatherSettings& S) { S.WindSpeed = 8.0f; }),
         ProfileApplied},
        {"KorvathWeatherQuality=0.5", [](FKorvathWeatherSettings& S) { S.WeatherQuality = 1.0f; }, {}, ""},
        {"KorvathWeatherQuality=1.4", [](FKorvathWeatherSettings& S) { S.WeatherQuality = 1.0f; }, {}, ""},
        {"KorvathFogDensity=0.5", [](FKorvathWeatherSettings& S) { S.FogDensity = 0.2f; }, {}, ""},
        {"KorvathFogHeight=high", [](FKorvathWeatherSettings& S) { S.FogHeight = 0.0f; }, {}, ""},
        {"KorvathWindSpeed=1e300", [](FKorvathWeatherSettings& S) { S.WindSpeed = 12.0f; }, {}, ""},
        {"KorvathFogEnabled=0 KorvathDustEnabled=5 KorvathWheelDustEnabled=-1",
         [](FKorvathWeatherSettings& S)
         {
             // For the on/off switches both 5 and -1 count as on. The fog stays off, because its
             // switch is 0 and the loaded record already had it off.
             S.DustEnabled = true;
             S.WheelDustEnabled = true;
         },
         {},
         ""},
        {"KorvathFogEnabled=1 KorvathDustEnabled=x", [](FKorvathWeatherSettings& S) { S.FogEnabled = true; }, {}, ""},
        // Every per-field switch at once, each with its own value, so that none lands in another's field.
        {"KorvathFogEnabled=1 KorvathDustEnabled=1 KorvathWheelDustEnabled=1 KorvathWheelDustIntensity=0.11 "
         "KorvathFogDensity=0.012 KorvathFogHeight=-1.5 KorvathFogFalloff=2.5 KorvathFogWarmth=0.15 "
         "KorvathWeatherQuality=0 KorvathDustIntensity=0.45 KorvathDustInterval=3 KorvathDustDuration=25 "
         "KorvathDustSize=8 KorvathDustHeight=0.5 KorvathWindDirection=90 KorvathWindSpeed=6 "
         "KorvathDustTurbulence=0.2",
         [](FKorvathWeatherSettings& S) {
             // These values are positional and follow the declaration order of the record's
             // fields. Reordering fields there would shift the numbers here, often without a
             // compile error.
             S = {true,  true, true,  0.11f, 0.012f, -1.5f, 2.5f, 0.15f, 0.0f,
                  0.45f, 3.0f, 25.0f, 8.0f,  0.5f,   90.0f, 6.0f, 0.2f};
         },
         {},
         ""},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Switches);
        AKorvathEnvironment* Environment = Open(Exhibition, Case.Switches);
        // Stands for the record a track file would have supplied. It has to be assigned before
        // InitWeather, which lays the switches over whatever is already there.
        Environment->Weather = Loaded();
        Environment->InitWeather();
        FKorvathWeatherSettings Expected = Loaded();
        (Case.Expect ? Case.Expect : Case.Preset)(Expected);
        EXPECT_EQ(Environment->Weather, Expected);
        EXPECT_EQ(Environment->EnvironmentStatusMessage, Case.Status[0] != 0 ? Localize(Case.Status) : "");
        EXPECT_TRUE(Environment->bWeatherReady);
        EXPECT_FALSE(Environment->bWeatherSequence);
        ASSERT_NE(Environment->FogComponent, nullptr);
        // Reads the falloff back from the component, which shows that InitWeather applied the
        // record and did not merely store it.
        EXPECT_EQ(Environment->FogComponent->GetFogHeightFalloff(), Expected.FogFalloff) << "the record took effect";
    }
}

// Flags are accepted with or without a leading dash, as the first command line shows by using one
// of each. The second Open replaces that command line, so the sequence flag is expected to be off
// again.
TEST_F(KorvathEnvironmentWeather, SelfTestFlagsAreReadAtStart)
{
    AKorvathEnvironment* Environment = Open(Exhibition, "KorvathWeatherSequence -KorvathWeatherTrace");
    Environment->InitWeather();
    EXPECT_TRUE(Environment->bWeatherSequence);
    EXPECT_TRUE(Environment->bWeatherTrace);
    Environment = Open(Exhibition, "KorvathWeatherTrace=1");
    Environment->InitWeather();
    EXPECT_FALSE(Environment->bWeatherSequence);
    EXPECT_FALSE(Environment->bWeatherTrace) << "a value switch is not the flag";
}

// ApplyWeatherSettings takes its argument by reference and writes the corrected values back, so
// the caller's copy and the environment's record must end up equal.
TEST_F(KorvathEnvironmentWeather, AppliedRecordComesBackSanitisedAndTheStatusLineSpeaksOnlyOnceReady)
{
    AKorvathEnvironment* Environment = Open(Exhibition);
    FKorvathWeatherSettings Edited = Loaded();
    // Each edit needs a different correction: a density of 3.0 is limited to 0.2, a quality of 1.6
    // rounds to 2, and a size that is not a number becomes 5.0 instead of keeping the loaded 2.0.
    Edited.FogDensity = 3.0f;
    Edited.WeatherQuality = 1.6f;
    Edited.DustSize = std::numeric_limits<float>::quiet_NaN();
    Environment->ApplyWeatherSettings(Edited);
    FKorvathWeatherSettings Expected = Loaded();
    Expected.FogDensity = 0.2f;
    Expected.WeatherQuality = 2.0f;
    Expected.DustSize = 5.0f;
    EXPECT_EQ(Edited, Expected) << "the caller holds the values in effect";
    EXPECT_EQ(Environment->Weather, Expected);
    EXPECT_EQ(Environment->EnvironmentStatusMessage, "") << "before InitWeather";

    Environment->InitWeather();
    EXPECT_EQ(Environment->EnvironmentStatusMessage, "");
    Environment->ApplyWeatherSettings(Edited);
    EXPECT_EQ(Environment->EnvironmentStatusMessage, Localize(ChangesApplied));
    Environment->ApplyWeatherProfile(EKorvathWeatherProfile::LightHaze);
    EXPECT_EQ(Environment->Weather, MakeWeatherProfile(EKorvathWeatherProfile::LightHaze));
    EXPECT_EQ(Environment->EnvironmentStatusMessage, Localize(ProfileApplied));
    // A preset number outside the enumeration gives Clear here. The start switch behaves
    // differently: its value 7 ends at FogAndDust.
    Environment->ApplyWeatherProfile(static_cast<EKorvathWeatherProfile>(9));
    EXPECT_EQ(Environment->Weather, MakeWeatherProfile(EKorvathWeatherProfile::Clear));

    // A preset before the start still says so: its message does not wait for the weather to be ready.
    Environment = Open(Exhibition);
    Environment->ApplyWeatherProfile(EKorvathWeatherProfile::WindDust);
    EXPECT_EQ(Environment->EnvironmentStatusMessage, Localize(ProfileApplied));
}

// Each case opens its own environment and edits a default record, so no fog setting carries over
// from the case before.
TEST_F(KorvathEnvironmentWeather, FogComponentTakesTheFogFieldsAndStaysShownForTheDust)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FKorvathWeatherSettings&)> Edit;
        float Density;
        bool bShown;
        double Z; // cm
        float Falloff;
        FColor Albedo;
    };
    // Fog that is off or has zero density still gets a density of 0.000001, because the component
    // must stay shown while dust is on. Fog height is in metres and the component's Z in
    // centimetres, so -2 becomes -200 and 20 becomes 2000. Warmth moves the albedo from bluish at
    // 0 to orange at 1.
    const FCase Cases[] = {
        {"defaults", [](FKorvathWeatherSettings&) {}, 0.003f, true, 0.0, 0.6f, FColor(217, 218, 220)},
        {"fog off, dust on", [](FKorvathWeatherSettings& S) { S.FogEnabled = false; }, 0.000001f, true, 0.0, 0.6f,
         FColor(217, 218, 220)},
        {"fog at zero density, dust on", [](FKorvathWeatherSettings& S) { S.FogDensity = 0.0f; }, 0.000001f, true, 0.0,
         0.6f, FColor(217, 218, 220)},
        {"everything off",
         [](FKorvathWeatherSettings& S)
         {
             S.FogEnabled = false;
             S.DustEnabled = false;
             S.WheelDustEnabled = false;
         },
         0.000001f, false, 0.0, 0.6f, FColor(217, 218, 220)},
        {"wheel dust alone keeps it hidden while no puff is alive",
         [](FKorvathWeatherSettings& S)
         {
             S.FogEnabled = false;
             S.DustEnabled = false;
         },
         0.000001f, false, 0.0, 0.6f, FColor(217, 218, 220)},
        {"dense fog, low and cool",
         [](FKorvathWeatherSettings& S)
         {
             // The density of 0.12 and the falloff of 0.3 expected below come from the preset; the
             // two edits after it change just the height and the colour.
             S = MakeWeatherProfile(EKorvathWeatherProfile::DenseFog);
             S.FogHeight = -2.0f;
             S.FogWarmth = 0.0f;
         },
         0.12f, true, -200.0, 0.3f, FColor(199, 219, 250)},
        {"warm and high",
         [](FKorvathWeatherSettings& S)
         {
             S.FogWarmth = 1.0f;
             S.FogHeight = 20.0f;
         },
         0.003f, true, 2000.0, 0.6f, FColor(250, 217, 166)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        AKorvathEnvironment* Environment = Open(Exhibition);
        Environment->InitWeather();
        FKorvathWeatherSettings S;
        Case.Edit(S);
        Environment->ApplyWeatherSettings(S);
        const UExponentialHeightFogComponent* Fog = Environment->FogComponent;
        ASSERT_NE(Fog, nullptr);
        EXPECT_EQ(Fog->GetFogDensity(), Case.Density);
        EXPECT_EQ(Fog->IsVisible(), Case.bShown);
        EXPECT_EQ(Fog->IsVolumetricFogEnabled(), Case.bShown);
        EXPECT_EQ(Fog->GetComponentLocation(), FVector(0.0, 0.0, Case.Z));
        EXPECT_EQ(Fog->GetFogHeightFalloff(), Case.Falloff);
        EXPECT_EQ(Fog->GetVolumetricFogAlbedo(), Case.Albedo);
        // From here on the expected values are the same in each case: these fog properties do not
        // depend on the weather record.
        EXPECT_EQ(Fog->GetSecondFogData().FogDensity, 0.0f);
        EXPECT_EQ(Fog->GetFogMaxOpacity(), 1.0f);
        EXPECT_EQ(Fog->GetVolumetricFogDistance(), 16000.0f);
        EXPECT_EQ(Fog->GetVolumetricFogNearFadeInDistance(), 100.0f);
        EXPECT_EQ(Fog->GetVolumetricFogScatteringDistribution(), 0.2f);
    }
}

// One environment is reused, so each quality must overwrite the grid left by the one before.
// Higher quality means smaller cells and more depth slices: from 16 pixels and 64 slices at
// quality 0 to 4 pixels and 160 slices at quality 2.
TEST_F(KorvathEnvironmentWeather, ConsoleVariablesFollowTheQuality)
{
    struct FCase
    {
        float Quality;
        std::int32_t PixelSize;
        std::int32_t SizeZ;
    };
    const FCase Cases[] = {{0.0f, 16, 64}, {1.0f, 6, 112}, {2.0f, 4, 160}};
    AKorvathEnvironment* Environment = Open(Exhibition);
    Environment->InitWeather();
    for (const FCase& Case : Cases)
    {
        FKorvathWeatherSettings S;
        S.WeatherQuality = Case.Quality;
        // Switched off before each apply, so that reading 1 afterwards proves this apply turned it
        // on.
        FConsoleVariables::Get().Find("r.VolumetricFog")->SetInt(0);
        Environment->ApplyWeatherSettings(S);
        EXPECT_EQ(ReadInt("r.VolumetricFog.GridPixelSize"), Case.PixelSize) << "quality " << Case.Quality;
        EXPECT_EQ(ReadInt("r.VolumetricFog.GridSizeZ"), Case.SizeZ) << "quality " << Case.Quality;
        EXPECT_EQ(ReadInt("r.VolumetricFog"), 1);
        EXPECT_EQ(ReadInt("r.LocalFogVolume"), 1);
        EXPECT_EQ(ReadInt("r.LocalFogVolume.GlobalStartDistance"), 0);
        EXPECT_EQ(ReadInt("r.LocalFogVolume.RenderIntoVolumetricFog"), 1);
        EXPECT_EQ(ReadInt("r.LocalFogVolume.TileMaxInstanceCount"), 48);
    }
}

TEST_F(KorvathEnvironmentWeather, CompatibilityIsAskedForOnlyOnTheObstacleCourseWithSomeWeatherActive)
{
    FKorvathWeatherSettings Calm;
    // Fog is disabled by its flag but both kinds of dust by zero intensity, so the calm case also
    // checks that an intensity of 0 counts as inactive.
    Calm.FogEnabled = false;
    Calm.DustIntensity = 0.0f;
    Calm.WheelDustIntensity = 0.0f;
    FKorvathWeatherSettings WheelDustOnly = Calm;
    WheelDustOnly.WheelDustIntensity = 0.3f;
    struct FCase
    {
        const char* Map;
        FKorvathWeatherSettings Weather;
        bool bRequired;
    };
    const FCase Cases[] = {
        {Obstacle, FKorvathWeatherSettings{}, true},
        {Obstacle, WheelDustOnly, true},
        {Obstacle, Calm, false},
        {Exhibition, FKorvathWeatherSettings{}, false},
        {Speed, MakeWeatherProfile(EKorvathWeatherProfile::FogAndDust), false},
    };
    for (const FCase& Case : Cases)
    {
        AKorvathEnvironment* Environment = Open(Case.Map);
        Environment->InitWeather();
        // The flag starts at the opposite of the expected answer, so the apply has to write it in
        // both directions; a call that did nothing would fail.
        FKorvathGraphicsSettings::SetWeatherCompatibility(!Case.bRequired);
        // The apply writes into its argument, and the cases are const, so it is given a copy.
        FKorvathWeatherSettings S = Case.Weather;
        Environment->ApplyWeatherSettings(S);
        EXPECT_EQ(FKorvathGraphicsSettings::IsWeatherCompatibilityRequired(), Case.bRequired) << Case.Map;
    }
}

TEST_F(KorvathEnvironmentWeather, FogIsTakenFromTheMapOrSpawnedAndNothingIsWrittenWithoutIt)
{
    AKorvathEnvironment* Environment = Open(Exhibition);
    Environment->ApplyFogSettings();
    // On this map an apply with fog would set the flag to false. Setting it to true first makes it
    // visible that the apply without fog left it alone.
    FKorvathGraphicsSettings::SetWeatherCompatibility(true);
    FKorvathWeatherSettings S;
    Environment->ApplyWeatherSettings(S);
    EXPECT_EQ(Environment->FogComponent, nullptr);
    EXPECT_TRUE(FKorvathGraphicsSettings::IsWeatherCompatibilityRequired()) << "no fog, nothing told";
    // 128 is the value before any weather is applied. None of the three qualities gives it, so an
    // accidental write would be noticed.
    EXPECT_EQ(ReadInt("r.VolumetricFog.GridSizeZ"), 128) << "no fog, no console variable set";

    Environment->InitWeather();
    ASSERT_NE(Environment->FogComponent, nullptr);
    EXPECT_EQ(World->GetActors<AExponentialHeightFog>().size(), 1u) << "spawned when the map has none";

    Environment = Open(Exhibition);
    // With two fogs in the map the first one is adopted and the second hidden. The count of 2 at
    // the end shows that neither was removed and no third was spawned.
    AExponentialHeightFog* First = World->SpawnActor<AExponentialHeightFog>();
    AExponentialHeightFog* Second = World->SpawnActor<AExponentialHeightFog>();
    // Made static on purpose: the component is moved to the fog height, so InitWeather is expected
    // to turn an adopted one movable.
    First->GetComponent()->SetMobility(EComponentMobility::Static);
    Environment->InitWeather();
    EXPECT_EQ(Environment->FogComponent, First->GetComponent());
    EXPECT_EQ(First->GetComponent()->GetMobility(), EComponentMobility::Movable);
    EXPECT_FALSE(Second->GetComponent()->IsVisible());
    EXPECT_EQ(World->GetActors<AExponentialHeightFog>().size(), 2u);
}
