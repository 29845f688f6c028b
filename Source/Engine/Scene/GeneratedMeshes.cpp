/*
 * Builds a fixed set of meshes from point lists and random displacement, and serves them by path
 * and by pointer. Most shapes are only a list of points: the hull code finds their faces and the
 * physics hull is made from the same list. Boulders build their own triangles and use a hull for
 * collision alone. Both ways end in AddTriangle, which settles the winding. The finished list is a
 * static made on first use, and registration, path listing and material lookup all read it.
 */
#include "Engine/Scene/GeneratedMeshes.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Physics/ConvexHullGeometry.h"
#include "Engine/Physics/ImplicitObject.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/StaticMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

namespace
{
// Also sets the scale of the hull tolerance, the prism heights, the UV mapping and the boulder
// fit.
constexpr double Half = 50.0; // cm: every mesh fits [-50, 50] on each axis

// Appends one flat triangle wound so that it faces along Normal.
void AddTriangle(FMeshRenderData& Data, FVector A, FVector B, FVector C, const FVector& Normal)
{
    // Callers may pass corners in either order. For (0,0,0), (1,0,0), (0,1,0) with Normal +Z the
    // cross product is +Z, so B and C swap and it then points away from Normal, as the engine's
    // winding rule wants.
    if ((((B - A) ^ (C - A)) | Normal) > 0.0)
    {
        std::swap(B, C);
    }
    // Read before the corners are appended. Vertices are not shared between triangles, so each
    // keeps its own flat normal.
    const auto Base = static_cast<std::int32_t>(Data.Positions.size());
    const FVector Tangent = (B - A).GetSafeNormal();
    for (const FVector& Corner : {A, B, C})
    {
        Data.Positions.push_back(Corner);
        Data.Normals.push_back(Normal);
        Data.Tangents.push_back(Tangent);
        // A flat projection along Z: X or Y of -50 maps to 0 and +50 to 1, whatever the height.
        Data.UV0.push_back(FVector2D(Corner.X / (2.0 * Half) + 0.5, Corner.Y / (2.0 * Half) + 0.5));
    }
    Data.Indices.insert(Data.Indices.end(), {Base, Base + 1, Base + 2});
}

// The faces of the convex hull of a few points (a few dozen at most), each fanned from its centroid.
void AddConvexHull(FMeshRenderData& Data, const std::vector<FVector>& Corners)
{
    // 0.00005 cm, used both for merging points and for deciding whether a point lies on a plane.
    const double Tolerance = 1e-6 * Half;
    std::vector<FVector> Points;
    for (const FVector& Corner : Corners)
    {
        // Shape lists may repeat corners, as an unbevelled box does three times over; merging them
        // keeps repeats out of the triples and the face outlines.
        if (std::none_of(Points.begin(), Points.end(),
                         [&](const FVector& Known) { return Known.Equals(Corner, Tolerance); }))
        {
            Points.push_back(Corner);
        }
    }
    std::vector<std::pair<FVector, double>> Planes;
    const std::size_t Count = Points.size();
    // Tries the plane through every three points and keeps those with the whole set on one side.
    // The cost grows with the fourth power of the point count, so keep the lists short.
    for (std::size_t I = 0; I < Count; ++I)
    {
        for (std::size_t J = I + 1; J < Count; ++J)
        {
            for (std::size_t K = J + 1; K < Count; ++K)
            {
                FVector Normal = ((Points[J] - Points[I]) ^ (Points[K] - Points[I]));
                // Three points nearly in a line span no usable plane, and normalising so short a
                // vector would give a meaningless direction.
                if (Normal.SizeSquared() < 1e-12)
                {
                    continue;
                }
                Normal = Normal.GetSafeNormal();
                double Offset = Normal | Points[I];
                bool bAbove = false;
                bool bBelow = false;
                for (const FVector& Point : Points)
                {
                    const double Side = (Normal | Point) - Offset;
                    bAbove |= Side > Tolerance;
                    bBelow |= Side < -Tolerance;
                }
                // Points on both sides mean the plane cuts through the solid, so it is no face.
                if (bAbove && bBelow)
                {
                    continue;
                }
                // Turns the normal outwards. The offset changes sign with it, or the pair would
                // describe a different plane.
                if (bAbove)
                {
                    Normal = -Normal;
                    Offset = -Offset;
                }
                // A face is found once for each triple of its corners: a cube's square face turns
                // up four times but must be stored once, or its triangles would be doubled.
                const bool bKnown = std::any_of(Planes.begin(), Planes.end(),
                                                [&](const auto& Plane) {
                                                    return Plane.first.Equals(Normal, 1e-9) &&
                                                           std::abs(Plane.second - Offset) < Tolerance;
                                                });
                if (!bKnown)
                {
                    Planes.emplace_back(Normal, Offset);
                }
            }
        }
    }
    for (const auto& [Normal, Offset] : Planes)
    {
        // Collects all the points on the plane, not just the three that found it, so a face with
        // many corners becomes one fan.
        std::vector<FVector> Face;
        for (const FVector& Point : Points)
        {
            if (std::abs((Normal | Point) - Offset) <= Tolerance)
            {
                Face.push_back(Point);
            }
        }
        FVector Centroid = FVector::ZeroVector;
        for (const FVector& Point : Face)
        {
            Centroid += Point;
        }
        Centroid /= static_cast<double>(Face.size());
        // U and V span the face plane. Sorting by angle around the centroid puts neighbouring
        // corners next to each other, which the fan below depends on.
        const FVector U = (Face[0] - Centroid).GetSafeNormal();
        const FVector V = Normal ^ U;
        std::sort(Face.begin(), Face.end(),
                  [&](const FVector& A, const FVector& B) {
                      return std::atan2((A - Centroid) | V, (A - Centroid) | U) <
                             std::atan2((B - Centroid) | V, (B - Centroid) | U);
                  });
        for (std::size_t Index = 0; Index < Face.size(); ++Index)
        {
            // The modulo joins the last corner to the first. A face of n corners gives n
            // triangles, so a plain cube has 6 x 4 = 24.
            AddTriangle(Data, Centroid, Face[Index], Face[(Index + 1) % Face.size()], Normal);
        }
    }
}

// Render triangles and collision come from the same points, so the two shapes agree. A point
// inside the hull shows in neither.
UStaticMesh* MakeHullMesh(const char* Name, const std::vector<FVector>& Points)
{
    auto* Mesh = NewObject<UStaticMesh>(nullptr, Name);
    AddConvexHull(Mesh->RenderData, Points);
    Mesh->CollisionElements.push_back(FImplicitObject::MakeConvex(BuildConvexHull(Points)));
    return Mesh;
}

// A box of the given half size whose edges are cut at Bevel cm.
std::vector<FVector> BeveledBoxPoints(const FVector& Extent, double Bevel)
{
    std::vector<FVector> Points;
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        for (double A : {-1.0, 1.0})
        {
            for (double B : {-1.0, 1.0})
            {
                for (double C : {-1.0, 1.0})
                {
                    FVector Point(A * (Extent.X - Bevel), B * (Extent.Y - Bevel), C * (Extent.Z - Bevel));
                    // Puts one axis back to full size after all three were pulled in. With extent
                    // 50 and bevel 6, one corner becomes (50,44,44), (44,50,44) and (44,44,50);
                    // with bevel 0 the three coincide.
                    Point[Axis] = (Axis == 0 ? A : (Axis == 1 ? B : C)) * Extent[Axis];
                    Points.push_back(Point);
                }
            }
        }
    }
    return Points;
}

// A prism of Sides sides about Z, radius Bottom at z = -50 and Top at z = +50.
std::vector<FVector> PrismPoints(int Sides, double Bottom, double Top, double Phase)
{
    std::vector<FVector> Points;
    for (int Side = 0; Side < Sides; ++Side)
    {
        // Phase turns the outline about Z. Four sides with radius 50 x sqrt(2) and phase pi/4 put
        // the corners at (+-50, +-50), a square lined up with the axes.
        const double Angle = Phase + 2.0 * std::numbers::pi * Side / Sides;
        Points.emplace_back(Bottom * std::cos(Angle), Bottom * std::sin(Angle), -Half);
        Points.emplace_back(Top * std::cos(Angle), Top * std::sin(Angle), Half);
    }
    return Points;
}

// A bolt at its own size, not the cube's: a hexagonal head 10 cm across its corners and 4 cm high, slightly
// chamfered, standing on its origin. The dressing places bolts by the point of the surface they sit on and scales
// them by a few tenths.
std::vector<FVector> BoltPoints()
{
    constexpr double Radius = 5.0; // cm, to the corners of the head
    constexpr double Height = 4.0; // cm
    std::vector<FVector> Points;
    for (int Side = 0; Side < 6; ++Side)
    {
        const double Angle = 2.0 * std::numbers::pi * Side / 6.0;
        Points.emplace_back(Radius * std::cos(Angle), Radius * std::sin(Angle), 0.0);
        // The top corners sit at 4 cm instead of 5, which slants the six sides inwards.
        Points.emplace_back(0.8 * Radius * std::cos(Angle), 0.8 * Radius * std::sin(Angle), Height);
    }
    return Points;
}

// A road-stud base plate: a slab tapering a little towards its top, corners cut. Its top reaches (+-42, +-40), so
// that the bolts the dressing sets at (+-37, +-30) of the cube's top stand on it.
std::vector<FVector> BeaconBasePoints()
{
    std::vector<FVector> Points;
    const auto AddOutline = [&Points](double X, double Y, double Cut, double Z)
    {
        for (double SignX : {-1.0, 1.0})
        {
            for (double SignY : {-1.0, 1.0})
            {
                // Two points replace each corner: X = Y = 50 with Cut 8 gives (42,50) and (50,42).
                Points.emplace_back(SignX * (X - Cut), SignY * Y, Z);
                Points.emplace_back(SignX * X, SignY * (Y - Cut), Z);
            }
        }
    };
    AddOutline(Half, Half, 8.0, -Half);
    AddOutline(42.0, 40.0, 2.0, Half);
    return Points;
}

// A barrier block: the safety-barrier profile across Y, extruded along X.
std::vector<FVector> BarrierPoints()
{
    // Pairs of Y and Z. The outline has to stay convex, since the hull would bridge any inward
    // corner and lose it.
    const double Profile[][2] = {{-30.0, -50.0}, {30.0, -50.0}, {28.0, -35.0}, {12.0, 35.0},
                                 {8.0, 50.0},    {-8.0, 50.0},  {-12.0, 35.0}, {-28.0, -35.0}};
    std::vector<FVector> Points;
    for (double X : {-Half, Half})
    {
        for (const auto& Corner : Profile)
        {
            Points.emplace_back(X, Corner[0], Corner[1]);
        }
    }
    return Points;
}

// A boulder: a subdivided icosahedron pushed in and out by a seeded random field, flattened a little, scaled to
// the 100 cm cube. Non-convex render triangles; the collision is the hull of its vertices.
UStaticMesh* MakeBoulder(const char* Name, std::int32_t Seed, const FVector& Aspect)
{
    // The golden ratio, which places the twelve icosahedron corners.
    const double T = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<FVector> Vertices = {{-1, T, 0},  {1, T, 0},  {-1, -T, 0}, {1, -T, 0}, {0, -1, T},  {0, 1, T},
                                     {0, -1, -T}, {0, 1, -T}, {T, 0, -1},  {T, 0, 1},  {-T, 0, -1}, {-T, 0, 1}};
    std::vector<std::array<int, 3>> Faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (FVector& Vertex : Vertices)
    {
        Vertex = Vertex.GetSafeNormal();
    }
    // Each pass splits a triangle into four: 20 faces become 80, then 320, and 12 vertices become
    // 42, then 162.
    for (int Level = 0; Level < 2; ++Level)
    {
        // Two triangles sharing an edge must get the same midpoint. Separate copies would be
        // displaced by different amounts below and tear the surface open.
        std::map<std::pair<int, int>, int> Midpoints;
        const auto Midpoint = [&](int A, int B)
        {
            // Ordered, so the edge is found from whichever end the neighbouring face names first.
            const auto Key = std::minmax(A, B);
            const auto Found = Midpoints.find(Key);
            if (Found != Midpoints.end())
            {
                return Found->second;
            }
            // Normalising lifts the midpoint back onto the unit sphere.
            Vertices.push_back(((Vertices[A] + Vertices[B]) * 0.5).GetSafeNormal());
            const int Index = static_cast<int>(Vertices.size()) - 1;
            Midpoints.emplace(Key, Index);
            return Index;
        };
        std::vector<std::array<int, 3>> Finer;
        for (const auto& Face : Faces)
        {
            const int AB = Midpoint(Face[0], Face[1]);
            const int BC = Midpoint(Face[1], Face[2]);
            const int CA = Midpoint(Face[2], Face[0]);
            Finer.push_back({Face[0], AB, CA});
            Finer.push_back({Face[1], BC, AB});
            Finer.push_back({Face[2], CA, BC});
            Finer.push_back({AB, BC, CA});
        }
        Faces = std::move(Finer);
    }
    // Vertices take their draws in list order, so changing that order or the subdivision changes
    // the boulder for the same seed.
    FRandomStream Stream(Seed);
    FVector Min(1e9);
    FVector Max(-1e9);
    for (FVector& Vertex : Vertices)
    {
        // A draw of 0.5 scales the vertex by 0.97 before Aspect stretches each axis.
        Vertex = Vertex * (0.82 + 0.3 * Stream.FRand()) * Aspect;
        Min = Min.ComponentMin(Vertex);
        Max = Max.ComponentMax(Vertex);
    }
    const FVector Center = (Min + Max) * 0.5;
    // One factor for all axes keeps the proportions: a 2.4 x 2.0 x 1.5 shape becomes about 100 x
    // 83 x 62.5, centred on the origin.
    const double Fit = 2.0 * Half / (Max - Min).GetMax();
    for (FVector& Vertex : Vertices)
    {
        Vertex = (Vertex - Center) * Fit;
    }
    auto* Mesh = NewObject<UStaticMesh>(nullptr, Name);
    FVector Centroid = FVector::ZeroVector;
    for (const FVector& Vertex : Vertices)
    {
        Centroid += Vertex;
    }
    Centroid /= static_cast<double>(Vertices.size());
    for (const auto& Face : Faces)
    {
        const FVector& A = Vertices[static_cast<std::size_t>(Face[0])];
        const FVector& B = Vertices[static_cast<std::size_t>(Face[1])];
        const FVector& C = Vertices[static_cast<std::size_t>(Face[2])];
        FVector Normal = ((B - A) ^ (C - A)).GetSafeNormal();
        // A normal pointing back towards the centroid is reversed; AddTriangle then winds the
        // corners to match it.
        if ((Normal | ((A + B + C) / 3.0 - Centroid)) < 0.0)
        {
            Normal = -Normal;
        }
        AddTriangle(Mesh->RenderData, A, B, C, Normal);
    }
    // The hull spans the dents, so collision can stand slightly proud of the visible surface.
    Mesh->CollisionElements.push_back(FImplicitObject::MakeConvex(BuildConvexHull(Vertices)));
    return Mesh;
}

// Ties a mesh to its asset path and to the material name that is joined to its folder at lookup.
struct FGeneratedMesh
{
    std::string Path;
    UStaticMesh* Mesh;
    const char* MaterialName; // under /Game/Materials
};

// Creates new mesh objects on every call, so go through GetGenerated, which calls it once and
// keeps the pointers that lookups compare.
std::vector<FGeneratedMesh> BuildAll()
{
    // "SM_DetailBolt" becomes "/Game/Environment/Details/SM_DetailBolt.SM_DetailBolt".
    const auto Details = [](const char* Name) { return std::string("/Game/Environment/Details/") + Name + "." + Name; };
    const auto Boulder = [](const char* Name)
    { return std::string("/Game/Environment/Details/Photogrammetry/Meshes/") + Name + "." + Name; };
    const auto Course = [](const char* Name) { return std::string("/Game/Environment/Meshes/") + Name + "." + Name; };
    const FVector Cube(Half);
    return {
        {Course("SM_CourseCube"), MakeHullMesh("SM_CourseCube", BeveledBoxPoints(Cube, 0.0)), "M_SceneConcrete"},
        {Course("SM_CourseCylinder"), MakeHullMesh("SM_CourseCylinder", PrismPoints(32, Half, Half, 0.0)),
         "M_SceneConcrete"},
        {Details("SM_DetailBeveledBox"), MakeHullMesh("SM_DetailBeveledBox", BeveledBoxPoints(Cube, 6.0)),
         "M_SceneSteel"},
        {Details("SM_DetailBeaconBase"), MakeHullMesh("SM_DetailBeaconBase", BeaconBasePoints()), "M_SceneSafety"},
        {Details("SM_DetailBarrier"), MakeHullMesh("SM_DetailBarrier", BarrierPoints()), "M_SceneBarrier"},
        {Details("SM_DetailBeamX"), MakeHullMesh("SM_DetailBeamX", BeveledBoxPoints(Cube, 3.0)), "M_SceneSteel"},
        {Details("SM_DetailBeamY"), MakeHullMesh("SM_DetailBeamY", BeveledBoxPoints(Cube, 3.0)), "M_SceneSteel"},
        {Details("SM_DetailPost"), MakeHullMesh("SM_DetailPost", PrismPoints(8, Half, Half, std::numbers::pi / 8.0)),
         "M_SceneSignPost"},
        {Details("SM_DetailBolt"), MakeHullMesh("SM_DetailBolt", BoltPoints()), "M_SceneFastener"},
        {Details("SM_DetailBarrierBase"),
         MakeHullMesh("SM_DetailBarrierBase", PrismPoints(4, Half * std::numbers::sqrt2,
                                                          0.8 * Half * std::numbers::sqrt2, std::numbers::pi / 4.0)),
         "M_SceneBarrierBase"},
        {Boulder("SM_NordicBoulder_01"), MakeBoulder("SM_NordicBoulder_01", 7101, FVector(1.2, 1.0, 0.75)),
         "M_XDarkRock"},
        {Boulder("SM_SandstoneBoulder_03"), MakeBoulder("SM_SandstoneBoulder_03", 7203, FVector(1.4, 0.9, 0.6)),
         "M_XDarkRock"},
        {Boulder("SM_LichenedForestBoulder_01"),
         MakeBoulder("SM_LichenedForestBoulder_01", 7305, FVector(1.0, 1.1, 0.85)), "M_XDarkRock"},
    };
}

// Whichever public method comes first triggers the build; building alone does not register
// anything.
const std::vector<FGeneratedMesh>& GetGenerated()
{
    static const std::vector<FGeneratedMesh> Generated = BuildAll();
    return Generated;
}
} // namespace

void FGeneratedMeshes::RegisterAll()
{
    // The static's initialiser does the work, so the language itself limits it to one run.
    static const bool bRegistered = []
    {
        for (const FGeneratedMesh& Entry : GetGenerated())
        {
            UStaticMesh::Register(Entry.Path, Entry.Mesh);
        }
        return true;
    }();
    (void)bRegistered;
}

// Copies the paths in build order. Calling this before RegisterAll builds the meshes but leaves
// them unregistered.
const std::vector<std::string>& FGeneratedMeshes::GetPaths()
{
    static const std::vector<std::string> Paths = []
    {
        std::vector<std::string> Result;
        for (const FGeneratedMesh& Entry : GetGenerated())
        {
            Result.push_back(Entry.Path);
        }
        return Result;
    }();
    return Paths;
}

UMaterialInterface* FGeneratedMeshes::GetDefaultMaterial(const UStaticMesh* Mesh)
{
    for (const FGeneratedMesh& Entry : GetGenerated())
    {
        // Matches by pointer, so a copy of a generated mesh would not be found.
        if (Entry.Mesh == Mesh)
        {
            return UMaterial::Load(std::string("/Game/Materials/") + Entry.MaterialName);
        }
    }
    return nullptr;
}

bool FGeneratedMeshes::HasValidRenderData(const UStaticMesh* Mesh)
{
    if (Mesh == nullptr)
    {
        return false;
    }
    const FMeshRenderData& Data = Mesh->RenderData;
    // Empty meshes and partial triangles fail here; tangents and UVs are not examined.
    if (Data.Indices.empty() || Data.Indices.size() % 3 != 0 || Data.Normals.size() != Data.Positions.size())
    {
        return false;
    }
    const auto Count = static_cast<std::int32_t>(Data.Positions.size());
    // With 24 positions, index 23 passes and 24 fails.
    return std::all_of(Data.Indices.begin(), Data.Indices.end(),
                       [Count](std::int32_t Index) { return Index >= 0 && Index < Count; });
}
