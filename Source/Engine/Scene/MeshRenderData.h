// The vertex and index buffers a mesh is drawn from (cm, component space), kept for the renderer to read.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Color.h"
#include "Engine/Core/Vector.h"
#include "Engine/Core/Vector2D.h"

#include <cstdint>
#include <vector>

struct FMeshRenderData
{
    std::vector<FVector> Positions; // cm
    std::vector<FVector> Normals;   // unit, parallel to Positions
    std::vector<FVector> Tangents;  // unit, parallel to Positions
    std::vector<FVector2D> UV0;
    std::vector<FLinearColor> Colors;  // linear, parallel to Positions; may be empty
    std::vector<std::int32_t> Indices; // three per triangle, clockwise seen from the front
};

// The box around the positions that the indices use; an invalid box for an empty mesh.
FBox ComputeRenderBounds(const FMeshRenderData& Data);
