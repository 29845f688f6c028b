/*
 * Builds four basic shapes in code and keeps all meshes in a process-wide table keyed by
 * normalised path. The first lookup makes the shapes, each with render data and a matching
 * collision element; later lookups only search the table. Registering a mesh goes through the same
 * first step, then adds or replaces an entry. One mutex guards the table, and the shape builders
 * run while it is held.
 */
#include "Engine/Scene/StaticMesh.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace
{
// Makes the table key by dropping the object name and lowering the case:
// "/Engine/BasicShapes/Cube.Cube" becomes "/engine/basicshapes/cube". Storing and looking up must
// both use it.
std::string NormalisePath(std::string_view Path)
{
    // "/Engine/BasicShapes/Cube.Cube" names the object Cube in the package Cube.
    const std::size_t Slash = Path.find_last_of('/');
    // The search starts at the last slash so that a dot in a folder name is kept. With no dot, the
    // whole path is the key.
    const std::size_t Dot = Path.find('.', Slash == std::string_view::npos ? 0 : Slash);
    std::string Key(Path.substr(0, Dot));
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    std::transform(Key.begin(), Key.end(), Key.begin(),
                   [](char C) { return static_cast<char>(std::tolower(static_cast<unsigned char>(C))); });
    return Key;
}

// Adds four vertices of its own for each quad, so neighbouring faces keep separate normals and
// hard edges. The corners must run so that (B - A) x (D - A) points along Normal; otherwise the
// fixed index order faces the wrong way.
void AddQuad(FMeshRenderData& Data, const FVector& A, const FVector& B, const FVector& C, const FVector& D,
             const FVector& Normal)
{
    // Read before the vertices are added, so the indices still fit when Data already holds other
    // faces.
    const auto Base = static_cast<std::int32_t>(Data.Positions.size());
    // A to B is also the direction in which the first texture coordinate grows, so tangent and
    // texture agree.
    const FVector Tangent = (B - A).GetSafeNormal();
    const FVector Corners[4] = {A, B, C, D};
    const FVector2D UVs[4] = {{0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}, {0.0, 0.0}};
    for (int Corner = 0; Corner < 4; ++Corner)
    {
        Data.Positions.push_back(Corners[Corner]);
        Data.Normals.push_back(Normal);
        Data.Tangents.push_back(Tangent);
        Data.UV0.push_back(UVs[Corner]);
    }
    // Clockwise seen from the side the normal points to, in the left-handed frame.
    Data.Indices.insert(Data.Indices.end(), {Base, Base + 2, Base + 1, Base, Base + 3, Base + 2});
}

UStaticMesh* MakeCube()
{
    auto* Mesh = NewObject<UStaticMesh>(nullptr, "SM_BasicCube");
    // Half the edge length: the cube spans -50 to 50 on each axis.
    const double H = 50.0;
    const FVector N[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const FVector& Normal : N)
    {
        // Two axes spanning the face.
        const FVector U = std::abs(Normal.Z) > 0.5 ? FVector(1, 0, 0) : FVector(0, 0, 1);
        // Crossing in this order makes U x V equal the normal, as AddQuad needs. For the +Z face,
        // U is +X and V is +Y.
        const FVector V = Normal ^ U;
        const FVector C = Normal * H;
        AddQuad(Mesh->RenderData, C - U * H - V * H, C + U * H - V * H, C + U * H + V * H, C - U * H + V * H, Normal);
    }
    Mesh->CollisionElements.push_back(FImplicitObject::MakeBox(FVector(-H), FVector(H)));
    return Mesh;
}

UStaticMesh* MakeCylinder()
{
    auto* Mesh = NewObject<UStaticMesh>(nullptr, "SM_BasicCylinder");
    constexpr int Sides = 32;
    const double R = 50.0;
    const double H = 50.0;
    std::vector<FVector> HullPoints;
    for (int Side = 0; Side < Sides; ++Side)
    {
        const double A0 = 2.0 * std::numbers::pi * Side / Sides;
        const double A1 = 2.0 * std::numbers::pi * (Side + 1) / Sides;
        const FVector P0(R * std::cos(A0), R * std::sin(A0), 0.0);
        const FVector P1(R * std::cos(A1), R * std::sin(A1), 0.0);
        // The direction to the middle of the side serves all four corners, so each side is shaded
        // flat.
        const FVector Normal = ((P0 + P1) * 0.5).GetSafeNormal();
        AddQuad(Mesh->RenderData, P0 - FVector(0, 0, H), P1 - FVector(0, 0, H), P1 + FVector(0, 0, H),
                P0 + FVector(0, 0, H), Normal);
        // Caps as fans around the axis.
        for (double Z : {H, -H})
        {
            // The caps need their own vertices because their normals differ from the sides'. The
            // count is read again for each cap, as the quad and the other cap add vertices too.
            const auto Base = static_cast<std::int32_t>(Mesh->RenderData.Positions.size());
            const FVector CapNormal(0, 0, Z > 0 ? 1.0 : -1.0);
            for (const FVector& P : {FVector(0, 0, Z), P0 + FVector(0, 0, Z), P1 + FVector(0, 0, Z)})
            {
                Mesh->RenderData.Positions.push_back(P);
                Mesh->RenderData.Normals.push_back(CapNormal);
                Mesh->RenderData.Tangents.push_back(FVector(1, 0, 0));
                // Maps the disc into the unit square: the axis lands at 0.5, 0.5 and the point X =
                // 50, Y = 0 at 1, 0.5.
                Mesh->RenderData.UV0.push_back(FVector2D(0.5 + P.X / (2 * R), 0.5 - P.Y / (2 * R)));
            }
            // The two caps use opposite index orders so that both face outwards.
            if (Z > 0)
            {
                Mesh->RenderData.Indices.insert(Mesh->RenderData.Indices.end(), {Base, Base + 2, Base + 1});
            }
            else
            {
                Mesh->RenderData.Indices.insert(Mesh->RenderData.Indices.end(), {Base, Base + 1, Base + 2});
            }
        }
        // P1 is the next side's P0, so adding P0 alone gives the hull each corner once, 64 points
        // in all.
        HullPoints.push_back(P0 + FVector(0, 0, H));
        HullPoints.push_back(P0 - FVector(0, 0, H));
    }
    Mesh->CollisionElements.push_back(FImplicitObject::MakeConvex(BuildConvexHull(HullPoints)));
    return Mesh;
}

UStaticMesh* MakeSphere()
{
    auto* Mesh = NewObject<UStaticMesh>(nullptr, "SM_BasicSphere");
    constexpr int Rings = 16;
    constexpr int Segments = 32;
    const double R = 50.0;
    // Both loops run one past the count, giving 17 rows of 33 vertices. The last column repeats
    // the first one's positions with a texture coordinate of 1, so the texture does not run
    // backwards across the seam.
    for (int Ring = 0; Ring <= Rings; ++Ring)
    {
        const double Theta = std::numbers::pi * Ring / Rings;
        for (int Segment = 0; Segment <= Segments; ++Segment)
        {
            const double Phi = 2.0 * std::numbers::pi * Segment / Segments;
            const FVector Normal(std::sin(Theta) * std::cos(Phi), std::sin(Theta) * std::sin(Phi), std::cos(Theta));
            Mesh->RenderData.Positions.push_back(Normal * R);
            Mesh->RenderData.Normals.push_back(Normal);
            // Depends on the angle around the axis alone, so it keeps unit length even at the
            // poles.
            Mesh->RenderData.Tangents.push_back(FVector(-std::sin(Phi), std::cos(Phi), 0.0));
            Mesh->RenderData.UV0.push_back(
                FVector2D(static_cast<double>(Segment) / Segments, static_cast<double>(Ring) / Rings));
        }
    }
    for (int Ring = 0; Ring < Rings; ++Ring)
    {
        for (int Segment = 0; Segment < Segments; ++Segment)
        {
            // A row is Segments + 1 vertices long: ring 1, segment 0 gives A = 33 and, one row
            // below, B = 66.
            const std::int32_t A = Ring * (Segments + 1) + Segment;
            const std::int32_t B = A + Segments + 1;
            Mesh->RenderData.Indices.insert(Mesh->RenderData.Indices.end(), {A, A + 1, B, A + 1, B + 1, B});
        }
    }
    Mesh->CollisionElements.push_back(FImplicitObject::MakeSphere(FVector::ZeroVector, R));
    return Mesh;
}

UStaticMesh* MakePlane()
{
    auto* Mesh = NewObject<UStaticMesh>(nullptr, "SM_BasicPlane");
    const double H = 50.0;
    AddQuad(Mesh->RenderData, FVector(-H, -H, 0), FVector(H, -H, 0), FVector(H, H, 0), FVector(-H, H, 0),
            FVector(0, 0, 1));
    // The box is flat, with both Z bounds at 0, to match the single quad.
    Mesh->CollisionElements.push_back(FImplicitObject::MakeBox(FVector(-H, -H, 0.0), FVector(H, H, 0.0)));
    return Mesh;
}

// Mutex guards both other members; hold it for any access to them.
struct FRegistry
{
    std::mutex Mutex;
    std::map<std::string, UStaticMesh*> Meshes;
    bool bBasicShapesMade = false;
};

// Never destroyed: the meshes live for the process, and objects must not outlive the registry of objects.
FRegistry& GetRegistry()
{
    static FRegistry* const Registry = new FRegistry();
    return *Registry;
}
} // namespace

// Returns null for an unknown path. Spellings that differ only in case or in the object name find
// the same mesh.
UStaticMesh* UStaticMesh::Find(std::string_view Path)
{
    FRegistry& Registry = GetRegistry();
    std::lock_guard Guard(Registry.Mutex);
    if (!Registry.bBasicShapesMade)
    {
        Registry.bBasicShapesMade = true;
        const std::pair<const char*, UStaticMesh* (*)()> Shapes[] = {{"/Engine/BasicShapes/Cube", &MakeCube},
                                                                     {"/Engine/BasicShapes/Cylinder", &MakeCylinder},
                                                                     {"/Engine/BasicShapes/Sphere", &MakeSphere},
                                                                     {"/Engine/BasicShapes/Plane", &MakePlane}};
        for (const auto& [ShapePath, Make] : Shapes)
        {
            // The lock is held here and is not recursive, so a shape builder must not call Find or
            // Register.
            UStaticMesh* Mesh = Make();
            Mesh->AssetPath = ShapePath;
            Registry.Meshes[NormalisePath(ShapePath)] = Mesh;
        }
    }
    const auto Found = Registry.Meshes.find(NormalisePath(Path));
    return Found == Registry.Meshes.end() ? nullptr : Found->second;
}

// A null mesh is ignored, and a path that is already taken gets the new mesh. The table holds a
// plain pointer, so the mesh must stay alive as long as it can be found.
void UStaticMesh::Register(std::string_view Path, UStaticMesh* Mesh)
{
    // Called only to have the basic shapes made first; made later, they would overwrite a mesh
    // registered under one of their paths. It must precede the lock, because Find takes the same
    // mutex.
    Find({});
    FRegistry& Registry = GetRegistry();
    std::lock_guard Guard(Registry.Mutex);
    if (Mesh != nullptr)
    {
        Mesh->AssetPath = std::string(Path);
        Registry.Meshes[NormalisePath(Path)] = Mesh;
    }
}
