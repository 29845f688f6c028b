/*
 * Turns points into integer cells and cells into hashes, and keeps the lists and parent links used
 * to join triangles. Coordinates are scaled, floored and saturated, so equal cells give equal hash
 * words. Nothing is stored between calls: the caller owns the adjacency lists and the parent
 * array, which are changed in place.
 */
#include "Drovane/Dynamics/MeshContact/KorvathMeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
std::uint64_t Fnv1a(std::int64_t Word)
{
    std::uint64_t Hash = 0xcbf29ce484222325;
    const std::uint64_t Bits = static_cast<std::uint64_t>(Word);
    for (int Byte = 0; Byte < 8; ++Byte)
    {
        Hash ^= (Bits >> (8 * Byte)) & 0xFF;
        Hash *= 0x100000001b3;
    }
    return Hash;
}
} // namespace

std::int64_t SaturatingInt64(double Value)
{
    constexpr double Limit = 9.2233720368547748e18; // 2^63
    // The negated test also catches NaN, whose conversion would be undefined.
    if (!(Value > -Limit))
    {
        return std::numeric_limits<std::int64_t>::min();
    }
    // 2^63 itself is one past the largest result, so equality must saturate too.
    if (Value >= Limit)
    {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(Value);
}

std::int32_t FindRoot(std::vector<std::int32_t>& Parents, std::int32_t I)
{
    while (Parents[I] != I)
    {
        // With links 3→2→1→0, a search from 3 leaves 3→1 and 1→0.
        Parents[I] = Parents[Parents[I]];
        I = Parents[I];
    }
    return I;
}

void RecordTriangleAdjacency(std::span<const FKorvathMeshTriangle> Triangles,
                             std::vector<std::vector<FKorvathTriangleAdjacency>>& Adjacency, std::size_t A,
                             std::size_t B)
{
    if (A == B)
    {
        return;
    }
    // Ordering the pair keeps one entry per pair, whichever way round it is passed.
    const std::size_t Low = std::min(A, B);
    const std::size_t High = std::max(A, B);
    const FKorvathMeshTriangle& P = Triangles[Low];
    const FKorvathMeshTriangle& Q = Triangles[High];
    const FKorvathContactTriangle& S = *P.Triangle;
    const FKorvathContactTriangle& T = *Q.Triangle;
    const bool bSameSlab = S.Sample.Source == T.Sample.Source && S.Thickness == T.Thickness &&
                           S.bHasBottomPlane == T.bHasBottomPlane &&
                           std::equal(std::begin(S.BottomPlane), std::end(S.BottomPlane), std::begin(T.BottomPlane));
    const bool bOverlap = P.Plane.MinX <= Q.Plane.MaxX + 1e-9 && Q.Plane.MinX <= P.Plane.MaxX + 1e-9 &&
                          P.Plane.MinY <= Q.Plane.MaxY + 1e-9 && Q.Plane.MinY <= P.Plane.MaxY + 1e-9;
    if (!bSameSlab || !bOverlap)
    {
        return;
    }
    std::vector<FKorvathTriangleAdjacency>& List = Adjacency[High];
    for (FKorvathTriangleAdjacency& Entry : List)
    {
        if (Entry.Other == Low)
        {
            ++Entry.Count;
            return;
        }
    }
    List.push_back({Low, 1});
}

std::array<std::int64_t, 3> QuantisePoint(const FKorvathCourseVector& Point)
{
    // Floor keeps cells equally wide across zero: -0.5e-8 goes to -1, where truncation would give
    // 0.
    return {SaturatingInt64(std::floor(1e8 * Point.X)), SaturatingInt64(std::floor(1e8 * Point.Y)),
            SaturatingInt64(std::floor(1e8 * Point.Z))};
}

std::uint64_t HashKeyWords(std::span<const std::int64_t> Words)
{
    std::uint64_t Seed = 0;
    for (std::int64_t Word : Words)
    {
        // The shifts of the running seed make word order count, so an edge's ends need a fixed
        // order.
        Seed ^= Fnv1a(Word) + 0x9e3779b9 + (Seed << 6) + (Seed >> 2);
    }
    return Seed;
}
