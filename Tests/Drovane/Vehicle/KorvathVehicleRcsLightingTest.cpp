/*
 * Checks how light falling on the thruster gas is gathered and written into material parameters.
 * Gathering collects the visible lamps and an ambient colour; applying then picks, for one volume,
 * up to two suns and the eight best lamps that reach it, casts three rays to each and three to the
 * sky, and sets the parameters the tests read back. Applying works on what the last gathering left
 * on the vehicle, so the order matters. The fixture puts out the lights already present and its
 * tests add their own. The last test sorts light candidates without an engine.
 */
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Vehicle/KorvathRcsLightCandidate.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/DirectionalLightComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/PointLightComponent.h"
#include "Engine/Scene/SkyLightComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// High above the basic test track, clear of its bodies and of the vehicle, so only the test's own lamps and walls
// take part.
const FVector Site(0.0, 0.0, 60000.0);
// The volume the tests light: 200 cm along world X from the site, 30 cm across. Its sample points lie 30, 100 and
// 170 cm along, and it reaches sqrt(100^2 + 30^2) cm from its middle.
constexpr double VolumeLength = 200.0;
constexpr double VolumeRadius = 30.0;
const FVector VolumeAxis(1.0, 0.0, 0.0);
const FVector Middle = Site + FVector(100.0, 0.0, 0.0);
// An unused slot reads black with alpha 1, for colours and directional shadows alike.
constexpr FLinearColor NoLight{0.0f, 0.0f, 0.0f, 1.0f};

// The tests share one material instance and one volume geometry, so a later write replaces what an
// earlier one left, whichever slot it was made for.
class KorvathVehicleRcsLighting : public KorvathVehicleTestWorld
{
protected:
    void SetUp() override
    {
        StartOn(KorvathMaps::BasicTest);
        ASSERT_NE(Vehicle(), nullptr);
        // The track's sun, sky and lamps and the vehicle's own lamps are put out.
        for (AActor* Actor : World()->GetActors<AActor>())
        {
            for (UActorComponent* Component : Actor->GetComponents())
            {
                if (auto* Light = Cast<ULightComponent>(Component))
                {
                    // Hidden, not destroyed: gathering passes over lamps that are not visible,
                    // which is also how a test retires a lamp between cases.
                    Light->SetVisibility(false);
                }
            }
        }
        Material = UMaterialInstanceDynamic::Create(nullptr, Vehicle());
    }

    // Registration comes last, so the light enters the world with its place and intensity set. The
    // counter keeps the names distinct.
    template <typename T> T* AddLight(const FVector& Location, const FVector& Forward, float Intensity)
    {
        AActor* Actor = World()->SpawnActor<AActor>();
        auto* Light = NewObject<T>(Actor, "TestLight" + std::to_string(++LightCount));
        Actor->SetRootComponent(Light);
        Light->SetMobility(EComponentMobility::Movable);
        Light->SetWorldLocation(Location);
        Light->SetWorldRotation(Forward.Rotation());
        Light->SetIntensity(Intensity);
        Light->RegisterComponent();
        return Light;
    }

    USpotLightComponent* AddSpot(const FVector& Location, const FVector& Forward, float Candela)
    {
        USpotLightComponent* Spot = AddLight<USpotLightComponent>(Location, Forward, Candela);
        Spot->SetAttenuationRadius(2000.0f);
        Spot->SetOuterConeAngle(20.0f);
        Spot->SetInnerConeAngle(10.0f);
        return Spot;
    }

    UPointLightComponent* AddPoint(const FVector& Location, float Candela, float Radius = 1000.0f)
    {
        UPointLightComponent* Point = AddLight<UPointLightComponent>(Location, FVector(1.0, 0.0, 0.0), Candela);
        Point->SetAttenuationRadius(Radius);
        return Point;
    }

    void AddWall(const FVector& Center, const FVector& HalfExtent)
    {
        AActor* Actor = World()->SpawnActor<AActor>();
        auto* Box = NewObject<UBoxComponent>(Actor, "TestWall");
        Actor->SetRootComponent(Box);
        Box->SetCollisionProfileName("BlockAll");
        Box->SetBoxExtent(HalfExtent);
        Box->SetWorldLocation(Center);
        Box->RegisterComponent();
    }

    // One gathering and one refresh of volume Slot, each with the whole 0.05 s step it waits for.
    void Light(std::int32_t Slot = 0)
    {
        // Gathering has to come first, since applying reads the light sources and ambient colour
        // it leaves behind.
        Vehicle()->RefreshRcsVaporLighting(0.05f);
        Vehicle()->ApplyRcsVaporLighting(Material, Slot, Site, VolumeAxis, VolumeRadius, VolumeLength, 0.05f);
    }

    // Starts from -1 in all channels, so that a parameter never written does not look like a dark
    // one.
    FLinearColor Parameter(const std::string& Name) const
    {
        FLinearColor Value(-1.0f, -1.0f, -1.0f, -1.0f);
        EXPECT_TRUE(Material->GetVectorParameterValue(Name, Value)) << Name;
        return Value;
    }

    static void ExpectColor(const FLinearColor& Actual, const FLinearColor& Expected, const std::string& What,
                            float Tolerance = 1e-4f)
    {
        EXPECT_NEAR(Actual.R, Expected.R, Tolerance) << What;
        EXPECT_NEAR(Actual.G, Expected.G, Tolerance) << What;
        EXPECT_NEAR(Actual.B, Expected.B, Tolerance) << What;
        EXPECT_NEAR(Actual.A, Expected.A, Tolerance) << What;
    }

    void ExpectLocalSlotsDarkFrom(std::int32_t First) const
    {
        for (std::int32_t Slot = First; Slot < 8; ++Slot)
        {
            ExpectColor(Parameter("LocalColor" + std::to_string(Slot)), NoLight, "local slot " + std::to_string(Slot));
        }
    }

    UMaterialInstanceDynamic* Material = nullptr;
    int LightCount = 0;
};

// The lamp stands 500 cm from the middle (400 and 300 at right angles), well inside its 2000 cm
// radius. Ambient light is 0.04 x sky x sun, so with no sun the sky light gives black, though its
// three rays are still cast.
TEST_F(KorvathVehicleRcsLighting, ALoneBlueSpotAtNightFillsOneLocalSlotAndNoAmbient)
{
    const FVector Lamp = Middle + FVector(0.0, -400.0, 300.0);
    USpotLightComponent* Spot = AddSpot(Lamp, Middle - Lamp, 500.0f);
    Spot->SetLightColor(FLinearColor(0.0f, 0.0f, 1.0f));
    Spot->SetVolumetricScatteringIntensity(0.5f);
    AddLight<USkyLightComponent>(Site + FVector(0.0, 0.0, 500.0), FVector(1.0, 0.0, 0.0), 1.0f);
    const std::int64_t QueriesBefore = Vehicle()->RcsLightingQueries;

    Light();

    ASSERT_EQ(Vehicle()->RcsLightSources.size(), 1u) << "the sky light is ambient, not a source";
    EXPECT_EQ(Vehicle()->RcsLightSources[0].Get(), Spot);
    // 500 cd at half scattering, in lux at 1 m.
    ExpectColor(Parameter("LocalColor0"), FLinearColor(0.0f, 0.0f, 250.0f, 1.0f), "the lamp's colour", 1e-2f);
    const FLinearColor Position = Parameter("LocalPosition0");
    EXPECT_NEAR(Position.R, Lamp.X, 1e-2);
    EXPECT_NEAR(Position.G, Lamp.Y, 1e-2);
    EXPECT_NEAR(Position.B, Lamp.Z, 1e-2);
    EXPECT_FLOAT_EQ(Position.A, 2000.0f) << "the attenuation radius";
    // The alpha channels carry the cone: the cosine of the outer angle, about 0.940, goes with the
    // direction, and that of the inner angle, about 0.985, with the shadow, whose red, green and
    // blue are the near, middle and far samples.
    EXPECT_NEAR(Parameter("LocalDirection0").A, std::cos(20.0 * std::numbers::pi / 180.0), 1e-6);
    ExpectColor(Parameter("LocalShadow0"),
                FLinearColor(1.0f, 1.0f, 1.0f, static_cast<float>(std::cos(10.0 * std::numbers::pi / 180.0))),
                "an open view of the lamp");
    ExpectLocalSlotsDarkFrom(1);
    for (const char* Name : {"DirColor0", "DirColor1", "DirShadow0", "DirShadow1"})
    {
        ExpectColor(Parameter(Name), NoLight, Name);
    }
    const FLinearColor Ambient = Parameter("AmbientIrradiance");
    EXPECT_EQ(Ambient.R + Ambient.G + Ambient.B, 0.0f) << "no sun, so the sky adds nothing";
    EXPECT_EQ(Vehicle()->RcsLightingQueries - QueriesBefore, 6) << "three rays to the lamp, three to the sky";
    EXPECT_EQ(Vehicle()->RcsLightingRefreshes, 1);
}

// A lamp reaches when its distance less the volume's 104.4 cm is below its radius: 600 - 104.4 =
// 495.6 is under 500, while 700 - 104.4 = 595.6 is not. A spot's cone must also touch the volume:
// turned 25 degrees it is within 20 + 10, turned 35 it is not.
TEST_F(KorvathVehicleRcsLighting, OnlyLampsThatCanReachTheVolumeAreCandidates)
{
    struct FCase
    {
        const char* Name;
        FVector Offset; // cm from the volume's middle to the lamp
        FVector Aim;    // the spot's forward direction; zero for a point lamp
        float Radius;   // cm, the lamp's attenuation radius
        bool bReaches;
    };
    const FCase Cases[] = {
        {"spot aimed at the middle", FVector(0.0, -600.0, 0.0), FVector(0.0, 1.0, 0.0), 2000.0f, true},
        // The volume subtends asin(104.4 / 600), about 10 degrees; 20 + 10 still misses a lamp turned 35 away.
        {"spot turned 35 degrees aside", FVector(0.0, -600.0, 0.0),
         FVector(std::sin(35.0 * std::numbers::pi / 180.0), std::cos(35.0 * std::numbers::pi / 180.0), 0.0), 2000.0f,
         false},
        {"spot turned 25 degrees aside, its cone still grazing", FVector(0.0, -600.0, 0.0),
         FVector(std::sin(25.0 * std::numbers::pi / 180.0), std::cos(25.0 * std::numbers::pi / 180.0), 0.0), 2000.0f,
         true},
        {"point lamp just within its radius of the volume", FVector(0.0, 0.0, 600.0), FVector(), 500.0f, true},
        {"point lamp beyond its radius", FVector(0.0, 0.0, 700.0), FVector(), 500.0f, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        ULightComponent* Lamp = nullptr;
        if (Case.Aim.IsZero())
        {
            Lamp = AddPoint(Middle + Case.Offset, 100.0f, Case.Radius);
        }
        else
        {
            USpotLightComponent* Spot = AddSpot(Middle + Case.Offset, Case.Aim, 100.0f);
            Spot->SetAttenuationRadius(Case.Radius);
            Lamp = Spot;
        }
        const std::int64_t QueriesBefore = Vehicle()->RcsLightingQueries;
        Light();
        EXPECT_EQ(Parameter("LocalColor0").R > 0.0f, Case.bReaches);
        // The three rays to the sky are cast in either case; a lamp that reaches adds three more.
        EXPECT_EQ(Vehicle()->RcsLightingQueries - QueriesBefore, Case.bReaches ? 6 : 3)
            << "no ray is cast towards a lamp that cannot reach";
        // Otherwise this lamp would still shine in the next case and add its own colour and rays
        // there.
        Lamp->SetVisibility(false);
    }
}

// The outer samples lie 70 cm either side of the middle and their rays meet at the lamp 300 cm
// away, so half way, where the wall stands, they are 35 cm off its centre and clear its 10 cm half
// width.
TEST_F(KorvathVehicleRcsLighting, AWallHidingOnlyTheMiddleShadowsOnlyTheMiddle)
{
    AddPoint(Middle + FVector(0.0, 300.0, 0.0), 100.0f);
    // Across the middle's ray only: the near and far rays pass it 35 cm to either side.
    AddWall(Middle + FVector(0.0, 150.0, 0.0), FVector(10.0, 5.0, 50.0));

    Light();

    ExpectColor(Parameter("LocalShadow0"), FLinearColor(1.0f, 0.0f, 1.0f, -1.0f), "near and far lit, middle hidden");
    EXPECT_FLOAT_EQ(Parameter("LocalDirection0").A, -1.0f) << "a point lamp has no cone";
}

// Sun and sky stay the same in both cases, and so does the gathered ambient colour of 0.8. The
// roof changes only the share of it that the volume receives and what the rays to the sun find.
TEST_F(KorvathVehicleRcsLighting, AmbientLightReachesOnlyUnderOpenSky)
{
    struct FCase
    {
        const char* Name;
        bool bRoof;
        float Share; // of the ambient colour
    };
    const FCase Cases[] = {{"open sky", false, 1.0f}, {"under a roof", true, 0.0f}};
    UDirectionalLightComponent* Sun =
        AddLight<UDirectionalLightComponent>(Site + FVector(0.0, 0.0, 1000.0), FVector(0.0, 0.0, -1.0), 10.0f);
    Sun->SetLightColor(FLinearColor(1.0f, 1.0f, 1.0f));
    Sun->SetVolumetricScatteringIntensity(1.0f);
    USkyLightComponent* Sky =
        AddLight<USkyLightComponent>(Site + FVector(0.0, 0.0, 500.0), FVector(1.0, 0.0, 0.0), 2.0f);
    Sky->SetLightColor(FLinearColor(1.0f, 1.0f, 1.0f));
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        if (Case.bRoof)
        {
            // The roof stays for the rest of the test, which is why the open case comes first in
            // the table.
            AddWall(Middle + FVector(0.0, 0.0, 400.0), FVector(1000.0, 1000.0, 10.0));
        }
        Light();
        // 0.04 x the sky's 2 x the sun's 10 lux.
        ExpectColor(Vehicle()->RcsAmbientColor, FLinearColor(0.8f, 0.8f, 0.8f, 1.0f), "the ambient colour");
        ExpectColor(Parameter("AmbientIrradiance"), Vehicle()->RcsAmbientColor * Case.Share, "the ambient light");
        const float SunSeen = Case.bRoof ? 0.0f : 1.0f;
        ExpectColor(Parameter("DirShadow0"), FLinearColor(SunSeen, SunSeen, SunSeen, 0.0f), "the sun's shadow");
        // The parameter points from the gas to the sun, opposite to the light's own forward
        // direction, which is straight down.
        ExpectColor(Parameter("DirDirection0"), FLinearColor(0.0f, 0.0f, 1.0f, 0.0f), "towards the sun");
    }
}

// Suns are taken in gathering order, so those of 1 and 2 lux get the two slots and the brightest,
// 3 lux, is dropped. Lamps are ranked by score instead: 100 down to 30 cd fill slots 0 to 7, and
// those of 20 and 10 cd are dropped.
TEST_F(KorvathVehicleRcsLighting, OfTenLampsAndThreeSunsTheBestEightAndFirstTwoAreUsedWithinThirtyThreeRays)
{
    for (int Sun = 0; Sun < 3; ++Sun)
    {
        UDirectionalLightComponent* Light =
            AddLight<UDirectionalLightComponent>(Site, FVector(0.1 * Sun, 0.0, -1.0), 1.0f + Sun);
        Light->SetLightColor(FLinearColor(1.0f, 1.0f, 1.0f));
    }
    // Ten white lamps around the middle at one distance, 10 to 100 cd in a shuffled order: the score follows the
    // brightness alone.
    const float Candela[10] = {40.0f, 100.0f, 10.0f, 70.0f, 20.0f, 90.0f, 60.0f, 30.0f, 80.0f, 50.0f};
    for (int Lamp = 0; Lamp < 10; ++Lamp)
    {
        // Steps of 36 degrees on a circle around the volume's axis, which keeps the distance and
        // the view of the volume alike for all ten.
        const double Angle = 2.0 * std::numbers::pi * Lamp / 10.0;
        AddPoint(Middle + FVector(0.0, 500.0 * std::cos(Angle), 500.0 * std::sin(Angle)), Candela[Lamp])
            ->SetLightColor(FLinearColor(1.0f, 1.0f, 1.0f));
    }
    const std::int64_t QueriesBefore = Vehicle()->RcsLightingQueries;

    Light();

    EXPECT_EQ(Vehicle()->RcsLightSources.size(), 13u);
    EXPECT_EQ(Vehicle()->RcsLightingQueries - QueriesBefore, 33) << "2 suns, 8 lamps and the sky, 3 rays each";
    for (std::int32_t Slot = 0; Slot < 8; ++Slot)
    {
        const float Expected = 100.0f - 10.0f * static_cast<float>(Slot);
        EXPECT_NEAR(Parameter("LocalColor" + std::to_string(Slot)).G, Expected, 1e-3f) << "slot " << Slot;
    }
    EXPECT_NEAR(Parameter("DirColor0").R, 1.0f, 1e-6f);
    EXPECT_NEAR(Parameter("DirColor1").R, 2.0f, 1e-6f) << "the third sun is left out";
}

// There is one timer for gathering and one per volume slot. Steps add up, so 0.025 s twice is
// enough. The two kinds do not start alike: the first gathering happens at once, while a volume's
// first write waits the full 0.05 s.
TEST_F(KorvathVehicleRcsLighting, GatheringAndEachVolumeWaitForTheirOwnTwentiethOfASecond)
{
    UPointLightComponent* First = AddPoint(Middle + FVector(0.0, 0.0, 300.0), 100.0f);
    Vehicle()->RefreshRcsVaporLighting(0.01f);
    EXPECT_EQ(Vehicle()->RcsLightSources.size(), 1u) << "the first frame gathers at once";
    AddPoint(Middle + FVector(0.0, 0.0, -300.0), 100.0f);
    Vehicle()->RefreshRcsVaporLighting(0.025f);
    EXPECT_EQ(Vehicle()->RcsLightSources.size(), 1u) << "0.025 s after a gathering";
    Vehicle()->RefreshRcsVaporLighting(0.025f);
    EXPECT_EQ(Vehicle()->RcsLightSources.size(), 2u) << "0.05 s after a gathering";

    const auto Apply = [&](std::int32_t Slot, float Step)
    { Vehicle()->ApplyRcsVaporLighting(Material, Slot, Site, VolumeAxis, VolumeRadius, VolumeLength, Step); };
    Apply(3, 0.025f);
    EXPECT_EQ(Vehicle()->RcsLightingRefreshes, 0) << "a volume's first write waits for its own timer";
    Apply(9, 0.05f);
    EXPECT_EQ(Vehicle()->RcsLightingRefreshes, 1) << "slot 9 has its own timer";
    Apply(3, 0.025f);
    EXPECT_EQ(Vehicle()->RcsLightingRefreshes, 2);
    // Steps of a whole second rule out the timer as the reason that nothing is refreshed.
    Vehicle()->ApplyRcsVaporLighting(nullptr, 4, Site, VolumeAxis, VolumeRadius, VolumeLength, 1.0f);
    Apply(-1, 1.0f);
    Apply(Vehicle()->RcsLitVolumeCount, 1.0f);
    EXPECT_EQ(Vehicle()->RcsLightingRefreshes, 2) << "no instance, or a slot that does not exist";

    // No gathering follows, so the source list dates from before the lamp was destroyed and
    // applying has to pass over its entry. Both lamps have 100 cd, so it is the dark slot 1 that
    // shows only one was used.
    First->DestroyComponent();
    Apply(3, 0.05f);
    EXPECT_NEAR(Parameter("LocalColor0").R, 100.0f, 1e-3f) << "the remaining lamp";
    ExpectLocalSlotsDarkFrom(1);
}

// Sorting needs no world, so this is a plain TEST without the fixture. Higher scores come first
// and equal ones keep their order: with 1, 5, 1, 5, 1 the fives from indices 1 and 3 lead,
// followed by 0, 2 and 4.
TEST(KorvathRcsLightCandidate, SortsByScoreKeepingTheGatheringOrderOfTies)
{
    struct FCase
    {
        const char* Name;
        std::vector<double> Scores;
        std::vector<std::int32_t> Order; // source indices after the sort
    };
    const FCase Cases[] = {
        {"already ordered", {3.0, 2.0, 1.0}, {0, 1, 2}},
        {"reversed", {1.0, 2.0, 3.0}, {2, 1, 0}},
        {"ties keep their order", {1.0, 5.0, 1.0, 5.0, 1.0}, {1, 3, 0, 2, 4}},
        {"all equal", {2.0, 2.0, 2.0, 2.0}, {0, 1, 2, 3}},
        {"empty", {}, {}},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<FKorvathRcsLightCandidate> Candidates;
        for (std::size_t Index = 0; Index < Case.Scores.size(); ++Index)
        {
            Candidates.push_back({static_cast<std::int32_t>(Index), Case.Scores[Index]});
        }
        SortRcsLightCandidates(Candidates);
        std::vector<std::int32_t> Order;
        for (const FKorvathRcsLightCandidate& Candidate : Candidates)
        {
            Order.push_back(Candidate.SourceIndex);
        }
        EXPECT_EQ(Order, Case.Order) << Case.Name;
    }
}
} // namespace
