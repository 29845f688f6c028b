// How the scene-detail dressing reads one unit-cube instance of a dressing component: what kind of piece it is,
// which detail mesh draws it and the key of the group that collects it.
#pragma once

#include "Engine/Core/Vector.h"

#include <cstdint>
#include <string_view>

// Indices into the scene-detail dressing's table of detail meshes.
enum class EKorvathDetailMesh : std::int32_t
{
    BeveledBox = 0, // any other cube; also the support plates
    BeaconBase = 1,
    Barrier = 2,
    BeamX = 3,
    BeamY = 4,
    Post = 5,
    Bolt = 6,
    BarrierBase = 7,
};

enum class EKorvathDetailPieceKind : std::uint8_t
{
    BarrierFoot, // the striped foot under a barrier block
    Beacon,      // a road-stud base plate
    BarrierBlock,
    Post,
    BeamX,
    BeamY,
    Box,
};

struct FKorvathDetailPiece
{
    EKorvathDetailPieceKind Kind = EKorvathDetailPieceKind::Box;
    EKorvathDetailMesh Mesh = EKorvathDetailMesh::BeveledBox;
    std::int32_t Class = 0; // steel fixtures only: 1 a sign face, 2 a sign post, else 0
    bool bNarrowed = false; // a steel stringer that is drawn at 0.75 of its width
    bool bPlatform = false; // a flood-tower plinth slab, bolted at its corners
    bool bUpright = false;  // a steel upright that stands on a plate with four bolts
    std::int32_t Key = 0;   // mesh + 1000 class + 10000 narrowed + 100 platform: one group per key and source
};

// The piece an instance of the dressing component SourceName (compared ignoring case) with instance scale Scale
// stands for; the cubes are 100 cm, so the piece measures |Scale| x 100 cm.
FKorvathDetailPiece ClassifyDetailPiece(std::string_view SourceName, const FVector& Scale);
