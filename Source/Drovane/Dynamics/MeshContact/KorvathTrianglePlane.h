// The upward plane and plan box of one contact triangle, with the routine that derives them.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"

struct FKorvathTrianglePlane
{
    FKorvathCourseVector Normal; // unit, z > 0
    double Offset = 0.0;         // m, Normal . V0
    double MinX = 0.0;           // m, plan box of the three vertices
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
};

// Fails (leaving Plane incomplete) for a negative or non-finite thickness, a vertex that is not finite or
// beyond 9e10 m, an unusable bottom plane, or a triangle without plan area (|n.z| < 1e-12).
bool ComputeTrianglePlaneAndBox(const FKorvathContactTriangle& Triangle, FKorvathTrianglePlane& Plane);
