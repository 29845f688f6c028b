/*
 * Starts an arena map at a chosen hour, has its environment fill a JSON report about track and
 * lighting, and compares the values with fixed expectations. Small readers pull numbers, objects
 * and arrays out of the report and record a failure when a key is absent or has the wrong type.
 * The first two tests check the whole report, by day without extra probes and at night with them.
 * The last measures the lighting twice in one world, before and after blocking the lamps, so its
 * second result means something only against the first.
 */
#include "TrackMeasurementFixture.h"

#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Adds nothing to the base fixture except a suite name; googletest constructs a new fixture object
// for each test.
class KorvathArenaLightingDiagnostics : public FTrackMeasurementWorld
{
};

// Uses EXPECT rather than ASSERT because googletest's fatal assertions need a function returning
// void. A missing key is therefore reported and the test carries on.
double Number(const FJsonObject& Object, const char* Key)
{
    // The start value equals none of the expected numbers, so if the lookup leaves it untouched, a
    // comparison with 0.0 fails too instead of passing by accident.
    double Value = -12345.0;
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}

FJsonObject Object(const FJsonObject& Parent, const char* Key)
{
    FJsonObject Value;
    EXPECT_TRUE(Parent.TryGetObjectField(Key, Value)) << Key;
    return Value;
}

// Keeps one result per array element. An element that is not an object records a failure but is
// still pushed, so indexes and the size match the source array.
std::vector<FJsonObject> Objects(const FJsonObject& Parent, const char* Key)
{
    std::vector<FJsonValue> Values;
    EXPECT_TRUE(Parent.TryGetArrayField(Key, Values)) << Key;
    std::vector<FJsonObject> Result;
    for (const FJsonValue& Value : Values)
    {
        FJsonObject Entry;
        EXPECT_TRUE(Value.TryGetObject(Entry));
        Result.push_back(Entry);
    }
    return Result;
}

// The measures that must all be zero when no lamp contributes light; sample count and area are
// left out because they do not depend on the lamps.
const char* const LuxKeys[] = {"coverageAbove10",  "coverageAbove20", "coverageAbove50",
                               "minimumDirectLux", "meanDirectLux",   "p10DirectLux",
                               "medianDirectLux",  "p95DirectLux",    "maximumDirectLux"};
} // namespace

TEST_F(KorvathArenaLightingDiagnostics, ExhibitionAtNoonLightsNothingButKeepsItsSamples)
{
    AKorvathEnvironment* Environment = StartOn(KorvathExhibitionMap, 12.0f);
    FJsonObject Report;
    // The null second argument means there is no controller to project lamps to the screen, which
    // the lamp checks at the end of this test rely on.
    Environment->BuildTrackDiagnostics(Report, nullptr);
    EXPECT_FALSE(Report.HasField("obstacleCourse"));
    EXPECT_FALSE(Report.HasField("speedCircuit"));
    EXPECT_FALSE(Report.HasField("trackRenderedTriangles")) << "no track probes without their switch";
    EXPECT_FALSE(Report.HasField("guideMountProbeCount")) << "no fixture probes without their switch";
    EXPECT_EQ(Number(Report, "guideLightCount"), 590.0);
    EXPECT_EQ(Number(Report, "arenaTowerCount"), Number(Report, "sceneSpotlightCount"));

    const FJsonObject Arena = Object(Report, "arenaLighting");
    // Vector equality compares order as well as content, so adding, removing, renaming or moving a
    // key in this block fails here.
    EXPECT_EQ(Arena.GetKeys(), (std::vector<std::string>{"revision",
                                                         "measurement",
                                                         "nightEnabledFixtures",
                                                         "poweredLensInstances",
                                                         "retainedAimOutputRangeUnchanged",
                                                         "originalColumnGeometry",
                                                         "beamFullAngleDegrees",
                                                         "innerFullAngleDegrees",
                                                         "poweredGuideMarkers",
                                                         "minimumTargetSeparationM",
                                                         "sampleCount",
                                                         "sampledAreaM2",
                                                         "shadowProjectionLightLimit",
                                                         "coverageAbove10",
                                                         "coverageAbove20",
                                                         "coverageAbove50",
                                                         "minimumDirectLux",
                                                         "meanDirectLux",
                                                         "p10DirectLux",
                                                         "medianDirectLux",
                                                         "p95DirectLux",
                                                         "maximumDirectLux",
                                                         "sectors"}));
    for (const char* Key : LuxKeys)
    {
        EXPECT_EQ(Number(Arena, Key), 0.0) << Key;
    }
    EXPECT_EQ(Number(Arena, "sampleCount"), 1910.0);
    EXPECT_GT(Number(Arena, "sampledAreaM2"), 1000.0);
    const std::vector<FJsonObject> Sectors = Objects(Arena, "sectors");
    ASSERT_EQ(Sectors.size(), 23u);
    for (std::size_t I = 0; I < Sectors.size(); ++I)
    {
        EXPECT_EQ(Sectors[I].GetKeys(), (std::vector<std::string>{"stage", "meanDirectLux", "coverageAbove20"}));
        // Sectors must be listed by stage from 0 without gaps: entry 5 has to report stage 5.
        EXPECT_EQ(Number(Sectors[I], "stage"), static_cast<double>(I));
        EXPECT_EQ(Number(Sectors[I], "meanDirectLux"), 0.0) << I;
        EXPECT_EQ(Number(Sectors[I], "coverageAbove20"), 0.0) << I;
    }
    for (const FJsonObject& Lamp : Objects(Report, "sceneSpotlights"))
    {
        // Both flags start as true, the opposite of what is expected, so a lookup that writes
        // nothing cannot satisfy the check for false.
        bool bActive = true;
        EXPECT_TRUE(Lamp.TryGetBoolField("active", bActive));
        EXPECT_FALSE(bActive) << "route lights are hidden by day";
        bool bProjected = true;
        EXPECT_TRUE(Lamp.TryGetBoolField("projected", bProjected));
        EXPECT_FALSE(bProjected) << "no controller projects";
        EXPECT_FALSE(Lamp.HasField("screenX"));
    }
}

TEST_F(KorvathArenaLightingDiagnostics, ObstacleCourseAtNightWithBothProbeSwitches)
{
    // The third argument carries the two switches that enable the fixture and track probes; the
    // noon test leaves it out and expects neither block.
    AKorvathEnvironment* Environment =
        StartOn(KorvathObstacleCourseMap, 23.0f, "KorvathFixtureDiagnostics KorvathTrackDiagnostics");
    FJsonObject Report;
    Environment->BuildTrackDiagnostics(Report, nullptr);
    EXPECT_FALSE(Report.HasField("speedCircuit"));

    EXPECT_EQ(Number(Report, "trackCollisionProbeMisses"), 0.0);
    // The bound is 96 and strict, so at least 97 samples are needed. Without it, zero misses could
    // also come from a probe that never ran.
    EXPECT_GT(Number(Report, "trackCollisionProbeSamples"), 16.0 * 6.0);
    EXPECT_LE(Number(Report, "trackMaximumCollisionErrorCm"), 0.5);
    EXPECT_EQ(Number(Report, "trackRenderedTriangles"), 199225.0);
    // Support and wall triangles must together account for every rendered one, with none counted
    // twice or left over.
    EXPECT_EQ(Number(Report, "trackRenderedTriangles"),
              Number(Report, "trackSupportTriangles") + Number(Report, "trackWallTriangles"));
    EXPECT_GT(Number(Report, "guideMountProbeCount"), 0.0);

    // The blocks stand in the report's order, each after the ones before it.
    const std::vector<std::string> Keys = Report.GetKeys();
    // A missing key yields Keys.size(), which is beyond every real position. It would pass as the
    // later key of a pair but fails as the earlier key of the next one; the last key has no next
    // pair, so the check on Keys.back() covers it.
    const auto Place = [&Keys](const char* Key) { return std::find(Keys.begin(), Keys.end(), Key) - Keys.begin(); };
    const char* const Order[] = {"practiceRocks",
                                 "guideMountProbeCount",
                                 "guideLenses",
                                 "trackSupportTriangles",
                                 "trackMaximumCollisionErrorCm",
                                 "arenaTowerCount",
                                 "sceneSpotlights",
                                 "arenaLighting"};
    for (std::size_t I = 1; I < std::size(Order); ++I)
    {
        EXPECT_LT(Place(Order[I - 1]), Place(Order[I])) << Order[I - 1] << " before " << Order[I];
    }
    EXPECT_EQ(Keys.back(), "arenaLighting");

    const FJsonObject Arena = Object(Report, "arenaLighting");
    EXPECT_EQ(Number(Arena, "poweredLensInstances"), 15.0);
    EXPECT_EQ(Number(Arena, "nightEnabledFixtures"), 15.0);
    EXPECT_GT(Number(Arena, "maximumDirectLux"), 50.0);
    EXPECT_GT(Number(Arena, "coverageAbove10"), 0.0);
    EXPECT_EQ(Objects(Arena, "sectors").size(), 16u);
    std::string Revision;
    EXPECT_TRUE(Arena.TryGetStringField("revision", Revision));
    // The revision text is pinned exactly, so changing it in the environment means changing it
    // here as well.
    EXPECT_EQ(Revision, "2026-10-28-obstacle-source-monoliths");
}

TEST_F(KorvathArenaLightingDiagnostics, ALidUnderEveryLitLampPutsOutTheDirectLight)
{
    AKorvathEnvironment* Environment = StartOn(KorvathObstacleCourseMap, 23.0f);
    const FJsonObject Open = Environment->BuildArenaLightingDiagnostics(Environment->EnsureTrackModel());
    // These are ASSERTs because a course that was dark from the start would make the zeros after
    // covering prove nothing.
    ASSERT_GT(Number(Open, "maximumDirectLux"), 50.0);
    ASSERT_GT(Number(Open, "coverageAbove10"), 0.0);

    // A closed slab, 100 m square and 5 cm thick, 20 cm under each shown light: every sample on the road lies below
    // it, so the light reaches none of them although the lamps and their aim are unchanged.
    auto* Lids = NewObject<UProceduralMeshComponent>(Environment, "TestLampLids");
    Lids->SetupAttachment(Environment->Root);
    // With asynchronous cooking the collision could still be unfinished when the second
    // measurement runs; cooking in place makes each slab solid once its section is created.
    Lids->bUseAsyncCooking = false;
    Lids->SetCollisionProfileName("BlockAll");
    Lids->RegisterComponent();
    // Taken after attaching, so it includes the root's transform. Its inverse turns world
    // positions into the component's own space.
    const FTransform ToLids = Lids->GetComponentTransform();
    // Twelve triangles, two for each side of the box: top, bottom, then the four walls. Indexes 0
    // to 3 are the lower corners and 4 to 7 the upper ones, so the order of Corners below must not
    // change.
    const std::vector<std::int32_t> Faces = {4, 5, 6, 4, 6, 7, 0, 2, 1, 0, 3, 2, 0, 1, 5, 0, 5, 4,
                                             1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    std::int32_t Section = 0;
    for (const USpotLightComponent* Light : Environment->RouteLights)
    {
        // Hidden lights get no slab and do not advance Section, which therefore ends as the number
        // of lamps covered.
        if (!IsValid(Light) || !Light->IsVisible())
        {
            continue;
        }
        const FVector L = Light->GetComponentLocation();
        // Units are centimetres. A light at (0, 0, 1000) gets a slab from -5000 to 5000 in X and Y
        // and from 975 to 980 in Z, leaving the light itself outside it.
        const double X0 = L.X - 5000.0, X1 = L.X + 5000.0, Y0 = L.Y - 5000.0, Y1 = L.Y + 5000.0;
        const double Z0 = L.Z - 25.0, Z1 = L.Z - 20.0;
        std::vector<FVector> Corners = {{X0, Y0, Z0}, {X1, Y0, Z0}, {X1, Y1, Z0}, {X0, Y1, Z0},
                                        {X0, Y0, Z1}, {X1, Y0, Z1}, {X1, Y1, Z1}, {X0, Y1, Z1}};
        for (FVector& Corner : Corners)
        {
            // Mesh vertices are stored relative to the component, so world corners left
            // unconverted would be shifted by any offset of the root.
            Corner = ToLids.InverseTransformPosition(Corner);
        }
        // Each slab needs its own section index, since reusing one replaces the earlier slab. The
        // empty lists are optional vertex data, and the final true creates the collision.
        Lids->CreateMeshSection(Section++, Corners, Faces, {}, {}, {}, {}, true);
    }
    ASSERT_GT(Section, 0) << "the night course shows its lamps";

    const FJsonObject Covered = Environment->BuildArenaLightingDiagnostics(Environment->EnsureTrackModel());
    // An equal count also shows that the zeros below do not come from samples lost to the slabs.
    EXPECT_EQ(Number(Covered, "sampleCount"), Number(Open, "sampleCount")) << "the samples stay where they were";
    // Exactly zero is expected, not merely a small value, because only direct light is measured
    // and a blocked lamp adds nothing.
    EXPECT_EQ(Number(Covered, "maximumDirectLux"), 0.0);
    EXPECT_EQ(Number(Covered, "meanDirectLux"), 0.0);
    EXPECT_EQ(Number(Covered, "coverageAbove10"), 0.0);
}
