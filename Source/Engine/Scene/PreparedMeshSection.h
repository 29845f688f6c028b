// A procedural mesh section made ready on any thread (streams checked, box computed, collision cooked), so that
// handing it to a component on the game thread costs no pass over its vertices.
#pragma once

#include "Engine/Physics/TriangleMeshGeometry.h"
#include "Engine/Scene/ProcMeshSection.h"

#include <memory>
#include <vector>

// The box FBox would grow point by point over Positions (a bound keeps the first point that reaches it), in one
// tight pass; an empty, invalid box for no points.
FBox ComputeMeshSectionBounds(const std::vector<FVector>& Positions);

class FPreparedMeshSection
{
public:
    // An empty section without collision.
    FPreparedMeshSection() = default;

    // Takes Section's streams over: streams not as long as Positions are dropped, a trailing partial triangle is
    // cut, the box is set and bEnableCollision is bCreateCollision, with which the collision is cooked from
    // Positions and Triangles. Any thread.
    static FPreparedMeshSection Prepare(FProcMeshSection Section, bool bCreateCollision);

    const FProcMeshSection& GetSection() const { return Section; }
    // nullptr without collision, or when no triangle could be cooked.
    const std::shared_ptr<const FTriangleMeshGeometry>& GetCollision() const { return Collision; }

private:
    friend class UProceduralMeshComponent;

    FProcMeshSection Section;
    std::shared_ptr<const FTriangleMeshGeometry> Collision;
};
