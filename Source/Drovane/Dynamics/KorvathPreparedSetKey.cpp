#include "Drovane/Dynamics/KorvathPreparedSetKey.h"

#include <cmath>

namespace
{
bool SameTriangle(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B)
{
    // Plain == on purpose: a NaN coordinate never equals a stored one, so such a set is never reused.
    const auto Same = [](const FKorvathCourseVector& P, const FKorvathCourseVector& Q)
    { return P.X == Q.X && P.Y == Q.Y && P.Z == Q.Z; };
    return Same(A.V0, B.V0) && Same(A.V1, B.V1) && Same(A.V2, B.V2) && A.Thickness == B.Thickness &&
           A.bHasBottomPlane == B.bHasBottomPlane && A.BottomPlane[0] == B.BottomPlane[0] &&
           A.BottomPlane[1] == B.BottomPlane[1] && A.BottomPlane[2] == B.BottomPlane[2] &&
           A.BottomPlane[3] == B.BottomPlane[3] && A.Sample.Source == B.Sample.Source && A.Owner == B.Owner &&
           A.TriangleIndex == B.TriangleIndex;
}

bool TyreWithin(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Direction, double Low, double High)
{
    const double Along = Dot(Shape.Center, Direction);
    const double Extent = TyreSupportExtent(Shape, Dot(Shape.Axis, Direction));
    return std::isfinite(Along) && std::isfinite(Extent) && std::isfinite(Low) && std::isfinite(High) &&
           Along - Extent >= Low && Along + Extent <= High;
}
} // namespace

bool PreparedSetMatches(const FKorvathPreparedSetKey& Query, const FKorvathWheelShape& Shape,
                        const FKorvathPreparedSetKey& Stored)
{
    if (!(Query.CellSize == Stored.CellSize) || !(Query.BaseHeight == Stored.BaseHeight) ||
        Query.CellMinX != Stored.CellMinX || Query.CellMaxX != Stored.CellMaxX || Query.CellMinY != Stored.CellMinY ||
        Query.CellMaxY != Stored.CellMaxY || Query.Triangles.size() != Stored.Triangles.size())
    {
        return false;
    }
    if (Stored.UseSlab && (!TyreWithin(Shape, Stored.SlabAxis, Stored.SlabAxisMin, Stored.SlabAxisMax) ||
                           !TyreWithin(Shape, Stored.SlabForward, Stored.SlabForwardMin, Stored.SlabForwardMax)))
    {
        return false;
    }
    for (std::size_t Index = 0; Index < Query.Triangles.size(); ++Index)
    {
        if (!SameTriangle(Query.Triangles[Index], Stored.Triangles[Index]))
        {
            return false;
        }
    }
    return true;
}
