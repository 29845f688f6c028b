/*
 * Copies a mesh record into section 0 of an engine procedural mesh and formats numbered part
 * names. ReplaceMeshSection puts a null check in front of WriteMeshSection, which does the
 * conversion; the FormatPartName overloads are independent of both.
 */
#include "Drovane/Vehicle/KorvathMeshSection.h"

#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cstdio>

void WriteMeshSection(UProceduralMeshComponent& Component, const FKorvathMeshBuffers& Mesh)
{
    // Converted straight into the section's recycled storage: the welded surfaces run to some 80 000 vertices, and
    // a temporary copy of them costs more than the conversion.
    Component.RewriteMeshSection(
        0,
        [&Mesh](FProcMeshSection& Section)
        {
            // The loops append, so they count on the section's streams being empty when the
            // callback receives them; reserving first spares the large streams repeated regrowth.
            Section.Positions.reserve(Mesh.Vertices.size());
            for (const FKorvathMeshVector& V : Mesh.Vertices)
            {
                Section.Positions.push_back(ToEngineVector(V));
            }
            Section.Normals.reserve(Mesh.Normals.size());
            for (const FKorvathMeshVector& N : Mesh.Normals)
            {
                Section.Normals.push_back(ToEngineVector(N));
            }
            Section.UV0.reserve(Mesh.UV0.size());
            for (const FKorvathMeshUV& UV : Mesh.UV0)
            {
                Section.UV0.emplace_back(UV.U, UV.V);
            }
            Section.Triangles.assign(Mesh.Triangles.begin(), Mesh.Triangles.end());
        },
        false);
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
    // Pattern must take exactly one int, and a longer name is cut to 95 characters plus the
    // terminator.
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
