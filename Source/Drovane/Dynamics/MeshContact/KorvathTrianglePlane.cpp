/*
 * Turns a contact triangle into a plane with an upward unit normal and a bounding box in X and Y,
 * or rejects it. Plane holds a complete result only when true is returned, as a late rejection
 * leaves it partly written.
 */
#include "Drovane/Dynamics/MeshContact/KorvathTrianglePlane.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsUsable(const FKorvathCourseVector& V)
{
    const auto Bounded = [](double Value) { return std::isfinite(Value) && std::fabs(Value) <= 9e10; };
    return Bounded(V.X) && Bounded(V.Y) && Bounded(V.Z);
}
} // namespace

bool ComputeTrianglePlaneAndBox(const FKorvathContactTriangle& Triangle, FKorvathTrianglePlane& Plane)
{
    if (!std::isfinite(Triangle.Thickness) || Triangle.Thickness < 0.0)
    {
        return false;
    }
    if (!IsUsable(Triangle.V0) || !IsUsable(Triangle.V1) || !IsUsable(Triangle.V2))
    {
        return false;
    }
    if (Triangle.bHasBottomPlane)
    {
        for (double Value : Triangle.BottomPlane)
        {
            if (!std::isfinite(Value))
            {
                return false;
            }
        }
        if (std::fabs(Triangle.BottomPlane[2]) < 1e-12)
        {
            return false;
        }
    }
    FKorvathCourseVector N = Cross(Triangle.V1 - Triangle.V0, Triangle.V2 - Triangle.V0);
    // N.Z is twice the signed area of the triangle seen from above, so vertical and collapsed
    // triangles are rejected here.
    if (!std::isfinite(N.X) || !std::isfinite(N.Y) || !std::isfinite(N.Z) || std::fabs(N.Z) < 1e-12)
    {
        return false;
    }
    if (N.Z < 0.0)
    {
        // Makes the result independent of winding: (0,0,0), (0,1,0), (1,0,0) give N.Z = -1, which
        // becomes 1.
        N = N * -1.0;
    }
    Plane.Normal = N * (1.0 / std::max(Length(N), 1e-12));
    // Points P on the plane satisfy Dot(Normal, P) = Offset.
    Plane.Offset = Dot(Plane.Normal, Triangle.V0);
    if (!std::isfinite(Plane.Normal.X) || !std::isfinite(Plane.Normal.Y) || !std::isfinite(Plane.Normal.Z) ||
        !std::isfinite(Plane.Offset))
    {
        return false;
    }
    Plane.MinX = std::min({Triangle.V0.X, Triangle.V1.X, Triangle.V2.X});
    Plane.MinY = std::min({Triangle.V0.Y, Triangle.V1.Y, Triangle.V2.Y});
    Plane.MaxX = std::max({Triangle.V0.X, Triangle.V1.X, Triangle.V2.X});
    Plane.MaxY = std::max({Triangle.V0.Y, Triangle.V1.Y, Triangle.V2.Y});
    return true;
}
