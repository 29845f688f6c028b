// The seam between the engine-free mesh records of the visible vehicle and the engine's procedural meshes.
#pragma once

#include "Drovane/Visual/KorvathMeshBuffers.h"
#include "Engine/Core/Vector.h"

#include <string>

class UProceduralMeshComponent;

inline FVector ToEngineVector(const FKorvathMeshVector& V)
{
    return FVector(V.X, V.Y, V.Z);
}

inline FKorvathMeshVector ToMeshVector(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}

// Section 0 of Component from Mesh: its four streams, no colours, no tangents, no collision.
void WriteMeshSection(UProceduralMeshComponent& Component, const FKorvathMeshBuffers& Mesh);

// Section 0 of Component (nothing when null) replaced by Mesh, as WriteMeshSection writes it.
void ReplaceMeshSection(const FKorvathMeshBuffers& Mesh, UProceduralMeshComponent* Component);

// A part name from a "%d" pattern and one or two integers.
std::string FormatPartName(const char* Pattern, int First);
std::string FormatPartName(const char* Pattern, int First, int Second);
