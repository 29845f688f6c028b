#include "Drovane/Visual/KorvathBodyMeshTable.h"

#include "../../../Tools/BodyTableGenerator/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
const FKorvathBodyMeshEntry* FindEntry(std::string_view Name)
{
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        if (Entry.Name == Name)
        {
            return &Entry;
        }
    }
    return nullptr;
}

FKorvathMeshVector PositionOf(const FKorvathBodyVertex& Vertex)
{
    return {Vertex.Position[0], Vertex.Position[1], Vertex.Position[2]};
}

struct FBounds
{
    FKorvathMeshVector Min{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::max()};
    FKorvathMeshVector Max{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max()};
};

FBounds BoundsOf(const FKorvathBodyMeshEntry& Entry)
{
    FBounds Bounds;
    for (std::int32_t Index = 0; Index < Entry.VertexCount; ++Index)
    {
        const FKorvathMeshVector P = PositionOf(Entry.Vertices[Index]);
        Bounds.Min = {std::min(Bounds.Min.X, P.X), std::min(Bounds.Min.Y, P.Y), std::min(Bounds.Min.Z, P.Z)};
        Bounds.Max = {std::max(Bounds.Max.X, P.X), std::max(Bounds.Max.Y, P.Y), std::max(Bounds.Max.Z, P.Z)};
    }
    return Bounds;
}

// The lamp measurements of the model audit, on the design geometry: facing triangles of a part toward end E.
struct FFacingTriangle
{
    FKorvathMeshVector A, B, C;
};

std::vector<FFacingTriangle> CollectFacingTriangles(const FKorvathMeshBuffers& Mesh, double E)
{
    std::vector<FFacingTriangle> Result;
    for (std::size_t Index = 0; Index + 2 < Mesh.Triangles.size(); Index += 3)
    {
        const FKorvathMeshVector& A = Mesh.Vertices[Mesh.Triangles[Index]];
        const FKorvathMeshVector& B = Mesh.Vertices[Mesh.Triangles[Index + 1]];
        const FKorvathMeshVector& C = Mesh.Vertices[Mesh.Triangles[Index + 2]];
        FKorvathMeshVector N = Cross(C - A, B - A);
        if (Dot(N, N) >= 1e-8)
        {
            N = N * (1.0 / std::sqrt(Dot(N, N)));
        }
        const double Determinant = (B.Y - A.Y) * (C.Z - A.Z) - (C.Y - A.Y) * (B.Z - A.Z);
        if (E * N.X > 0.35 && std::abs(Determinant) > 1e-10)
        {
            Result.push_back({A, B, C});
        }
    }
    return Result;
}

bool FindSurfaceAlongX(const std::vector<FFacingTriangle>& Triangles, const FKorvathMeshVector& Point, double E,
                       double& SurfaceX)
{
    SurfaceX = E < 0.0 ? 1e9 : -1e9;
    bool bFound = false;
    for (const FFacingTriangle& T : Triangles)
    {
        const double Determinant = (T.B.Y - T.A.Y) * (T.C.Z - T.A.Z) - (T.C.Y - T.A.Y) * (T.B.Z - T.A.Z);
        const double L1 = ((Point.Y - T.A.Y) * (T.C.Z - T.A.Z) - (T.C.Y - T.A.Y) * (Point.Z - T.A.Z)) / Determinant;
        const double L2 = ((T.B.Y - T.A.Y) * (Point.Z - T.A.Z) - (Point.Y - T.A.Y) * (T.B.Z - T.A.Z)) / Determinant;
        const double L0 = 1.0 - L1 - L2;
        if (L0 >= -1e-5 && L1 >= -1e-5 && L2 >= -1e-5)
        {
            const double X = L0 * T.A.X + L1 * T.B.X + L2 * T.C.X;
            SurfaceX = E > 0.0 ? std::max(SurfaceX, X) : std::min(SurfaceX, X);
            bFound = true;
        }
    }
    return bFound;
}

struct FBackGap
{
    double MaximumGap = -1e9; // cm, negative inside the surface
    int Samples = 0;
    bool bEverySampleFound = true;
};

FBackGap SampleLampBackGap(const FKorvathBodyMeshEntry& Part, const std::vector<FFacingTriangle>& Surface, double E)
{
    FBackGap Gap;
    int BackVertex = 0;
    for (std::int32_t Index = 0; Index < Part.VertexCount; ++Index)
    {
        if (E * Part.Vertices[Index].Normal[0] > -0.5)
        {
            continue;
        }
        if (BackVertex++ % 4 != 0)
        {
            continue;
        }
        const FKorvathMeshVector P = PositionOf(Part.Vertices[Index]);
        double SurfaceX = 0.0;
        if (!FindSurfaceAlongX(Surface, P, E, SurfaceX))
        {
            Gap.bEverySampleFound = false;
            continue;
        }
        Gap.MaximumGap = std::max(Gap.MaximumGap, (P.X - SurfaceX) * E);
        ++Gap.Samples;
    }
    return Gap;
}

const FKorvathVehicleConfiguration Reference;
} // namespace

TEST(KorvathBodyMeshTable, NamesAndRolesInTableOrder)
{
    std::vector<std::pair<std::string, std::string>> Expected;
    for (const char* Side : {"L", "R"})
    {
        const std::string S = Side;
        const std::vector<std::pair<std::string, std::string>> SideParts = {
            {"InnerDoorSkin" + S, "Leather"}, {"Rocker" + S, "Black"},           {"RockSlider" + S, "Steel"},
            {"StepPlate" + S, "Satin"},       {"StepGrip" + S + "-52", "Black"}, {"StepGrip" + S + "-24", "Black"},
            {"StepGrip" + S + "4", "Black"},  {"StepGrip" + S + "32", "Black"},  {"StepGrip" + S + "60", "Black"}};
        Expected.insert(Expected.end(), SideParts.begin(), SideParts.end());
        for (const char* Arch : {"-145", "145"})
        {
            for (const char* Fraction : {"0.1", "0.28", "0.5", "0.72", "0.9"})
            {
                Expected.push_back({"FenderBolt" + S + Arch + "_" + Fraction, "Satin"});
            }
        }
        const std::vector<std::pair<std::string, std::string>> Rest = {
            {"DoorShutline" + S + "0", "Black"},   {"DoorShutline" + S + "1", "Black"},
            {"DoorShutline" + S + "2", "Black"},   {"HandlePocket" + S + "-18", "Black"},
            {"FlushHandle" + S + "-18", "Satin"},  {"HandlePocket" + S + "-107", "Black"},
            {"FlushHandle" + S + "-107", "Satin"}, {"MirrorArm" + S, "Black"},
            {"MirrorShell" + S, "Black"},          {"MirrorFace" + S, "Mirror"}};
        Expected.insert(Expected.end(), Rest.begin(), Rest.end());
    }
    const std::vector<std::pair<std::string, std::string>> Middle = {
        {"Headliner", "Leather"}, {"TailgateInsetHandle", "Black"}, {"RearSpoiler", "Black"}};
    Expected.insert(Expected.end(), Middle.begin(), Middle.end());
    for (const char* Side : {"L", "R"})
    {
        const std::string S = Side;
        const std::vector<std::pair<std::string, std::string>> Front = {{"BumperCheek" + S, "Black"},
                                                                        {"FrontShoulder" + S, "Paint"},
                                                                        {"FrontCornerAmber" + S, "Amber"},
                                                                        {"FogRecess" + S, "Trim"},
                                                                        {"LowerLamp" + S, "Head" + S}};
        Expected.insert(Expected.end(), Front.begin(), Front.end());
    }
    const std::vector<std::pair<std::string, std::string>> Nose = {
        {"MarkerBridge", "Black"},      {"WinchRecess", "Black"},      {"WinchMotor", "Steel"},
        {"WinchFairlead", "Satin"},     {"WinchSlot", "Black"},        {"WinchCable", "Steel"},
        {"RecoveryShackle-1", "Satin"}, {"RecoveryMount-1", "Steel"},  {"RecoveryShackle1", "Satin"},
        {"RecoveryMount1", "Steel"},    {"FrontSkidPlate", "Satin"},   {"SkidVent-30", "Black"},
        {"SkidVent-10", "Black"},       {"SkidVent10", "Black"},       {"SkidVent30", "Black"},
        {"RearBumper", "Black"},        {"RearSkidPlate", "Satin"},    {"RearHitchCrossmember", "Steel"},
        {"RearHitch", "Steel"},         {"RearHitchDrawbar", "Steel"}, {"RearHitchBallMount", "Steel"},
        {"RearHitchBallStem", "Satin"}, {"RearHitchPin", "Satin"},     {"RearHitchBall", "Satin"}};
    Expected.insert(Expected.end(), Nose.begin(), Nose.end());
    for (const char* Side : {"-1", "1"})
    {
        const std::string S = Side;
        Expected.push_back({"RackFoot" + S + "_4", "Steel"});
        Expected.push_back({"RackFoot" + S + "_-142", "Steel"});
        Expected.push_back({"RackRail" + S, "Black"});
    }
    for (const char* X : {"-153", "-100", "-47", "15"})
    {
        Expected.push_back({std::string("RackCrossbar") + X, "Steel"});
    }
    for (const char* Side : {"-1", "1"})
    {
        for (const char* X : {"-153", "-100", "-47", "15"})
        {
            Expected.push_back({std::string("RackUpright") + Side + "_" + X, "Steel"});
        }
    }
    Expected.push_back({"RoofLampSupportBar", "Black"});
    Expected.push_back({"RoofLampSupportMount-1", "Steel"});
    Expected.push_back({"RoofLampSupportMount1", "Steel"});
    for (int Lamp = 0; Lamp < 4; ++Lamp)
    {
        const std::string K = std::to_string(Lamp);
        Expected.push_back({"RoofLampHousing" + K, "Black"});
        Expected.push_back({"RoofLampLens" + K, "Satin"});
        Expected.push_back({"RoofOptics" + K, Lamp < 2 ? "HeadL" : "HeadR"});
    }
    const std::vector<std::pair<std::string, std::string>> Tail = {
        {"WeldedBodyShell", "Paint"},    {"WeldedBodyUnderside", "Black"},
        {"WindowFrontL", "Glass"},       {"WindowRearL", "Glass"},
        {"CabinLSeatedGasket", "Black"}, {"WindowFrontR", "Glass"},
        {"WindowRearR", "Glass"},        {"CabinRSeatedGasket", "Black"},
        {"Windshield", "Glass"},         {"WindshieldSeatedGasket", "Black"},
        {"RearGlass", "Glass"},          {"RearHatchSeatedGasket", "Black"},
        {"FenderL-145", "Trim"},         {"FenderL145", "Trim"},
        {"FenderR-145", "Trim"},         {"FenderR145", "Trim"},
        {"HeadHousingL", "Black"},       {"ThinHeadlampL", "HeadL"},
        {"TailRecessL", "Black"},        {"TailLightL", "TailL"},
        {"HeadHousingR", "Black"},       {"ThinHeadlampR", "HeadR"},
        {"TailRecessR", "Black"},        {"TailLightR", "TailR"}};
    Expected.insert(Expected.end(), Tail.begin(), Tail.end());

    const std::span<const FKorvathBodyMeshEntry> Table = BodyMeshTable();
    ASSERT_EQ(Table.size(), 152u);
    ASSERT_EQ(Expected.size(), 152u);
    for (std::size_t Index = 0; Index < Table.size(); ++Index)
    {
        EXPECT_EQ(Table[Index].Name, Expected[Index].first) << "entry " << Index;
        EXPECT_EQ(Table[Index].Role, Expected[Index].second) << Expected[Index].first;
    }
}

TEST(KorvathBodyMeshTable, EveryPartIsAWellFormedMeshFacingOutward)
{
    std::int64_t Triangles = 0;
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        const std::string Name(Entry.Name);
        ASSERT_GT(Entry.VertexCount, 0) << Name;
        ASSERT_GT(Entry.IndexCount, 0) << Name;
        EXPECT_EQ(Entry.IndexCount % 3, 0) << Name;
        for (std::int32_t Index = 0; Index < Entry.IndexCount; ++Index)
        {
            ASSERT_TRUE(Entry.Indices[Index] >= 0 && Entry.Indices[Index] < Entry.VertexCount) << Name;
        }
        std::vector<bool> Used(Entry.VertexCount, false);
        for (std::int32_t Index = 0; Index < Entry.IndexCount; ++Index)
        {
            Used[Entry.Indices[Index]] = true;
        }
        EXPECT_EQ(std::count(Used.begin(), Used.end(), false), 0) << Name << ": vertices no triangle uses";
        for (std::int32_t Index = 0; Index < Entry.VertexCount; ++Index)
        {
            const float* N = Entry.Vertices[Index].Normal;
            EXPECT_NEAR(N[0] * N[0] + N[1] * N[1] + N[2] * N[2], 1.0, 1e-4) << Name << " vertex " << Index;
        }
        // The stored normals agree with the winding, and so do the ones the refit recomputes.
        FKorvathMeshBuffers Stored;
        for (std::int32_t Index = 0; Index < Entry.VertexCount; ++Index)
        {
            const FKorvathBodyVertex& Vertex = Entry.Vertices[Index];
            Stored.Vertices.push_back(PositionOf(Vertex));
            Stored.Normals.push_back({Vertex.Normal[0], Vertex.Normal[1], Vertex.Normal[2]});
            Stored.UV0.push_back({Vertex.UV0[0], Vertex.UV0[1]});
        }
        Stored.Triangles.assign(Entry.Indices, Entry.Indices + Entry.IndexCount);
        EXPECT_EQ(CountTopologyFailures(Stored), 0) << Name << " as stored";
        EXPECT_EQ(CountTopologyFailures(BuildRefittedPartMesh(Entry, Reference, false)), 0) << Name << " refitted";
        Triangles += Entry.IndexCount / 3;
    }
    EXPECT_GT(Triangles, 30000);
}

TEST(KorvathBodyMeshTable, PartsLieWithinTheirDrawnExtents)
{
    struct FCase
    {
        const char* Name;
        FKorvathMeshVector Min, Max;
    };
    const FCase Cases[] = {
        {"WeldedBodyShell", {-230.5, -82.06, -22}, {228, 82.06, 115.5}},
        {"WeldedBodyUnderside", {-229, -80, -22}, {228, 80, 27}},
        {"FenderL145", {69, -103, -56.2}, {215.3, -80, 27}},
        {"FenderR-145", {-215.3, 80, -56.2}, {-69, 103, 27}},
        {"InnerDoorSkinL", {-84, -75.5, 13}, {85, -75.5, 55}},
        {"RockerL", {-85, -85, -11.5}, {81, -75, 3.5}},
        {"RockSliderR", {-88, 79, -19}, {84, 95, -13}},
        {"StepPlateL", {-69.5, -96.5, -13}, {65.5, -81.5, -11}},
        {"StepGripL-52", {-58, -93.5, -11.05}, {-46, -84.5, -10.75}},
        {"DoorShutlineL0", {84, -82.2, -2}, {86, -78.1, 57.2}},
        {"DoorShutlineL2", {-143.3, -82.2, -2.3}, {-83.7, -78.1, 57.2}},
        {"HandlePocketL-18", {-25, -80.65, 45}, {-11, -79.26, 49}},
        {"MirrorShellL", {46.5, -102, 66.55}, {63.5, -92, 76.45}},
        {"MirrorFaceL", {46.15, -102, 66.55}, {46.45, -92, 76.45}},
        {"Headliner", {-169, -67, 109.45}, {31, 67, 113.2}},
        {"TailgateInsetHandle", {-230.45, -11, 38.5}, {-229.3, 11, 41.5}},
        {"RearSpoiler", {-190, -72, 108.9}, {-166, 72, 113.5}},
        {"BumperCheekL", {212, -85, -24}, {233, -36, 24}},
        {"FrontShoulderL", {217, -85, 5}, {233, -38, 43}},
        {"FrontCornerAmberL", {221.5, -82, 38.5}, {224.3, -75, 41.3}},
        {"FogRecessL", {229, -68, -4}, {231, -58, 6}},
        {"LowerLampL", {231.1, -66, -2}, {231.1, -60, 4}},
        {"MarkerBridge", {227, -42.5, 16.5}, {234, 42.5, 23.5}},
        {"WinchCable", {236.35, -10.45, -1.7}, {237.25, 10.45, -0.3}},
        {"RecoveryShackle-1", {233.6, -45.5, -24.06}, {239.5, -32.5, -9.47}},
        {"FrontSkidPlate", {203.5, -50, -41}, {233, 50, -12.5}},
        {"SkidVent-30", {214, -32, -31}, {223, -28, -22}},
        {"RearBumper", {-236, -83, -25}, {-225, 83, 6}},
        {"RearSkidPlate", {-237, -51, -34}, {-219, 51, -1}},
        {"RearHitchCrossmember", {-213, -53, -22}, {-201, 53, -12}},
        {"RearHitchDrawbar", {-249, -53, -25}, {-225, 53, 0}},
        {"RearHitchBall", {-253.5, -2.5, -14.7}, {-248.5, 2.5, -9.7}},
        {"RackRail-1", {-156, -60, 119}, {20, -56, 128.6}},
        {"RackFoot-1_4", {-1, -60, 112.65}, {9, -52, 120.15}},
        {"RackCrossbar-153", {-155, -58, 119.5}, {-151, 58, 122.5}},
        {"RackUpright1_15", {13.5, 56.5, 121}, {16.5, 59.5, 127}},
        {"RoofLampSupportBar", {13.2, -60, 127}, {16.8, 60, 130.8}},
        {"RoofLampHousing0", {16, -58, 125}, {28, -32, 135}},
        {"RoofLampLens3", {27.95, 33.5, 126.5}, {28.45, 56.5, 133.5}},
        {"RoofOptics1", {28.6, -25, 127.3}, {28.6, -5, 132.7}},
        {"Windshield", {38.59, -68.74, 63.68}, {85.08, 68.74, 109.72}},
        {"RearGlass", {-224.06, -68.74, 0}, {-177.26, 68.74, 115.5}},
        {"WindowFrontL", {-43.66, -76.96, 0}, {74.59, -69.5, 115.5}},
        {"WindowRearR", {-209.18, 69.5, 0}, {-46.54, 76.96, 115.5}},
        {"HeadHousingL", {220.96, -75, 35}, {228.51, -26, 43}},
        {"ThinHeadlampR", {222.46, 28, 36.8}, {228.59, 73, 41}},
        {"TailRecessL", {-230.03, -75.5, 42.5}, {-223.03, 0, 48}},
        {"TailLightR", {-230.05, 1, 44.2}, {-224.09, 74.5, 46.6}},
    };
    constexpr double Tolerance = 1e-3; // cm, float storage
    for (const FCase& Case : Cases)
    {
        const FKorvathBodyMeshEntry* Entry = FindEntry(Case.Name);
        ASSERT_NE(Entry, nullptr) << Case.Name;
        const FBounds Bounds = BoundsOf(*Entry);
        EXPECT_GE(Bounds.Min.X, Case.Min.X - Tolerance) << Case.Name;
        EXPECT_GE(Bounds.Min.Y, Case.Min.Y - Tolerance) << Case.Name;
        EXPECT_GE(Bounds.Min.Z, Case.Min.Z - Tolerance) << Case.Name;
        EXPECT_LE(Bounds.Max.X, Case.Max.X + Tolerance) << Case.Name;
        EXPECT_LE(Bounds.Max.Y, Case.Max.Y + Tolerance) << Case.Name;
        EXPECT_LE(Bounds.Max.Z, Case.Max.Z + Tolerance) << Case.Name;
    }
}

TEST(KorvathBodyMeshTable, LampsSeatInTheirHousingsAndTheHousingsInTheShell)
{
    const FKorvathBodyMeshEntry* Shell = FindEntry("WeldedBodyShell");
    ASSERT_NE(Shell, nullptr);
    const FKorvathMeshBuffers ShellMesh = BuildRefittedPartMesh(*Shell, Reference, false);
    struct FCase
    {
        const char* Lens;
        const char* Housing;
        double E;
    };
    const FCase Cases[] = {{"ThinHeadlampL", "HeadHousingL", 1.0},
                           {"ThinHeadlampR", "HeadHousingR", 1.0},
                           {"TailLightL", "TailRecessL", -1.0},
                           {"TailLightR", "TailRecessR", -1.0}};
    for (const FCase& Case : Cases)
    {
        const FKorvathBodyMeshEntry* Lens = FindEntry(Case.Lens);
        const FKorvathBodyMeshEntry* Housing = FindEntry(Case.Housing);
        ASSERT_TRUE(Lens != nullptr && Housing != nullptr) << Case.Lens;
        const FBackGap Body = SampleLampBackGap(*Housing, CollectFacingTriangles(ShellMesh, Case.E), Case.E);
        EXPECT_TRUE(Body.bEverySampleFound) << Case.Housing;
        EXPECT_GT(Body.Samples, 20) << Case.Housing;
        EXPECT_GT(Body.MaximumGap, -0.4) << Case.Housing;
        EXPECT_LT(Body.MaximumGap, -0.05) << Case.Housing;
        const FBackGap Seat = SampleLampBackGap(
            *Lens, CollectFacingTriangles(BuildRefittedPartMesh(*Housing, Reference, false), Case.E), Case.E);
        EXPECT_TRUE(Seat.bEverySampleFound) << Case.Lens;
        EXPECT_GT(Seat.Samples, 20) << Case.Lens;
        EXPECT_GT(Seat.MaximumGap, -0.25) << Case.Lens;
        EXPECT_LT(Seat.MaximumGap, 0.02) << Case.Lens;

        // The halo: more than 100 vertices, each 0.04 cm off the lamp.
        const FKorvathMeshBuffers Halo = BuildRefittedPartMesh(*Lens, Reference, true);
        EXPECT_GT(Halo.GetVertexCount(), 100) << Case.Lens;
        double Nearest = 1e9;
        double Farthest = 0.0;
        for (const FKorvathMeshVector& P : Halo.Vertices)
        {
            double Best = 1e9;
            for (std::int32_t Index = 0; Index < Lens->VertexCount; ++Index)
            {
                const FKorvathMeshVector D = P - PositionOf(Lens->Vertices[Index]);
                Best = std::min(Best, std::sqrt(Dot(D, D)));
            }
            Nearest = std::min(Nearest, Best);
            Farthest = std::max(Farthest, Best);
        }
        EXPECT_GT(Nearest, 0.035) << Case.Lens;
        EXPECT_LT(Farthest, 0.045) << Case.Lens;
    }
}

TEST(KorvathBodyMeshTable, FenderArchEdgeAloneCarriesZeroV)
{
    for (const char* Name : {"FenderL-145", "FenderL145", "FenderR-145", "FenderR145"})
    {
        const FKorvathBodyMeshEntry* Fender = FindEntry(Name);
        ASSERT_NE(Fender, nullptr) << Name;
        int EdgeVertices = 0;
        for (std::int32_t Index = 0; Index < Fender->VertexCount; ++Index)
        {
            const FKorvathBodyVertex& Vertex = Fender->Vertices[Index];
            const double V = Vertex.UV0[1];
            if (V <= 0.001)
            {
                ++EdgeVertices;
                EXPECT_EQ(V, 0.0) << Name;
                // The arch edge runs where the flare leaves the body side.
                EXPECT_NEAR(std::abs(Vertex.Position[1]), 80.0, 1e-3) << Name;
            }
            else
            {
                EXPECT_GE(V, 1.0 / 6.0 - 1e-6) << Name;
            }
        }
        EXPECT_GT(EdgeVertices, 100) << Name;
    }
}

TEST(KorvathBodyMeshTable, ShellAndUndersideCoverTheNozzlePoints)
{
    struct FCase
    {
        const char* Surface;
        double X, Y, Z;
        bool bUnderside;
    };
    const FCase Cases[] = {
        {"WeldedBodyUnderside", 204.0, -58.0, 6.6719, true}, {"WeldedBodyUnderside", 204.0, 58.0, 6.6719, true},
        {"WeldedBodyUnderside", -204.0, -58.0, 7.663, true}, {"WeldedBodyUnderside", -204.0, 58.0, 7.663, true},
        {"WeldedBodyShell", 204.0, -81.0058, 15.0, false},   {"WeldedBodyShell", -204.0, -81.019, 15.0, false},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathBodyMeshEntry* Entry = FindEntry(Case.Surface);
        ASSERT_NE(Entry, nullptr);
        const FKorvathMeshBuffers Mesh = BuildRefittedPartMesh(*Entry, Reference, false);
        for (int Sample = 0; Sample < 9; ++Sample)
        {
            const double Angle = (Sample - 1) * std::numbers::pi / 4.0;
            const double Radius = Sample == 0 ? 0.0 : 3.5;
            const double A = Case.X + Radius * std::cos(Angle);
            const double B = (Case.bUnderside ? Case.Y : Case.Z) + Radius * std::sin(Angle);
            bool bCovered = false;
            for (std::size_t Index = 0; Index + 2 < Mesh.Triangles.size() && !bCovered; Index += 3)
            {
                auto Plane = [&](const FKorvathMeshVector& P) {
                    return std::array<double, 2>{P.X, Case.bUnderside ? P.Y : P.Z};
                };
                const auto P0 = Plane(Mesh.Vertices[Mesh.Triangles[Index]]);
                const auto P1 = Plane(Mesh.Vertices[Mesh.Triangles[Index + 1]]);
                const auto P2 = Plane(Mesh.Vertices[Mesh.Triangles[Index + 2]]);
                const double Determinant = (P1[0] - P0[0]) * (P2[1] - P0[1]) - (P2[0] - P0[0]) * (P1[1] - P0[1]);
                if (std::abs(Determinant) < 1e-8)
                {
                    continue;
                }
                const double L1 = ((A - P0[0]) * (P2[1] - P0[1]) - (P2[0] - P0[0]) * (B - P0[1])) / Determinant;
                const double L2 = ((P1[0] - P0[0]) * (B - P0[1]) - (A - P0[0]) * (P1[1] - P0[1])) / Determinant;
                bCovered = L1 >= -1e-7 && L2 >= -1e-7 && 1.0 - L1 - L2 >= -1e-7;
            }
            EXPECT_TRUE(bCovered) << Case.Surface << " nozzle at " << Case.X << ", sample " << Sample;
        }
    }
}

TEST(KorvathBodyMeshTable, ArchEdgesClearTheTyresAtFullLockAndBump)
{
    // The wheel centre sits RestLength + 16 cm below the body at zero heave; bump travel lifts it toward the arch.
    const double Travel[2][2] = {{Reference.MaxCompression, Reference.MaxDroop},
                                 {Reference.RearMaxCompression, Reference.RearMaxDroop}};
    const double Rest[2] = {Reference.RestLength, Reference.RearRestLength};
    const double Lock = Reference.SteeringDegrees * std::numbers::pi / 180.0;
    const double A = 10.3 * Reference.Radius / 0.435;    // cm, radial semi-axis of the tyre section
    const double Rho0 = 33.2 * Reference.Radius / 0.435; // cm, its centre from the axle
    const double B = 50.0 * Reference.TireWidth;         // cm, lateral semi-axis
    struct FCase
    {
        const char* Fender;
        double X, Side;
        int Axle;
    };
    const FCase Cases[] = {{"FenderL145", 145.0, -1.0, 0},
                           {"FenderR145", 145.0, 1.0, 0},
                           {"FenderL-145", -145.0, -1.0, 1},
                           {"FenderR-145", -145.0, 1.0, 1}};
    for (const FCase& Case : Cases)
    {
        const FKorvathBodyMeshEntry* Fender = FindEntry(Case.Fender);
        ASSERT_NE(Fender, nullptr);
        double Minimum = 1e9;
        for (const double Heave : {Travel[Case.Axle][0] * 100.0, 0.0, -Travel[Case.Axle][1] * 100.0})
        {
            for (const double Steer : {-Lock, 0.0, Lock})
            {
                const double Yaw = Case.Axle == 0 ? Steer : 0.0;
                const FKorvathMeshVector Centre = {Case.X, Case.Side * Reference.Track * 50.0,
                                                   Heave - (Rest[Case.Axle] + 0.16) * 100.0};
                for (std::int32_t Index = 0; Index < Fender->VertexCount; ++Index)
                {
                    if (Fender->Vertices[Index].UV0[1] > 0.001)
                    {
                        continue;
                    }
                    const FKorvathMeshVector D = PositionOf(Fender->Vertices[Index]) - Centre;
                    const double Lx = D.X * std::cos(Yaw) + D.Y * std::sin(Yaw);
                    const double Ly = -D.X * std::sin(Yaw) + D.Y * std::cos(Yaw);
                    const double Rho = std::sqrt(Lx * Lx + D.Z * D.Z);
                    const double Clearance =
                        (std::sqrt(std::pow((Rho - Rho0) / A, 2.0) + std::pow(Ly / B, 2.0)) - 1.0) * std::min(A, B);
                    Minimum = std::min(Minimum, Clearance);
                }
            }
        }
        EXPECT_GT(Minimum, 0.0) << Case.Fender;
    }
}

TEST(KorvathBodyMeshTable, DigestNamesTheTableBytes)
{
    FSha256 Hash;
    auto Int = [&](std::int32_t Value)
    {
        std::uint8_t Bytes[4];
        for (int Index = 0; Index < 4; ++Index)
        {
            Bytes[Index] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Value) >> (8 * Index));
        }
        Hash.Update(Bytes, 4);
    };
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        for (const std::string_view Text : {Entry.Name, Entry.Role})
        {
            Int(static_cast<std::int32_t>(Text.size()));
            Hash.Update(Text.data(), Text.size());
        }
        Int(Entry.VertexCount);
        for (std::int32_t Index = 0; Index < Entry.VertexCount; ++Index)
        {
            const FKorvathBodyVertex& Vertex = Entry.Vertices[Index];
            for (const float Value : {Vertex.Position[0], Vertex.Position[1], Vertex.Position[2], Vertex.Normal[0],
                                      Vertex.Normal[1], Vertex.Normal[2], Vertex.UV0[0], Vertex.UV0[1]})
            {
                std::uint32_t Bits = 0;
                std::memcpy(&Bits, &Value, 4);
                Int(static_cast<std::int32_t>(Bits));
            }
        }
        Int(Entry.IndexCount);
        for (std::int32_t Index = 0; Index < Entry.IndexCount; ++Index)
        {
            Int(Entry.Indices[Index]);
        }
    }
    EXPECT_EQ(BodyMeshTableSha256(), Hash.FinishHex());
}

TEST(KorvathBodyMeshTable, KnownDigests)
{
    struct FCase
    {
        const char* Input;
        const char* Digest;
    };
    const FCase Cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const FCase& Case : Cases)
    {
        FSha256 Hash;
        Hash.Update(Case.Input, std::strlen(Case.Input));
        EXPECT_EQ(Hash.FinishHex(), Case.Digest) << '"' << Case.Input << '"';
    }
}

TEST(KorvathBodyMeshTable, FindBodyLampEntryByEndAndSide)
{
    struct FCase
    {
        bool bRear;
        int Side;
        const char* Expected;
    };
    const FCase Cases[] = {{true, -1, "TailLightL"},
                           {true, 0, "TailLightR"},
                           {true, 5, "TailLightR"},
                           {false, -3, "ThinHeadlampL"},
                           {false, 1, "ThinHeadlampR"}};
    for (const FCase& Case : Cases)
    {
        const FKorvathBodyMeshEntry* Entry = FindBodyLampEntry(Case.bRear, Case.Side);
        ASSERT_NE(Entry, nullptr) << Case.Expected;
        EXPECT_EQ(Entry->Name, Case.Expected);
    }
}

TEST(KorvathBodyMeshTable, RefitMapsPointsAndWeighsNormalsByArea)
{
    // Two triangles sharing an edge, one twice the other's area, and a degenerate one on a vertex of its own.
    const FKorvathBodyVertex Vertices[] = {{{145, -90, 0}, {0, -1, 0}, {0.1f, 0.2f}},
                                           {{145, -90, 10}, {0, -1, 0}, {0, 0}},
                                           {{155, -90, 0}, {0, -1, 0}, {0, 0}},
                                           {{145, -110, 0}, {0, 0, -1}, {0, 0}},
                                           {{0, 0, 0}, {1, 0, 0}, {0, 0}},
                                           {{1, 0, 0}, {1, 0, 0}, {0, 0}}};
    const std::int32_t Indices[] = {0, 1, 2, 0, 2, 3, 4, 5, 4};
    FKorvathBodyMeshEntry Entry;
    Entry.Name = "Probe";
    Entry.Role = "Black";
    Entry.Vertices = Vertices;
    Entry.VertexCount = 6;
    Entry.Indices = Indices;
    Entry.IndexCount = 9;
    FKorvathVehicleConfiguration Larger;
    Larger.Radius = 0.5;
    Larger.TireWidth = 0.3;
    const FKorvathMeshBuffers Mesh = BuildRefittedPartMesh(Entry, Larger, false);
    ASSERT_EQ(Mesh.GetVertexCount(), 6);
    EXPECT_NEAR(Mesh.Vertices[0].Y, -91.75, 1e-9);
    EXPECT_NEAR(Mesh.Vertices[0].Z, 6.5, 1e-9);
    EXPECT_EQ(Mesh.UV0[0], (FKorvathMeshUV{0.1f, 0.2f}));
    EXPECT_EQ(Mesh.Triangles, std::vector<std::int32_t>(Indices, Indices + 9));
    // Vertex 4 only touches the degenerate triangle: its normal stays zero.
    EXPECT_EQ(Mesh.Normals[4], (FKorvathMeshVector{0, 0, 0}));
    // Vertex 0 sums both faces' unnormalised normals, so the larger face dominates.
    const FKorvathMeshVector Face0 =
        SafeNormal(Cross(Mesh.Vertices[2] - Mesh.Vertices[0], Mesh.Vertices[1] - Mesh.Vertices[0]));
    const FKorvathMeshVector Face1 =
        SafeNormal(Cross(Mesh.Vertices[3] - Mesh.Vertices[0], Mesh.Vertices[2] - Mesh.Vertices[0]));
    const double Area0 = 0.5 * Length(Cross(Mesh.Vertices[2] - Mesh.Vertices[0], Mesh.Vertices[1] - Mesh.Vertices[0]));
    const double Area1 = 0.5 * Length(Cross(Mesh.Vertices[3] - Mesh.Vertices[0], Mesh.Vertices[2] - Mesh.Vertices[0]));
    const FKorvathMeshVector Expected = SafeNormal(Face0 * Area0 + Face1 * Area1);
    EXPECT_NEAR(Mesh.Normals[0].X, Expected.X, 1e-12);
    EXPECT_NEAR(Mesh.Normals[0].Y, Expected.Y, 1e-12);
    EXPECT_NEAR(Mesh.Normals[0].Z, Expected.Z, 1e-12);
}

TEST(KorvathBodyMeshTable, HaloKeepsTheFacesTowardTheLampsEnd)
{
    // A square facing +x and a square facing -x; a head lamp keeps the first, a tail lamp the second.
    const FKorvathBodyVertex Vertices[] = {{{10, 0, 0}, {1, 0, 0}, {0, 0}}, {{10, 0, 1}, {1, 0, 0}, {0, 1}},
                                           {{10, 1, 0}, {1, 0, 0}, {1, 0}}, {{10, 1, 1}, {1, 0, 0}, {1, 1}},
                                           {{0, 0, 0}, {-1, 0, 0}, {0, 0}}, {{0, 1, 0}, {-1, 0, 0}, {1, 0}},
                                           {{0, 0, 1}, {-1, 0, 0}, {0, 1}}, {{0, 1, 1}, {-1, 0, 0}, {1, 1}}};
    // (C - A) x (B - A) must point along the face normal.
    const std::int32_t Indices[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 5, 7, 6};
    struct FCase
    {
        const char* Name;
        double FaceX;
        double Outward;
    };
    const FCase Cases[] = {{"ThinHeadlampL", 10.0, 1.0}, {"tAiLlightR", 0.0, -1.0}, {"Lamp", 10.0, 1.0}};
    for (const FCase& Case : Cases)
    {
        FKorvathBodyMeshEntry Entry;
        Entry.Name = Case.Name;
        Entry.Vertices = Vertices;
        Entry.VertexCount = 8;
        Entry.Indices = Indices;
        Entry.IndexCount = 12;
        const FKorvathMeshBuffers Halo = BuildRefittedPartMesh(Entry, Reference, true);
        ASSERT_EQ(Halo.GetVertexCount(), 4) << Case.Name;
        ASSERT_EQ(Halo.GetTriangleCount(), 2) << Case.Name;
        for (std::int32_t Index = 0; Index < 4; ++Index)
        {
            EXPECT_NEAR(Halo.Vertices[Index].X, Case.FaceX + 0.04 * Case.Outward, 1e-9) << Case.Name;
            EXPECT_NEAR(Halo.Normals[Index].X, Case.Outward, 1e-12) << Case.Name;
        }
        EXPECT_EQ(CountTopologyFailures(Halo), 0) << Case.Name;
    }
}

TEST(KorvathBodyMeshTable, RefitLeavesOutTrianglesNamingMissingVertices)
{
    const FKorvathBodyVertex Vertices[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 0}}, {{0, 1, 0}, {0, 0, 1}, {0, 0}}};
    const std::int32_t Indices[] = {0, 2, 1, 0, 7, 1, -1, 0, 1, 2, 1};
    FKorvathBodyMeshEntry Entry;
    Entry.Name = "Probe";
    Entry.Vertices = Vertices;
    Entry.VertexCount = 3;
    Entry.Indices = Indices;
    Entry.IndexCount = 11;
    const FKorvathMeshBuffers Mesh = BuildRefittedPartMesh(Entry, Reference, false);
    EXPECT_EQ(Mesh.Triangles, (std::vector<std::int32_t>{0, 2, 1}));
    EXPECT_EQ(CountTopologyFailures(Mesh), 0);
    const FKorvathBodyMeshEntry Empty;
    EXPECT_EQ(BuildRefittedPartMesh(Empty, Reference, true).GetVertexCount(), 0);
}
