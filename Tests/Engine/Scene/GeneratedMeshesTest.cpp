#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/MaterialInterface.h"
#include "Engine/Scene/StaticMesh.h"

#include <gtest/gtest.h>

// Every generated mesh is found by its path (with or without the object suffix), has drawable render data and a
// material of its own, fits the 100 cm cube (the bolt its own size) and is wound by the engine's rule: seen from
// outside, (b - a) x (c - a) points inward.
TEST(GeneratedMeshes, EveryPathLoadsValidOutwardFacingGeometry)
{
    FGeneratedMeshes::RegisterAll();
    ASSERT_EQ(FGeneratedMeshes::GetPaths().size(), 13u);
    for (const std::string& Path : FGeneratedMeshes::GetPaths())
    {
        UStaticMesh* Mesh = UStaticMesh::Find(Path);
        ASSERT_NE(Mesh, nullptr) << Path;
        EXPECT_EQ(UStaticMesh::Find(Path.substr(0, Path.find('.'))), Mesh) << Path;
        EXPECT_TRUE(FGeneratedMeshes::HasValidRenderData(Mesh)) << Path;
        EXPECT_FALSE(Mesh->CollisionElements.empty()) << Path;
        EXPECT_NE(FGeneratedMeshes::GetDefaultMaterial(Mesh), nullptr) << Path;
        const FBox Bounds = Mesh->GetBoundingBox();
        if (Path.find("SM_DetailBolt") != std::string::npos)
        {
            // The bolt keeps its own size, a head 10 cm across, standing on its origin.
            EXPECT_NEAR(Bounds.Min.Z, 0.0, 1e-9) << Path;
            EXPECT_NEAR(Bounds.Max.Z, 4.0, 1e-9) << Path;
            EXPECT_NEAR(Bounds.GetExtent().X, 5.0, 1e-9) << Path;
        }
        else
        {
            EXPECT_LE(Bounds.GetExtent().GetMax(), 50.0 + 1e-9) << Path;
            EXPECT_GE(Bounds.GetExtent().GetMax(), 50.0 - 1e-9) << Path;
        }

        const FMeshRenderData& Data = Mesh->RenderData;
        const FVector Center = Bounds.GetCenter();
        int Outward = 0;
        int Inward = 0;
        for (std::size_t Triangle = 0; Triangle + 2 < Data.Indices.size(); Triangle += 3)
        {
            const FVector& A = Data.Positions[static_cast<std::size_t>(Data.Indices[Triangle])];
            const FVector& B = Data.Positions[static_cast<std::size_t>(Data.Indices[Triangle + 1])];
            const FVector& C = Data.Positions[static_cast<std::size_t>(Data.Indices[Triangle + 2])];
            const double Facing = ((B - A) ^ (C - A)) | ((A + B + C) / 3.0 - Center);
            (Facing < 0.0 ? Outward : Inward) += 1;
        }
        // Boulders are not convex, so a few faces may turn towards the centre; all others face out.
        EXPECT_GT(Outward, 0) << Path;
        EXPECT_LE(Inward, (Outward + Inward) / 20) << Path;
    }
    EXPECT_EQ(UStaticMesh::Find("/Game/Environment/Details/SM_Missing.SM_Missing"), nullptr);
    EXPECT_FALSE(FGeneratedMeshes::HasValidRenderData(nullptr));
    EXPECT_EQ(FGeneratedMeshes::GetDefaultMaterial(UStaticMesh::Find("/Engine/BasicShapes/Cube")), nullptr);
}
