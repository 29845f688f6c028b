// A static mesh asset: render buffers and simple collision elements (cm, mesh space), looked up by path. The
// engine's basic shapes ("/Engine/BasicShapes/Cube", "Cylinder", "Sphere", "Plane", with or without the ".Name"
// suffix) are built in; content code registers the rest.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Object/Object.h"
#include "Engine/Physics/ImplicitObject.h"
#include "Engine/Scene/MeshRenderData.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UStaticMesh : public UObject
{
    DROVANE_CLASS(UStaticMesh, UObject)

public:
    UStaticMesh() = default;

    FMeshRenderData RenderData;
    // Simple collision: boxes, spheres, capsules and convex hulls, unscaled.
    std::vector<std::shared_ptr<const FImplicitObject>> CollisionElements;

    // The render bounds (cm).
    FBox GetBoundingBox() const { return ComputeRenderBounds(RenderData); }
    const std::string& GetAssetPath() const { return AssetPath; }

    // The mesh registered under Path (ignoring an object suffix "Name.Name" and ASCII case); nullptr when none.
    static UStaticMesh* Find(std::string_view Path);
    // Registers Mesh under Path, replacing an earlier one; the mesh must live for the process.
    static void Register(std::string_view Path, UStaticMesh* Mesh);

private:
    std::string AssetPath;
};
