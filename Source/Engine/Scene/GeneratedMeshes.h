// The stand-in meshes the game loads by path, built by code and registered with UStaticMesh: the course cube and
// cylinder (/Game/Environment/Meshes), the eight detail meshes (/Game/Environment/Details) and the three boulders
// (/Game/Environment/Details/Photogrammetry/Meshes). Each fits the 100 cm cube about its origin, except the bolt,
// which has its own small size and stands on its origin; each is flat-shaded, wound by the engine's rule (a
// triangle (a, b, c) faces the side (b - a) x (c - a) points away from) and carries a convex collision element.
#pragma once

#include <string>
#include <vector>

class UMaterialInterface;
class UStaticMesh;

class FGeneratedMeshes
{
public:
    // Builds and registers every mesh once; later calls do nothing. Game thread.
    static void RegisterAll();
    // The asset paths RegisterAll registers, "/Game/.../SM_X.SM_X".
    static const std::vector<std::string>& GetPaths();
    // The material a generated mesh comes with (its first material slot), loaded from the manifest; null for
    // other meshes.
    static UMaterialInterface* GetDefaultMaterial(const UStaticMesh* Mesh);
    // Whether the mesh has drawable render data: triangles whose indices all name vertices, with a normal per
    // vertex. False for null.
    static bool HasValidRenderData(const UStaticMesh* Mesh);
};
