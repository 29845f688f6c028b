#include "Drovane/Vehicle/KorvathMeshSection.h"

#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cstdio>
#include <vector>

void WriteMeshSection(UProceduralMeshComponent& Component, const FKorvathMeshBuffers& Mesh)
{
    std::vector<FVector> Positions;
    std::vector<FVector> Normals;
    std::vector<FVector2D> UV0;
    Positions.reserve(Mesh.Vertices.size());
    Normals.reserve(Mesh.Normals.size());
    UV0.reserve(Mesh.UV0.size());
    for (const FKorvathMeshVector& V : Mesh.Vertices)
    {
        Positions.push_back(ToEngineVector(V));
    }
    for (const FKorvathMeshVector& N : Mesh.Normals)
    {
        Normals.push_back(ToEngineVector(N));
    }
    for (const FKorvathMeshUV& UV : Mesh.UV0)
    {
        UV0.emplace_back(UV.U, UV.V);
    }
    Component.CreateMeshSection_LinearColor(0, Positions, Mesh.Triangles, Normals, UV0, {}, {}, false);
}

void ReplaceMeshSection(const FKorvathMeshBuffers& Mesh, UProceduralMeshComponent* Component)
{
    if (Component != nullptr)
    {
        WriteMeshSection(*Component, Mesh);
    }
}

std::string FormatPartName(const char* Pattern, int First)
{
    char Name[96];
    std::snprintf(Name, sizeof(Name), Pattern, First);
    return Name;
}

std::string FormatPartName(const char* Pattern, int First, int Second)
{
    char Name[96];
    std::snprintf(Name, sizeof(Name), Pattern, First, Second);
    return Name;
}
