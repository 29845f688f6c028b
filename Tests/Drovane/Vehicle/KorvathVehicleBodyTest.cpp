// The visible body on a running vehicle: one part per table entry in its role's material, the lamp instances, halos
// and beams, the auxiliary lights with their switches and report, the model audit, and the first pose of the build.
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Visual/KorvathBodyMeshTable.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Starts a paused vehicle and reads its parts and reports. The readers turn a missing key into a
// test failure plus a harmless value, so a check can go on and name the key.
class KorvathVehicleBody : public KorvathVehicleTestWorld
{
protected:
    // The vehicle on a track with the basic shapes registered, the physics stopped.
    AKorvathVehicle& StartVehicle(const std::string& Switches = {})
    {
        // Registered before the start, because the vehicle is already built when StartOn returns
        // and its parts need the shapes by then.
        FGeneratedMeshes::RegisterAll();
        StartOn(KorvathMaps::BasicTest, Switches);
        AKorvathVehicle* Car = Vehicle();
        // EXPECT and not ASSERT, which can only be used in a function that returns void.
        EXPECT_NE(Car, nullptr);
        Car->SetSimulationPaused(true);
        return *Car;
    }

    // Matches the whole name and returns null when no part has it. It searches the vehicle's own
    // list, so a part erased from BodyParts is no longer found.
    static UPrimitiveComponent* FindPart(const AKorvathVehicle& Car, std::string_view Name)
    {
        const auto Found = std::find_if(Car.BodyParts.begin(), Car.BodyParts.end(),
                                        [Name](const UPrimitiveComponent* Part) { return Part->GetName() == Name; });
        return Found != Car.BodyParts.end() ? *Found : nullptr;
    }

    static bool Bool(const FJsonObject& Object, const char* Key)
    {
        bool bValue = false;
        EXPECT_TRUE(Object.TryGetBoolField(Key, bValue)) << Key;
        return bValue;
    }

    static double Number(const FJsonObject& Object, const char* Key)
    {
        // A value that no check expects, so a missing key can't match by accident as 0 might.
        double Value = -12345.0;
        EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
        return Value;
    }

    // Gives -1 both for a missing material and for one without the parameter, which keeps either
    // apart from a real glow of 0.
    static float Glow(const UMaterialInstanceDynamic* Material)
    {
        float Value = -1.0f;
        return Material != nullptr && Material->GetScalarParameterValue("AuxiliaryGlow", Value) ? Value : -1.0f;
    }
};
} // namespace

TEST_F(KorvathVehicleBody, BuildMakesEveryTablePartInItsRolesMaterialWithTheLampsAndBeams)
{
    AKorvathVehicle& Car = StartVehicle();
    std::int32_t Triangles = 0;
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        // Three indices make a triangle, so an entry with 36 indices adds 12.
        Triangles += Entry.IndexCount / 3;
        EXPECT_NE(FindPart(Car, Entry.Name), nullptr) << Entry.Name;
    }
    // The loop above proves that no table part is missing; the fixed total also catches a part too
    // many.
    EXPECT_EQ(Car.BodyPartCount, 152);
    EXPECT_EQ(Car.BodyTriangleCount, Triangles);
    EXPECT_EQ(Car.BodyMaterialFailures, 0);
    // The sizes are asserted first because the case table below indexes these lists.
    ASSERT_EQ(Car.FrontLampMaterials.size(), 2u);
    ASSERT_EQ(Car.RearLampMaterials.size(), 2u);

    struct FCase
    {
        const char* Part;
        const UMaterialInterface* Material;
    };
    // The index means different things at each end: in front 0 is the lower lamp and 1 the roof,
    // at the rear 0 is left and 1 right.
    const FCase Cases[] = {
        {"LowerLampL", Car.FrontLampMaterials[0]},
        {"RoofOptics2", Car.FrontLampMaterials[1]},
        {"TailLightR", Car.RearLampMaterials[1]},
        {"TailLightL", Car.RearLampMaterials[0]},
        {"FrontCornerAmberL", Car.GrilleMarkerMaterial},
        {"WeldedBodyShell", UMaterial::Load("/Game/Materials/M_VModernPaint.M_VModernPaint")},
        {"Windshield", Car.GlassMaterial},
    };
    for (const FCase& Case : Cases)
    {
        const UPrimitiveComponent* Part = FindPart(Car, Case.Part);
        ASSERT_NE(Part, nullptr) << Case.Part;
        // Without this, a part with no material would equal a null expectation and pass.
        EXPECT_NE(Case.Material, nullptr) << Case.Part;
        EXPECT_EQ(FMaterialSlots::GetMaterial(Part, 0), Case.Material) << Case.Part;
    }

    // Halos glow over their lamps and never shadow them.
    for (const char* Name : {"ModernFrontHalo-1", "ModernFrontHalo1", "ModernRearHalo-1", "ModernRearHalo1"})
    {
        // The cast gives null for a part of another class, so the check below also covers the
        // component's type.
        const auto* Halo = Cast<UProceduralMeshComponent>(FindPart(Car, Name));
        ASSERT_NE(Halo, nullptr) << Name;
        EXPECT_FALSE(Halo->GetCastShadow()) << Name;
    }
    EXPECT_EQ(Car.FrontHaloMaterials.size(), 2u);
    EXPECT_EQ(Car.RearHaloMaterials.size(), 2u);

    std::vector<std::string> Beams;
    for (const ULightComponent* Light : Car.VehicleLights)
    {
        Beams.push_back(Light->GetName());
    }
    // Comparing whole vectors fixes the order of the beams as well as their names and number.
    EXPECT_EQ(Beams, (std::vector<std::string>{"ModernHeadBeam-1", "ModernHeadBeam1", "ModernRoofBeam0",
                                               "ModernRoofBeam1", "ModernRoofBeam2", "ModernRoofBeam3"}));
    ASSERT_EQ(Car.RearLights.size(), 2u);
    for (const ULightComponent* Stop : Car.RearLights)
    {
        EXPECT_EQ(Cast<USpotLightComponent>(Stop)->GetOuterConeAngle(), 70.0f) << Stop->GetName();
        EXPECT_EQ(Stop->GetLinearLightColor().G, 0.0f) << Stop->GetName();
    }
}

TEST_F(KorvathVehicleBody, AuxiliaryLightsFollowTheHeadlightsAndTheirSwitches)
{
    struct FCase
    {
        const char* Switches;
        bool bHeadlights;
        bool bGrille;
        bool bRock;
    };
    // A group shines only when the headlights are on and its own switch doesn't turn it off. The
    // last case has the headlights off too, so nothing may light.
    const FCase Cases[] = {
        {"", true, true, true},
        {"", false, false, false},
        {"KorvathRockLightsOff", true, true, false},
        {"KorvathGrilleLightsOff", true, false, true},
        {"KorvathGrilleLightsOff KorvathRockLightsOff", false, false, false},
    };
    for (const FCase& Case : Cases)
    {
        // Each case needs its own start, since the switches are passed to StartOn; StopEngine at
        // the end of the loop makes room for the next.
        AKorvathVehicle& Car = StartVehicle(Case.Switches);
        Car.SetHeadlights(Case.bHeadlights);
        const std::string Name = std::string(Case.Switches) + (Case.bHeadlights ? " headlights on" : " headlights off");
        ASSERT_EQ(Car.AuxiliaryLights.size(), 12u) << Name;
        for (std::size_t Index = 0; Index < Car.AuxiliaryLights.size(); ++Index)
        {
            // Lights 0 to 7 belong to the grille and 8 to 11 to the rocks. The entries read from
            // the report below, 3 and 9, take one from each group.
            EXPECT_EQ(Car.AuxiliaryLights[Index]->IsVisible(), Index < 8 ? Case.bGrille : Case.bRock)
                << Name << " light " << Index;
        }
        EXPECT_EQ(Glow(Car.GrilleMarkerMaterial), Case.bGrille ? 1.0f : 0.0f) << Name;
        EXPECT_EQ(Glow(Car.RockLightMaterial), Case.bRock ? 1.0f : 0.0f) << Name;

        const FJsonObject Report = Car.BuildAuxiliaryLightsReport();
        EXPECT_EQ(Bool(Report, "grilleEnabled"), Case.bGrille) << Name;
        EXPECT_EQ(Bool(Report, "rockEnabled"), Case.bRock) << Name;
        EXPECT_TRUE(Bool(Report, "valid")) << Name << ": " << FJson::Write(Report);
        std::vector<FJsonValue> Lights;
        ASSERT_TRUE(Report.TryGetArrayField("lights", Lights)) << Name;
        ASSERT_EQ(Lights.size(), 12u) << Name;
        FJsonObject Marker;
        ASSERT_TRUE(Lights[3].TryGetObject(Marker));
        // Narrowed to float and compared with float tolerance; 0.625 is exact in binary, so the
        // expected side adds no rounding.
        EXPECT_FLOAT_EQ(static_cast<float>(Number(Marker, "slatClearanceCm")), 0.625f) << Name;
        FJsonObject Rock;
        ASSERT_TRUE(Lights[9].TryGetObject(Rock));
        EXPECT_NEAR(Number(Rock, "localY"), 105.9, 1e-9) << Name;
        // For a unit vector, -0.99 means within about 8 degrees of straight down.
        EXPECT_LT(Number(Rock, "directionZ"), -0.99) << Name;

        // A light that does not show what the switches ask for makes the report invalid.
        Car.AuxiliaryLights[9]->SetVisibility(!Case.bRock, true);
        // The flipped light works in both directions: dark where the rock lights should shine, lit
        // where they should be dark. The same report was valid before the flip.
        EXPECT_FALSE(Bool(Car.BuildAuxiliaryLightsReport(), "valid")) << Name;
        StopEngine();
    }
}

TEST_F(KorvathVehicleBody, AuxiliaryLightCountersRecordTheStatesSeenInSelfTests)
{
    AKorvathVehicle& Car = StartVehicle();
    // Run before a test profile is set; this update must leave no trace in the counters checked
    // later.
    Car.UpdateVisualAssembly(0.0f);
    EXPECT_EQ(Car.AuxiliaryLightSamples, 0) << "not a self-test";
    Car.TestProfile = "Static";
    Car.SetHeadlights(false);
    Car.UpdateVisualAssembly(0.0f);
    Car.SetHeadlights(true);
    Car.UpdateVisualAssembly(0.0f);
    // Two samples, although UpdateVisualAssembly has run three times: the first came before the
    // profile was set.
    EXPECT_EQ(Car.AuxiliaryLightSamples, 2);
    EXPECT_EQ(Car.AuxiliaryLightFailures, 0);
    // 9 is 1 + 8, two bits for the two different states sampled, headlights off and headlights on.
    EXPECT_EQ(Car.AuxiliaryLightStatesSeen, 9);

    // The headlights are still on, so the glow should be 1; a half glow must count as exactly one
    // failure.
    Car.RockLightMaterial->SetScalarParameterValue("AuxiliaryGlow", 0.5f);
    Car.UpdateVisualAssembly(0.0f);
    EXPECT_EQ(Car.AuxiliaryLightFailures, 1);
    // Ends the self-test state before the lights are taken away, so that the counters play no part
    // in the rest.
    Car.TestProfile.clear();

    // Nothing built: counts 0, glows -1, empty arrays, not valid.
    Car.AuxiliaryLights.clear();
    // Emptying the lists and pointers only makes the vehicle forget its lights, which is enough to
    // stand for a body that never built them.
    Car.GrilleMarkerLenses.clear();
    Car.RockLightLenses.clear();
    Car.GrilleMarkerMaterial = nullptr;
    Car.RockLightMaterial = nullptr;
    const FJsonObject Empty = Car.BuildAuxiliaryLightsReport();
    EXPECT_EQ(Number(Empty, "grilleCount"), 0.0);
    EXPECT_EQ(Number(Empty, "rockGlow"), -1.0);
    std::vector<FJsonValue> Lights;
    ASSERT_TRUE(Empty.TryGetArrayField("lights", Lights));
    EXPECT_TRUE(Lights.empty());
    EXPECT_FALSE(Bool(Empty, "valid"));
}

TEST_F(KorvathVehicleBody, AuditOfTheStandardBodyIsValidAndEachFaultFailsIt)
{
    AKorvathVehicle& Car = StartVehicle();
    Car.UpdateVisualAssembly(0.0f);
    const FJsonObject Audit = Car.BuildModelAudit();
    EXPECT_TRUE(Bool(Audit, "valid")) << FJson::Write(Audit);
    struct FKey
    {
        const char* Key;
        double Value;
    };
    // Compared exactly, which is sound because whole numbers this small have no rounding in a
    // double.
    for (const FKey& Expected :
         {FKey{"bodyParts", 152.0}, FKey{"orphanRearLampParts", 0.0}, FKey{"rearStripParts", 2.0},
          FKey{"roofLightCount", 4.0}, FKey{"glassPanes", 6.0}, FKey{"twoSidedParts", 72.0},
          FKey{"twoSidedFailures", 0.0}, FKey{"materialFailures", 0.0}})
    {
        EXPECT_EQ(Number(Audit, Expected.Key), Expected.Value) << Expected.Key;
    }
    // The ground measurement isn't made on an ordinary vehicle; the obstacle test below sets a
    // profile and expects true.
    EXPECT_FALSE(Bool(Audit, "flatApronRestMeasured"));
    std::string Sha;
    EXPECT_TRUE(Audit.TryGetStringField("geometrySha256", Sha));
    // The expected hash is computed from the table at run time, so a change to the geometry needs
    // no edit here.
    EXPECT_EQ(Sha, BodyMeshTableSha256());

    // A one-sided material on a black part.
    UPrimitiveComponent* Rocker = FindPart(Car, "RockerL");
    ASSERT_NE(Rocker, nullptr);
    // Kept so that the part can be restored; otherwise this fault would still be present when the
    // missing halo is tested, and the audit would fail for two reasons.
    UMaterialInterface* Black = FMaterialSlots::GetMaterial(Rocker, 0);
    FMaterialSlots::SetMaterial(Rocker, 0, UMaterial::Load("/Game/Materials/M_VSteel.M_VSteel"));
    FJsonObject Faulty = Car.BuildModelAudit();
    EXPECT_EQ(Number(Faulty, "twoSidedFailures"), 1.0);
    EXPECT_FALSE(Bool(Faulty, "valid"));
    FMaterialSlots::SetMaterial(Rocker, 0, Black);

    // A missing halo fails its lamp, and only that one.
    UPrimitiveComponent* Halo = FindPart(Car, "ModernRearHalo1");
    ASSERT_NE(Halo, nullptr);
    // Only the list entry goes, the component itself stays. Halo came from a search of this same
    // list, so find can't return the end, which erase must not be given.
    Car.BodyParts.erase(std::find(Car.BodyParts.begin(), Car.BodyParts.end(), Halo));
    Faulty = Car.BuildModelAudit();
    EXPECT_FALSE(Bool(Faulty, "valid"));
    FJsonObject Mounts;
    ASSERT_TRUE(Faulty.TryGetObjectField("lampMounts", Mounts));
    EXPECT_FALSE(Bool(Mounts, "passed"));
    std::vector<FJsonValue> Assemblies;
    ASSERT_TRUE(Mounts.TryGetArrayField("assemblies", Assemblies));
    ASSERT_EQ(Assemblies.size(), 4u);
    for (std::size_t Index = 0; Index < Assemblies.size(); ++Index)
    {
        FJsonObject Entry;
        ASSERT_TRUE(Assemblies[Index].TryGetObject(Entry));
        // Index 3 is the rear right lamp, whose halo was removed. The other three must still pass,
        // which shows that each lamp is judged by its own parts.
        EXPECT_EQ(Bool(Entry, "passed"), Index != 3) << Index;
    }
    FJsonObject RearRight;
    ASSERT_TRUE(Assemblies[3].TryGetObject(RearRight));
    std::string Lens;
    EXPECT_TRUE(RearRight.TryGetStringField("lens", Lens));
    EXPECT_EQ(Lens, "TailLightR");
    EXPECT_EQ(Number(RearRight, "haloSamples"), 0.0);
}

TEST_F(KorvathVehicleBody, ObstacleRunsMeasureHowDeepTheLowestVisibleVertexReaches)
{
    AKorvathVehicle& Car = StartVehicle();
    // This profile switches on the ground measurement that the standard audit above reports as not
    // made.
    Car.TestProfile = "obstacleside";
    // Far below the ground plane every vertex is under it: the depth then names the lowest one.
    const FVector Start = Car.GetActorLocation();
    Car.SetActorLocation(Start - FVector(0.0, 0.0, 10000.0));
    const double Deep = Number(Car.BuildModelAudit(), "groundPenetrationCm");
    ASSERT_GT(Deep, 9000.0);
    // The ground plane is at 0, so the lowest vertex now lies at -Deep and the actor at Start.Z -
    // 10000; their difference is the offset. With Start.Z 60 and Deep 9970 it is -30, a vertex 30
    // cm under the actor.
    const double Offset = 10000.0 - Start.Z - Deep; // cm, the lowest vertex's height over the actor
    struct FCase
    {
        const char* Name;
        double Depth; // cm below the ground plane
        bool bValid;
    };
    // The two depths lie on either side of the permitted limit: 0.6 cm is still valid, 1.05 cm no
    // longer is.
    for (const FCase& Case : {FCase{"0.6 cm below", 0.6, true}, FCase{"just over 1 cm below", 1.05, false}})
    {
        // Solves the offset for the actor's height. With an offset of -30 and a depth of 0.6 the
        // actor goes to 29.4, which puts the lowest vertex at -0.6.
        Car.SetActorLocation(FVector(Start.X, Start.Y, -Case.Depth - Offset));
        const FJsonObject Audit = Car.BuildModelAudit();
        EXPECT_TRUE(Bool(Audit, "flatApronRestMeasured")) << Case.Name;
        // The tolerance covers the rounding from subtracting the large trial depth.
        EXPECT_NEAR(Number(Audit, "groundPenetrationCm"), Case.Depth, 1e-6) << Case.Name;
        EXPECT_EQ(Bool(Audit, "valid"), Case.bValid) << Case.Name;
        std::string Lowest;
        EXPECT_TRUE(Audit.TryGetStringField("lowestVisualPart", Lowest));
        EXPECT_FALSE(Lowest.empty()) << Case.Name;
    }
    Car.TestProfile.clear();
}

// The build poses the wheels at once; they must start where the reset model has them, not at the origin.
TEST_F(KorvathVehicleBody, FirstPoseOfTheBuildIsTheResetState)
{
    // No visual update is requested here, unlike in the tests above, because the pose left by the
    // start is what is examined.
    AKorvathVehicle& Car = StartVehicle();
    ASSERT_EQ(Car.WheelRoots.size(), 4u);
    // Wheels left at the origin would read 0 on both axes. One wheel is checked along the vehicle
    // and another across it, so neither direction goes untested.
    EXPECT_GT(Car.WheelRoots[0]->GetRelativeLocation().X, 100.0);
    EXPECT_GT(Car.WheelRoots[3]->GetRelativeLocation().Y, 50.0);
    // A maximum keeps the worst value seen, so a bad first pose would still show here after later
    // poses had corrected the wheels.
    EXPECT_LT(Car.MaximumAxleRollDeg, 5.0);
}
