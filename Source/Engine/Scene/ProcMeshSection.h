// One section of a procedural mesh: its vertex streams, triangles, bounds and whether it collides.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Color.h"
#include "Engine/Core/Vector.h"
#include "Engine/Core/Vector2D.h"

#include <cstdint>
#include <vector>

struct FProcMeshTangent
{
    FVector TangentX{1.0, 0.0, 0.0};
    bool bFlipTangentY = false;
};

struct FProcMeshSection
{
    std::vector<FVector> Positions;         // cm, component space
    std::vector<FVector> Normals;           // parallel to Positions, or empty
    std::vector<FVector2D> UV0;             // parallel to Positions, or empty
    std::vector<FLinearColor> Colors;       // linear, parallel to Positions, or empty
    std::vector<FProcMeshTangent> Tangents; // parallel to Positions, or empty
    std::vector<std::int32_t> Triangles;    // index triples
    FBox SectionLocalBox;                   // cm, of Positions
    bool bEnableCollision = false;
    bool bSectionVisible = true;
};
