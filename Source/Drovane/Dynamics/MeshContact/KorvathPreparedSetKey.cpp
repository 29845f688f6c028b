/*
 * Decides whether stored prepared geometry can serve a new call. PreparedSetMatches rejects on the
 * cheap facts first (grid, base height, list length, slab), then accepts equal nonzero stamps, and
 * only after that compares the triangle lists. The AVX2 and the two-lane comparisons test the same
 * fields with the same equality, so the answer does not depend on the processor.
 */
#include "Drovane/Dynamics/MeshContact/KorvathPreparedSetKey.h"

#include <cmath>
#include <cstddef>
#include <immintrin.h>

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
    // BottomPlane is compared even when both triangles have bHasBottomPlane false, so differing or
    // NaN values left there also count as a mismatch.
    __m128d Equal = _mm_and_pd(Pair(A.BottomPlane, B.BottomPlane), Pair(A.BottomPlane + 2, B.BottomPlane + 2));
    for (int Offset = 0; Offset < 10; Offset += 2)
    {
        Equal = _mm_and_pd(Equal, Pair(Pa + Offset, Pb + Offset));
    }
    return _mm_movemask_pd(Equal) == 3 && A.bHasBottomPlane == B.bHasBottomPlane &&
           A.Sample.Source == B.Sample.Source && A.Owner == B.Owner && A.TriangleIndex == B.TriangleIndex;
}

// The same test over whole lists, four numbers at a time; _CMP_EQ_OQ is the ordered-equal test of == as well.
__attribute__((target("avx2"))) bool SameTrianglesAvx(std::span<const FKorvathContactTriangle> A,
                                                      std::span<const FKorvathContactTriangle> B)
{
    // Only A bounds the loop, so B must be at least as long; PreparedSetMatches compares the sizes
    // before calling. Two empty lists match.
    for (std::size_t Index = 0; Index < A.size(); ++Index)
    {
        const FKorvathContactTriangle& Ta = A[Index];
        const FKorvathContactTriangle& Tb = B[Index];
        const double* Pa = reinterpret_cast<const double*>(&Ta);
        const double* Pb = reinterpret_cast<const double*>(&Tb);
        const __m256d First = _mm256_cmp_pd(_mm256_loadu_pd(Pa), _mm256_loadu_pd(Pb), _CMP_EQ_OQ);
        const __m256d Second = _mm256_cmp_pd(_mm256_loadu_pd(Pa + 4), _mm256_loadu_pd(Pb + 4), _CMP_EQ_OQ);
        const __m256d Bottom =
            _mm256_cmp_pd(_mm256_loadu_pd(Ta.BottomPlane), _mm256_loadu_pd(Tb.BottomPlane), _CMP_EQ_OQ);
        const __m256d Equal = _mm256_and_pd(_mm256_and_pd(First, Second), Bottom);
        // Two groups of four cover doubles 0 to 7; this pair covers 8 and 9, which are V2.Z and
        // the thickness.
        const __m128d Rest = _mm_cmpeq_pd(_mm_loadu_pd(Pa + 8), _mm_loadu_pd(Pb + 8));
        if (!(_mm256_movemask_pd(Equal) == 15 && _mm_movemask_pd(Rest) == 3 &&
              Ta.bHasBottomPlane == Tb.bHasBottomPlane && Ta.Sample.Source == Tb.Sample.Source &&
              Ta.Owner == Tb.Owner && Ta.TriangleIndex == Tb.TriangleIndex))
        {
            return false;
        }
    }
    return true;
}

bool TyreWithin(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Direction, double Low, double High)
{
    // The tyre covers Along - Extent to Along + Extent on this direction, and touching a bound
    // still counts as within. A centre at 2.0 with extent 0.25 covers 1.75 to 2.25: it fits bounds
    // 1.75 and 3, but not 2 and 3. An infinite bound is refused, not taken as unlimited.
    const double Along = Dot(Shape.Center, Direction);
    const double Extent = TyreSupportExtent(Shape, Dot(Shape.Axis, Direction));
    return std::isfinite(Along) && std::isfinite(Extent) && std::isfinite(Low) && std::isfinite(High) &&
           Along - Extent >= Low && Along + Extent <= High;
}
} // namespace

bool PreparedSetMatches(const FKorvathPreparedSetKey& Query, const FKorvathWheelShape& Shape,
                        const FKorvathPreparedSetKey& Stored)
{
    // The size test must come before the comparisons below, which index both lists by the length
    // of the query's.
    if (!(Query.CellSize == Stored.CellSize) || !(Query.BaseHeight == Stored.BaseHeight) ||
        Query.CellMinX != Stored.CellMinX || Query.CellMaxX != Stored.CellMaxX || Query.CellMinY != Stored.CellMinY ||
        Query.CellMaxY != Stored.CellMaxY || Query.Triangles.size() != Stored.Triangles.size())
    {
        return false;
    }
    // This has to precede the stamp shortcut: equal triangles say nothing about whether the tyre
    // has left the slab.
    if (Stored.UseSlab && (!TyreWithin(Shape, Stored.SlabAxis, Stored.SlabAxisMin, Stored.SlabAxisMax) ||
                           !TyreWithin(Shape, Stored.SlabForward, Stored.SlabForwardMin, Stored.SlabForwardMax)))
    {
        return false;
    }
    // Differing stamps do not reject, since the lists may still hold equal triangles; they only
    // lead to the full comparison.
    if (Query.TrianglesStamp != 0 && Query.TrianglesStamp == Stored.TrianglesStamp)
    {
        return true;
    }
    // Detected once, on the first call that gets this far. SameTrianglesAvx must not run on a
    // processor without AVX2, where its instructions would fault.
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx2)
    {
        return SameTrianglesAvx(Query.Triangles, Stored.Triangles);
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
