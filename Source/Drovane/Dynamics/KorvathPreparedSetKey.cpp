#include "Drovane/Dynamics/KorvathPreparedSetKey.h"

#include <cmath>
#include <cstddef>
#include <emmintrin.h>

namespace
{
// The vertices and the thickness are the first ten doubles of the record, read below two at a time.
static_assert(offsetof(FKorvathContactTriangle, V0) == 0 && offsetof(FKorvathContactTriangle, V1) == 24 &&
              offsetof(FKorvathContactTriangle, V2) == 48 && offsetof(FKorvathContactTriangle, Thickness) == 72);

bool SameTriangle(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B)
{
    // Plain == on purpose: a NaN coordinate never equals a stored one, so such a set is never reused. The
    // fourteen numbers are compared two at a time with the same ordered-equal test (0 equals -0, NaN nothing).
    const double* Pa = reinterpret_cast<const double*>(&A);
    const double* Pb = reinterpret_cast<const double*>(&B);
    const auto Pair = [](const double* P, const double* Q) { return _mm_cmpeq_pd(_mm_loadu_pd(P), _mm_loadu_pd(Q)); };
    __m128d Equal = _mm_and_pd(Pair(A.BottomPlane, B.BottomPlane), Pair(A.BottomPlane + 2, B.BottomPlane + 2));
    for (int Offset = 0; Offset < 10; Offset += 2)
    {
        Equal = _mm_and_pd(Equal, Pair(Pa + Offset, Pb + Offset));
    }
    return _mm_movemask_pd(Equal) == 3 && A.bHasBottomPlane == B.bHasBottomPlane &&
           A.Sample.Source == B.Sample.Source && A.Owner == B.Owner && A.TriangleIndex == B.TriangleIndex;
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
