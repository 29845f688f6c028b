/*
 * Checks the JSON diagnostics that measure how fixtures sit on the road and how well the drawn
 * track collides. SetUp starts the speed circuit and puts a simple pad in place of its road, so
 * the expected distances can be worked out by hand. A test then adds fixtures under chosen
 * component names, asks the environment to fill a JSON object, and reads it back through Number
 * and Objects. The circuit's original road components stay in the world, and the track surface
 * test depends on them.
 */
#include "TrackMeasurementFixture.h"

#include "Drovane/Environment/KorvathDressingMeshes.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr double PadX = 30000.0; // cm: far from the circuit, over the open floor (top at 0)

// The speed circuit's environment with its road replaced by one pad, 2 m square and 20 cm high, at (PadX, 0);
// the fixture components are the test's own.
class KorvathFixtureProbeDiagnostics : public FTrackMeasurementWorld
{
protected:
    void SetUp() override
    {
        Environment = StartOn(KorvathSpeedCircuitMap, 23.0f);
        Pad = NewObject<UProceduralMeshComponent>(Environment, "ProbePad");
        Pad->SetupAttachment(Environment->Root);
        // The traces run right after the mesh is built, so its collision has to be ready when
        // CreateMeshSection returns.
        Pad->bUseAsyncCooking = false;
        Pad->SetCollisionProfileName("BlockAll");
        Pad->RegisterComponent();
        const double X0 = PadX - 100.0, X1 = PadX + 100.0, Y0 = -100.0, Y1 = 100.0, Z0 = 0.0, Z1 = 20.0;
        const std::vector<FVector> Corners = {{X0, Y0, Z0}, {X1, Y0, Z0}, {X1, Y1, Z0}, {X0, Y1, Z0},
                                              {X0, Y0, Z1}, {X1, Y0, Z1}, {X1, Y1, Z1}, {X0, Y1, Z1}};
        // Indices into the corners above: two triangles for the top, two for the bottom and eight
        // for the four sides. These are the 12 pad faces in the rendered triangle count of the
        // last test.
        const std::vector<std::int32_t> Triangles = {4, 5, 6, 4, 6, 7, 0, 2, 1, 0, 3, 2, 0, 1, 5, 0, 5, 4,
                                                     1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
        // The final argument asks for collision, without which the mount probes would find no
        // road. No normals are passed, so the pad does not add to the smooth triangle count.
        Pad->CreateMeshSection(0, Corners, Triangles, {}, {}, {}, {}, true);
        // The pad takes over as the road for the mount probes. Emptying the other two lists drops
        // the remaining road parts and the circuit's own dressing from them, so a test starts with
        // no fixtures; the components themselves are not destroyed.
        Environment->Road = Pad;
        Environment->TerrainParts.clear();
        Environment->Instances.clear();
    }

    // The component name matters: the diagnostics choose what to measure by it, together with the
    // size of each instance.
    UHierarchicalInstancedStaticMeshComponent* AddFixtures(const char* Name, const std::vector<FTransform>& Transforms)
    {
        auto* Component = Environment->AddInstancedDressing(Name, UStaticMesh::Find(KorvathCubeMeshPath),
                                                            KorvathSteelMaterial, false);
        for (const FTransform& Transform : Transforms)
        {
            Component->AddInstance(Transform);
        }
        return Component;
    }

    // Takes the centre and the full size in centimetres. The cube mesh is 100 cm wide, hence the
    // division: a 40 cm side becomes a scale of 0.4. A 6 cm high piece centred at Z 21 spans 18 to
    // 24, which is 4 cm above the pad's top at 20.
    static FTransform Piece(double X, double Y, double Z, double SizeX, double SizeY, double SizeZ)
    {
        return FTransform(FQuat::Identity, FVector(X, Y, Z), FVector(SizeX, SizeY, SizeZ) / 100.0);
    }

    AKorvathEnvironment* Environment = nullptr;
    UProceduralMeshComponent* Pad = nullptr;
};

// A missing key is reported as a failure, and the value returned is then one that no test expects.
double Number(const FJsonObject& Object, const char* Key)
{
    double Value = -12345.0;
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}

// An entry that is not an object is reported and left as an empty object, so the positions still
// match the source array.
std::vector<FJsonObject> Objects(const FJsonObject& Parent, const char* Key)
{
    std::vector<FJsonValue> Values;
    EXPECT_TRUE(Parent.TryGetArrayField(Key, Values)) << Key;
    std::vector<FJsonObject> Result(Values.size());
    for (std::size_t I = 0; I < Values.size(); ++I)
    {
        EXPECT_TRUE(Values[I].TryGetObject(Result[I]));
    }
    return Result;
}
} // namespace

// The embed of a stud follows its overlap across the pad's edge: centred at Y 104 and 18 wide, it
// starts at 95, which is 5 cm inside the edge at 100. The support is measured downwards: it spans
// Z 0 to 40 against a top at 20, so it is 20 cm deep and 20 cm proud.
TEST_F(KorvathFixtureProbeDiagnostics, MountsAreProbedAgainstTheRoadAlone)
{
    AddFixtures("WarningStripesProbe",
                {
                    Piece(PadX, 104.0, 21.0, 40.0, 18.0, 6.0),  // across the pad's edge, 4 cm proud
                    Piece(PadX, 1000.0, 30.0, 40.0, 18.0, 6.0), // over the open floor
                    Piece(PadX, 0.0, 21.0, 60.0, 18.0, 6.0),    // a barrier-foot stripe: not a stud
                    Piece(PadX, -104.0, 17.2, 40.0, 18.0, 6.0), // across the other edge, sunk to 0.2 cm proud
                });
    AddFixtures("CrossingGuideSupportsProbe", {Piece(PadX + 50.0, -50.0, 20.0, 10.0, 10.0, 40.0)});
    // The two rails differ in height, 13 against 20 cm, and in position; just the first is
    // expected in the list.
    AddFixtures("BridgeGuardrailsProbe",
                {Piece(PadX, 0.0, 40.0, 100.0, 10.0, 13.0), Piece(PadX, 0.0, 60.0, 100.0, 10.0, 20.0)});
    AddFixtures("NightLampMeshesProbe", {Piece(PadX, 50.0, 22.0, 5.0, 5.0, 3.0)});
    // Has the size of a stud and lies on the pad, but under a name the probes do not look for. The
    // mount count of 4 shows that it is ignored.
    AddFixtures("SteelFixtures", {Piece(PadX, 0.0, 21.0, 40.0, 18.0, 6.0)});

    FJsonObject Out;
    Environment->AddFixtureProbeDiagnostics(Out);
    const std::vector<std::string> Keys = {"guideMountProbeCount",
                                           "guideMountProbeMisses",
                                           "guideMountMinimumEmbedCm",
                                           "guideMountTopProbeSamples",
                                           "guideMountTopSurfaceFailures",
                                           "guideMountMissingTopProbes",
                                           "guideMountMinimumTopClearanceCm",
                                           "guideMounts",
                                           "bridgeRailBlocks",
                                           "guideLenses"};
    // Compared as an ordered list, so the order in which the keys are written is checked too.
    EXPECT_EQ(Out.GetKeys(), Keys);

    const std::vector<FJsonObject> Mounts = Objects(Out, "guideMounts");
    // Stops the test on a wrong count, since the loop below uses the same index for the expected
    // table.
    ASSERT_EQ(Mounts.size(), 4u);
    struct FExpected
    {
        const char* Name;
        bool bAttached;
        bool bCrossing;
        double Embed;     // cm, when attached
        double Samples;   // top samples that reached the road
        double Clearance; // cm
    };
    // In the order the pieces were added, without the 60 cm stripe. The floating stud has no road
    // under it, so its clearance stays at 1000, the value that means nothing was measured.
    const FExpected Expected[] = {
        {"proud stud", true, false, 5.0, 5.0, 4.0},
        {"floating stud", false, false, 0.0, 0.0, 1000.0},
        {"sunk stud", true, false, 5.0, 5.0, 0.2},
        {"support", true, true, 20.0, 15.0, 20.0},
    };
    for (std::size_t I = 0; I < Mounts.size(); ++I)
    {
        const FExpected& Case = Expected[I];
        // Both flags start at the wrong answer, so a field that is missing cannot pass by chance.
        bool bAttached = !Case.bAttached;
        bool bCrossing = !Case.bCrossing;
        EXPECT_TRUE(Mounts[I].TryGetBoolField("attachedToTrack", bAttached)) << Case.Name;
        EXPECT_TRUE(Mounts[I].TryGetBoolField("crossing", bCrossing)) << Case.Name;
        EXPECT_EQ(bAttached, Case.bAttached) << Case.Name;
        EXPECT_EQ(bCrossing, Case.bCrossing) << Case.Name;
        EXPECT_EQ(Mounts[I].HasField("embedCm"), Case.bAttached) << Case.Name;
        if (Case.bAttached)
        {
            EXPECT_NEAR(Number(Mounts[I], "embedCm"), Case.Embed, 1e-3) << Case.Name;
        }
        EXPECT_EQ(Number(Mounts[I], "topProbeSamples"), Case.Samples) << Case.Name;
        EXPECT_NEAR(Number(Mounts[I], "minimumTopClearanceCm"), Case.Clearance, 1e-3) << Case.Name;
    }

    // The totals follow from the table. Samples add up to 5 + 0 + 5 + 15 = 25; the floating stud
    // is the one miss and the one mount without top samples; the 5 surface failures are the
    // samples of the sunk stud, just 0.2 cm proud. The minimum embed of 5 leaves the floating stud
    // out.
    EXPECT_EQ(Number(Out, "guideMountProbeCount"), 4.0);
    EXPECT_EQ(Number(Out, "guideMountProbeMisses"), 1.0);
    EXPECT_NEAR(Number(Out, "guideMountMinimumEmbedCm"), 5.0, 1e-3);
    EXPECT_EQ(Number(Out, "guideMountTopProbeSamples"), 25.0);
    EXPECT_EQ(Number(Out, "guideMountTopSurfaceFailures"), 5.0);
    EXPECT_EQ(Number(Out, "guideMountMissingTopProbes"), 1.0);
    EXPECT_NEAR(Number(Out, "guideMountMinimumTopClearanceCm"), 0.2, 1e-3);

    const std::vector<FJsonObject> Rails = Objects(Out, "bridgeRailBlocks");
    const std::vector<FJsonObject> Lenses = Objects(Out, "guideLenses");
    ASSERT_EQ(Rails.size(), 1u) << "only 13 cm rail blocks";
    ASSERT_EQ(Lenses.size(), 1u);
    for (const FJsonObject* Listed : {&Rails[0], &Lenses[0]})
    {
        EXPECT_EQ(Listed->GetKeys(), (std::vector<std::string>{"centerCm", "sizeCm", "forward", "right", "up"}));
    }
}

// With nothing to measure, both minima keep their starting value of 1000, which a reader of the
// report must not take for a real distance.
TEST_F(KorvathFixtureProbeDiagnostics, WithoutFixturesTheCountsAreZeroAndTheMinimaUnmeasured)
{
    FJsonObject Out;
    Environment->AddFixtureProbeDiagnostics(Out);
    for (const char* Key : {"guideMountProbeCount", "guideMountProbeMisses", "guideMountTopProbeSamples",
                            "guideMountTopSurfaceFailures", "guideMountMissingTopProbes"})
    {
        EXPECT_EQ(Number(Out, Key), 0.0) << Key;
    }
    EXPECT_EQ(Number(Out, "guideMountMinimumEmbedCm"), 1000.0);
    EXPECT_EQ(Number(Out, "guideMountMinimumTopClearanceCm"), 1000.0);
}

TEST_F(KorvathFixtureProbeDiagnostics, TrackProbesCountTheDrawnRoadAndMissWhereItDoesNotCollide)
{
    // One flat-shaded pad and one triangle whose corners are shaded apart.
    const std::vector<FVector> Corners = {{PadX, 300.0, 0.0}, {PadX + 50.0, 300.0, 0.0}, {PadX, 350.0, 0.0}};
    // The second normal is tilted away from the other two, which is what makes this triangle count
    // as smooth.
    const std::vector<FVector> Normals = {{0.0, 0.0, 1.0}, {0.0, 0.1, 0.995}, {0.0, 0.0, 1.0}};
    // Drawn but without collision, so the triangle changes the rendered count and gives the probes
    // nothing to hit.
    Pad->CreateMeshSection(1, Corners, std::vector<std::int32_t>{0, 1, 2}, Normals, {}, {}, {}, false);

    FJsonObject Out;
    // The model describes the circuit and not the pad, so the support and wall counts below are
    // compared with its own lists. The same model is used for both reports.
    const FKorvathCourseSurface& Model = Environment->EnsureTrackModel();
    Environment->AddTrackSurfaceDiagnostics(Out, Model);
    const std::vector<std::string> Keys = {"trackSupportTriangles",      "trackWallTriangles",
                                           "trackRenderedTriangles",     "trackSmoothRenderTriangles",
                                           "trackCollisionProbeSamples", "trackCollisionProbeMisses",
                                           "trackWashboardProbeSamples", "trackMaximumCollisionErrorCm"};
    EXPECT_EQ(Out.GetKeys(), Keys);
    EXPECT_EQ(Number(Out, "trackRenderedTriangles"), 13.0) << "12 pad faces and the shaded triangle";
    EXPECT_EQ(Number(Out, "trackSmoothRenderTriangles"), 1.0);
    EXPECT_EQ(Number(Out, "trackSupportTriangles"), static_cast<double>(Model.TopTriangles.size()));
    EXPECT_EQ(Number(Out, "trackWallTriangles"), static_cast<double>(Model.SideTriangles.size()));
    // The circuit's own road still collides: about twelve samples in each of its six sections, all on it.
    const double Samples = Number(Out, "trackCollisionProbeSamples");
    EXPECT_GE(Samples, 6.0 * 12.0);
    EXPECT_EQ(Number(Out, "trackCollisionProbeMisses"), 0.0);
    EXPECT_LE(Number(Out, "trackMaximumCollisionErrorCm"), 0.5);

    // Switches off the collision of the circuit's road, which is still attached even though SetUp
    // emptied the list of terrain parts. The pad can keep its collision because it lies far from
    // the circuit.
    for (UActorComponent* Component : Environment->GetComponents())
    {
        if (auto* Section = Cast<UProceduralMeshComponent>(Component); Section != nullptr && Section != Pad)
        {
            Section->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        }
    }
    FJsonObject Without;
    Environment->AddTrackSurfaceDiagnostics(Without, Model);
    // Samples count the attempts and not the hits, so their number stays the same while each one
    // becomes a miss. The error is measured on hits, and without any it remains 0.
    EXPECT_EQ(Number(Without, "trackCollisionProbeSamples"), Samples);
    EXPECT_EQ(Number(Without, "trackCollisionProbeMisses"), Samples) << "the road's collision is off";
    EXPECT_EQ(Number(Without, "trackMaximumCollisionErrorCm"), 0.0);
}
