// One triangle of a prepared mesh-contact set: its input record, its upward plane and its plan vertices.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathPlanPoint.h"
#include "Drovane/Dynamics/MeshContact/KorvathTrianglePlane.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"

// Its position in the prepared set is its mesh-triangle id.
struct FKorvathMeshTriangle
{
    const FKorvathContactTriangle* Triangle = nullptr; // its record in the set's input triangles; not owned
    FKorvathTrianglePlane Plane;
    FKorvathPlanPoint P0; // plan vertices, m
    FKorvathPlanPoint P1;
    FKorvathPlanPoint P2;
};
