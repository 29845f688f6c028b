#include "Drovane/Course/KorvathCourseTriangleIndex.h"

#include "Drovane/Course/KorvathCourseParallel.h"
#include "Drovane/Course/KorvathIdTable.h"
#include "Drovane/Course/KorvathRecentIds.h"
#include "Drovane/Course/KorvathSurfaceKeyHash.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>

namespace
{
// An edge filed under its endpoint with the smaller id: the other endpoint and the edge's id.
struct FFiledEdge
{
    std::int32_t Other;
    std::int32_t Id;
};

const FKorvathCourseVector& VertexOf(const FKorvathCourseTriangle& Triangle, int Corner)
{
    return Corner == 0 ? Triangle.V0 : Corner == 1 ? Triangle.V1 : Triangle.V2;
}

// A position's x on the weld sweep, with the vertex number breaking ties.
struct FSweepEntry
{
    std::uint64_t Key; // rises with x
    std::int32_t Vertex;
};

// The bits of a coordinate (not a NaN) turned so that unsigned order is the order of the values; both zeros give
// the key of +0.
std::uint64_t GetAscendingKey(double Value)
{
    const std::uint64_t Bits = std::bit_cast<std::uint64_t>(Value == 0.0 ? 0.0 : Value);
    return (Bits >> 63) != 0 ? ~Bits : Bits | (1ull << 63);
}

// Sorts entries made in vertex order by key and vertex: a stable radix sort on the key, 11 bits a pass, leaves
// equal keys in vertex order. Digits on which every key agrees are skipped.
void SortSweepEntries(std::vector<FSweepEntry>& Entries)
{
    constexpr int DigitBits = 11;
    constexpr std::uint64_t DigitMask = (1u << DigitBits) - 1;
    std::vector<FSweepEntry> Other(Entries.size());
    std::vector<std::size_t> Start(DigitMask + 2);
    for (int Shift = 0; Shift < 64; Shift += DigitBits)
    {
        std::fill(Start.begin(), Start.end(), 0);
        for (const FSweepEntry& Entry : Entries)
        {
            ++Start[((Entry.Key >> Shift) & DigitMask) + 1];
        }
        if (std::find(Start.begin() + 1, Start.end(), Entries.size()) != Start.end())
        {
            continue;
        }
        for (std::size_t Digit = 0; Digit <= DigitMask; ++Digit)
        {
            Start[Digit + 1] += Start[Digit];
        }
        for (const FSweepEntry& Entry : Entries)
        {
            Other[Start[(Entry.Key >> Shift) & DigitMask]++] = Entry;
        }
        Entries.swap(Other);
    }
}

// A triangle's edge record without its edge ids: its plane and plan bounds.
FKorvathTriangleEdgeRecord MeasureTriangle(const FKorvathCourseTriangle& T)
{
    FKorvathTriangleEdgeRecord Record;
    const FKorvathCourseVector Raw = Cross(T.V1 - T.V0, T.V2 - T.V0);
    if (std::abs(Raw.Z) >= 1e-12)
    {
        FKorvathCourseVector Normal = Raw * (1.0 / Length(Raw));
        if (Normal.Z < 0.0)
        {
            Normal = Normal * -1.0;
        }
        Record.Normal = Normal;
        Record.PlaneOffset = Dot(Normal, T.V0);
        Record.bNormalValid = 1;
    }
    else
    {
        Record.Normal = Raw;
    }
    Record.MinX = std::min({T.V0.X, T.V1.X, T.V2.X});
    Record.MinY = std::min({T.V0.Y, T.V1.Y, T.V2.Y});
    Record.MaxX = std::max({T.V0.X, T.V1.X, T.V2.X});
    Record.MaxY = std::max({T.V0.Y, T.V1.Y, T.V2.Y});
    return Record;
}

std::array<std::int64_t, 3> RoundedEndpoint(const FKorvathCourseVector& V)
{
    return {KorvathRoundKey(V.X * 1e8), KorvathRoundKey(V.Y * 1e8), KorvathRoundKey(V.Z * 1e8)};
}
} // namespace

std::shared_ptr<FKorvathCourseTriangleIndex>
BuildCourseTriangleIndex(const std::vector<FKorvathCourseTriangle>& TopTriangles, std::int32_t ThreadCount)
{
    auto Index = std::make_shared<FKorvathCourseTriangleIndex>();
    const std::size_t Count = TopTriangles.size();
    // The edge records are made for up to a third of 2^32 triangles.
    const bool bEdges = Count <= 1431655765u;

    // Vertex records in order of first sight, each with the triangles that use it (ascending).
    const auto KeyOf = [&](std::size_t Corner)
    {
        const FKorvathCourseVector& V = VertexOf(TopTriangles[Corner / 3], static_cast<int>(Corner % 3));
        return FKorvathCourseVector{V.X == 0.0 ? 0.0 : V.X, V.Y == 0.0 ? 0.0 : V.Y, V.Z == 0.0 ? 0.0 : V.Z};
    };
    const auto HashOf = [](const FKorvathCourseVector& Key)
    {
        std::uint64_t Seed = 0;
        KorvathCombineHash(Seed, KorvathMix64(std::bit_cast<std::int64_t>(Key.X)));
        KorvathCombineHash(Seed, KorvathMix64(std::bit_cast<std::int64_t>(Key.Y)));
        KorvathCombineHash(Seed, KorvathMix64(std::bit_cast<std::int64_t>(Key.Z)));
        return Seed;
    };
    std::vector<FKorvathCourseVector> Positions;
    std::vector<std::int32_t> CornerVertex;
    if (ThreadCount <= 1)
    {
        // One pass over the corners in order hands out the ids in order of first sight directly. A course's grid
        // of quads has a little over half as many vertices as triangles (its edge rows add some).
        Positions.reserve(Count / 2 + Count / 16 + 16);
        FKorvathIdTable Table(Count / 2 + Count / 16 + 16);
        FKorvathRecentIds Recent;
        // The corners' vertices and the triangles' records are appended as the pass reads them, rather than sized
        // first, which would fill them with values overwritten at once.
        CornerVertex.reserve(3 * Count);
        if (bEdges)
        {
            Index->Edges.reserve(Count);
        }
        for (std::size_t Corner = 0; Corner < 3 * Count; ++Corner)
        {
            if (bEdges && Corner % 3 == 0)
            {
                Index->Edges.push_back(MeasureTriangle(TopTriangles[Corner / 3]));
            }
            const FKorvathCourseVector Key = KeyOf(Corner);
            const auto Matches = [&](std::int32_t Existing)
            { return Positions[static_cast<std::size_t>(Existing)] == Key; };
            CornerVertex.push_back(Recent.FindOrAsk(
                FKorvathRecentIds::QuickHash(Key.X, Key.Y, Key.Z), Matches,
                [&] { return Table.FindOrAdd(HashOf(Key), Matches, [&] { Positions.push_back(Key); }); }));
        }
    }
    else
    {
        CornerVertex.resize(3 * Count);
        std::vector<std::uint64_t> CornerHash(3 * Count);
        RunCourseRanges(ThreadCount, CornerHash.size(),
                        [&](std::size_t Begin, std::size_t End)
                        {
                            for (std::size_t Corner = Begin; Corner < End; ++Corner)
                            {
                                CornerHash[Corner] = HashOf(KeyOf(Corner));
                            }
                        });
        // Equal positions have equal hashes, so each shard of hash values finds on its own the first corner at
        // each of its positions; CornerVertex holds that corner until the ids are handed out below.
        const std::size_t Shards = 16;
        const auto ShardOf = [&](std::size_t Corner) { return (CornerHash[Corner] >> 28) & (Shards - 1); };
        std::vector<std::uint32_t> ShardStart(Shards + 1, 0);
        for (std::size_t Corner = 0; Corner < CornerHash.size(); ++Corner)
        {
            ++ShardStart[ShardOf(Corner) + 1];
        }
        for (std::size_t Shard = 0; Shard < Shards; ++Shard)
        {
            ShardStart[Shard + 1] += ShardStart[Shard];
        }
        std::vector<std::uint32_t> ShardCorners(CornerHash.size());
        {
            std::vector<std::uint32_t> Fill(ShardStart.begin(), ShardStart.end() - 1);
            for (std::size_t Corner = 0; Corner < CornerHash.size(); ++Corner)
            {
                ShardCorners[Fill[ShardOf(Corner)]++] = static_cast<std::uint32_t>(Corner);
            }
        }
        RunCourseTasks(ThreadCount, Shards,
                       [&](std::size_t Shard)
                       {
                           const std::size_t Expected = (ShardStart[Shard + 1] - ShardStart[Shard]) / 3 + 1;
                           std::vector<std::int32_t> FirstCorners;
                           std::vector<FKorvathCourseVector> Keys;
                           FirstCorners.reserve(Expected);
                           Keys.reserve(Expected);
                           FKorvathIdTable Table(Expected);
                           for (std::uint32_t I = ShardStart[Shard]; I < ShardStart[Shard + 1]; ++I)
                           {
                               const std::size_t Corner = ShardCorners[I];
                               const FKorvathCourseVector Key = KeyOf(Corner);
                               const std::int32_t Id = Table.FindOrAdd(
                                   CornerHash[Corner],
                                   [&](std::int32_t Existing)
                                   { return Keys[static_cast<std::size_t>(Existing)] == Key; },
                                   [&]
                                   {
                                       FirstCorners.push_back(static_cast<std::int32_t>(Corner));
                                       Keys.push_back(Key);
                                   });
                               CornerVertex[Corner] = FirstCorners[static_cast<std::size_t>(Id)];
                           }
                       });
        Positions.reserve(Count);
        for (std::size_t Corner = 0; Corner < CornerVertex.size(); ++Corner)
        {
            const std::size_t First = static_cast<std::size_t>(CornerVertex[Corner]);
            if (First == Corner)
            {
                CornerVertex[Corner] = static_cast<std::int32_t>(Positions.size());
                Positions.push_back(KeyOf(Corner));
            }
            else
            {
                CornerVertex[Corner] = CornerVertex[First];
            }
        }
    }
    const std::size_t VertexCount = Positions.size();
    // The neighbour lists and the edge records read only the vertex records; their independent steps run at once.
    // Each vertex's triangles (ascending).
    std::vector<std::int32_t> ListStart;
    std::vector<std::int32_t> VertexTriangles;
    const auto TrianglesOf = [&](std::size_t Vertex)
    {
        return std::span<const std::int32_t>(VertexTriangles.data() + ListStart[Vertex],
                                             static_cast<std::size_t>(ListStart[Vertex + 1] - ListStart[Vertex]));
    };
    const auto ListVertexTriangles = [&]
    {
        ListStart.assign(VertexCount + 1, 0);
        for (const std::int32_t Vertex : CornerVertex)
        {
            ++ListStart[static_cast<std::size_t>(Vertex) + 1];
        }
        for (std::size_t V = 0; V < VertexCount; ++V)
        {
            ListStart[V + 1] += ListStart[V];
        }
        VertexTriangles.resize(CornerVertex.size());
        {
            std::vector<std::int32_t> Fill(ListStart.begin(), ListStart.end() - 1);
            for (std::size_t Corner = 0; Corner < CornerVertex.size(); ++Corner)
            {
                VertexTriangles[static_cast<std::size_t>(Fill[CornerVertex[Corner]]++)] =
                    static_cast<std::int32_t>(Corner / 3);
            }
        }
    };

    // Welding: vertices closer than 1e-8 m count as shared too. A sweep along x finds every such pair; each is
    // counted when its later vertex (in creation order) is visited, earlier partners in ascending order.
    std::vector<std::pair<std::int32_t, std::int32_t>> Welds; // (later vertex, earlier vertex)
    const auto FindWelds = [&]
    {
        // The sweep sorts positions by x with the vertex number breaking ties, then walks a copy of the positions
        // in that order so that it reads memory in order.
        std::vector<FSweepEntry> Sweep(VertexCount);
        for (std::size_t Vertex = 0; Vertex < VertexCount; ++Vertex)
        {
            Sweep[Vertex] = {GetAscendingKey(Positions[Vertex].X), static_cast<std::int32_t>(Vertex)};
        }
        SortSweepEntries(Sweep);
        std::vector<std::int32_t> ByX(VertexCount);
        std::vector<FKorvathCourseVector> Sorted(VertexCount);
        for (std::size_t I = 0; I < VertexCount; ++I)
        {
            ByX[I] = Sweep[I].Vertex;
            Sorted[I] = Positions[static_cast<std::size_t>(Sweep[I].Vertex)];
        }
        Sweep = {};
        for (std::size_t I = 0; I < VertexCount; ++I)
        {
            const FKorvathCourseVector& V = Sorted[I];
            for (std::size_t J = I + 1; J < VertexCount; ++J)
            {
                const FKorvathCourseVector& W = Sorted[J];
                if (!(W.X - V.X < 1e-8))
                {
                    break;
                }
                if (Length(W - V) < 1e-8)
                {
                    Welds.emplace_back(std::max(ByX[I], ByX[J]), std::min(ByX[I], ByX[J]));
                }
            }
        }
        std::sort(Welds.begin(), Welds.end());
    };

    // Each triangle counts the vertices it shares with every smaller one, exactly or welded, and links to those
    // sharing two or more, in order of first sight: exact shares vertex by vertex in ascending vertex order, each
    // vertex's triangles in their order, then welded shares in the order of the welds.
    const auto BuildNeighbours = [&]
    {
        // The welds each vertex takes part in (positions in Welds, ascending).
        std::vector<std::int32_t> WeldStart;
        std::vector<std::int32_t> VertexWelds;
        if (!Welds.empty())
        {
            WeldStart.assign(VertexCount + 1, 0);
            for (const auto& [Later, Earlier] : Welds)
            {
                ++WeldStart[static_cast<std::size_t>(Later) + 1];
                ++WeldStart[static_cast<std::size_t>(Earlier) + 1];
            }
            for (std::size_t Vertex = 0; Vertex < VertexCount; ++Vertex)
            {
                WeldStart[Vertex + 1] += WeldStart[Vertex];
            }
            VertexWelds.resize(static_cast<std::size_t>(WeldStart[VertexCount]));
            std::vector<std::int32_t> Fill(WeldStart.begin(), WeldStart.end() - 1);
            for (std::size_t Weld = 0; Weld < Welds.size(); ++Weld)
            {
                VertexWelds[static_cast<std::size_t>(Fill[static_cast<std::size_t>(Welds[Weld].first)]++)] =
                    static_cast<std::int32_t>(Weld);
                VertexWelds[static_cast<std::size_t>(Fill[static_cast<std::size_t>(Welds[Weld].second)]++)] =
                    static_cast<std::int32_t>(Weld);
            }
        }
        std::vector<std::pair<std::int32_t, std::int32_t>> Links; // (larger, smaller) in the order they are found
        // A triangulation has about one and a half times as many shared edges as triangles.
        Links.reserve(Count + Count / 2 + 16);
        std::vector<std::int32_t> NeighbourCount(Count, 0);
        // Per earlier triangle: the number plus one of the triangle that last counted its shares (upper half) and
        // that count (lower half), so that a repeated sight costs one look-up rather than a search of the list.
        std::vector<std::uint64_t> Shares(Count, 0);
        std::vector<std::int32_t> Seen; // the earlier triangles sharing a vertex, in order of first sight
        std::vector<std::int32_t> TriangleWelds;
        std::uint64_t Counter = 0;
        const auto See = [&](std::int32_t Other, std::int32_t Times)
        {
            std::uint64_t& Share = Shares[static_cast<std::size_t>(Other)];
            if ((Share & 0xffffffff00000000ull) == Counter)
            {
                Share += static_cast<std::uint32_t>(Times);
            }
            else
            {
                Share = Counter | static_cast<std::uint32_t>(Times);
                Seen.push_back(Other);
            }
        };
        for (std::size_t Triangle = 0; Triangle < Count; ++Triangle)
        {
            const std::int32_t Self = static_cast<std::int32_t>(Triangle);
            Counter = static_cast<std::uint64_t>(Triangle + 1) << 32;
            Seen.clear();
            std::array<std::int32_t, 3> Corners{CornerVertex[3 * Triangle], CornerVertex[3 * Triangle + 1],
                                                CornerVertex[3 * Triangle + 2]};
            // Three compare-and-swaps sort three values.
            if (Corners[1] < Corners[0])
            {
                std::swap(Corners[0], Corners[1]);
            }
            if (Corners[2] < Corners[1])
            {
                std::swap(Corners[1], Corners[2]);
            }
            if (Corners[1] < Corners[0])
            {
                std::swap(Corners[0], Corners[1]);
            }
            for (std::size_t C = 0; C < 3;)
            {
                // A vertex the triangle has k corners at counts each earlier triangle's corner there k times.
                std::size_t Next = C + 1;
                while (Next < 3 && Corners[Next] == Corners[C])
                {
                    ++Next;
                }
                const std::int32_t Times = static_cast<std::int32_t>(Next - C);
                for (const std::int32_t Other : TrianglesOf(static_cast<std::size_t>(Corners[C])))
                {
                    if (Other >= Self)
                    {
                        break;
                    }
                    See(Other, Times);
                }
                C = Next;
            }
            const auto IsWelded = [&](std::int32_t Vertex)
            { return WeldStart[static_cast<std::size_t>(Vertex) + 1] != WeldStart[static_cast<std::size_t>(Vertex)]; };
            if (!Welds.empty() && (IsWelded(Corners[0]) || IsWelded(Corners[1]) || IsWelded(Corners[2])))
            {
                TriangleWelds.clear();
                for (std::size_t C = 0; C < 3; ++C)
                {
                    const std::size_t Vertex = static_cast<std::size_t>(Corners[C]);
                    TriangleWelds.insert(TriangleWelds.end(), VertexWelds.begin() + WeldStart[Vertex],
                                         VertexWelds.begin() + WeldStart[Vertex + 1]);
                }
                std::sort(TriangleWelds.begin(), TriangleWelds.end());
                TriangleWelds.erase(std::unique(TriangleWelds.begin(), TriangleWelds.end()), TriangleWelds.end());
                for (const std::int32_t Weld : TriangleWelds)
                {
                    const auto& [Later, Earlier] = Welds[static_cast<std::size_t>(Weld)];
                    for (const std::int32_t A : TrianglesOf(static_cast<std::size_t>(Earlier)))
                    {
                        for (const std::int32_t B : TrianglesOf(static_cast<std::size_t>(Later)))
                        {
                            if (A != B && std::max(A, B) == Self)
                            {
                                See(std::min(A, B), 1);
                            }
                        }
                    }
                }
            }
            for (const std::int32_t Other : Seen)
            {
                if ((Shares[static_cast<std::size_t>(Other)] & 0xffffffffu) > 1)
                {
                    Links.emplace_back(Self, Other);
                    ++NeighbourCount[Triangle];
                    ++NeighbourCount[static_cast<std::size_t>(Other)];
                }
            }
        }
        // The vertices' lists are done with; giving them back lets the lists below and the edge naming reuse their
        // memory rather than touch fresh pages.
        VertexTriangles = {};
        ListStart = {};
        // Counted first, then filled in link order: each list comes out as appending would have made it.
        FKorvathNeighbourLists& Neighbours = Index->Neighbours;
        Neighbours.Offsets.assign(Count + 1, 0);
        for (std::size_t Triangle = 0; Triangle < Count; ++Triangle)
        {
            Neighbours.Offsets[Triangle + 1] =
                Neighbours.Offsets[Triangle] + static_cast<std::uint32_t>(NeighbourCount[Triangle]);
        }
        Neighbours.Rows.resize(Neighbours.Offsets[Count]);
        std::vector<std::uint32_t> Cursor(Neighbours.Offsets.begin(), Neighbours.Offsets.end() - 1);
        for (const auto& [Larger, Smaller] : Links)
        {
            Neighbours.Rows[Cursor[static_cast<std::size_t>(Larger)]++] = Smaller;
            Neighbours.Rows[Cursor[static_cast<std::size_t>(Smaller)]++] = Larger;
        }
    };
    // Edge endpoints are vertices rounded to 1e-8 m. Rounded points get ids of their own (one look-up per exact
    // vertex); an edge is then the pair of its endpoints' ids. Ids follow first sight, which follows the road, so
    // hashing an edge by its first endpoint's id keeps the table accesses of neighbouring triangles close.
    std::vector<std::array<std::int64_t, 3>> RoundedKeys;
    std::vector<std::int32_t> RoundedOf;
    const auto NameRoundedPoints = [&]
    {
        RoundedKeys.reserve(VertexCount);
        RoundedOf.resize(VertexCount);
        FKorvathIdTable Table(VertexCount);
        for (std::size_t Vertex = 0; Vertex < VertexCount; ++Vertex)
        {
            const std::array<std::int64_t, 3> Key = RoundedEndpoint(Positions[Vertex]);
            std::uint64_t Seed = 0;
            for (const std::int64_t Part : Key)
            {
                KorvathCombineHash(Seed, KorvathMix64(Part));
            }
            RoundedOf[Vertex] = Table.FindOrAdd(
                Seed, [&](std::int32_t Id) { return RoundedKeys[static_cast<std::size_t>(Id)] == Key; },
                [&] { RoundedKeys.push_back(Key); });
        }
    };
    // The plane and plan bounds of each triangle, which read the triangle alone; one thread measures them in its
    // pass over the corners above.
    const auto MeasureTriangles = [&]
    {
        if (ThreadCount <= 1)
        {
            return;
        }
        Index->Edges.resize(Count);
        RunCourseRanges(ThreadCount, Count,
                        [&](std::size_t Begin, std::size_t End)
                        {
                            for (std::size_t Triangle = Begin; Triangle < End; ++Triangle)
                            {
                                Index->Edges[Triangle] = MeasureTriangle(TopTriangles[Triangle]);
                            }
                        });
    };
    const auto NameEdges = [&]
    {
        // An edge is filed under the smaller id of its two rounded endpoints, with the other and its own id; its
        // endpoints' keys fix its direction, so the two ids name it. Each point has room for every triangle edge
        // filed under it, counted first: a few short lists read in road order rather than a large table.
        const std::size_t PointCount = RoundedKeys.size();
        std::vector<std::uint32_t> FiledStart(PointCount + 1, 0);
        const auto RoundedCorners = [&](std::size_t Triangle)
        {
            return std::array<std::int32_t, 3>{RoundedOf[static_cast<std::size_t>(CornerVertex[3 * Triangle])],
                                               RoundedOf[static_cast<std::size_t>(CornerVertex[3 * Triangle + 1])],
                                               RoundedOf[static_cast<std::size_t>(CornerVertex[3 * Triangle + 2])]};
        };
        for (std::size_t Triangle = 0; Triangle < Count; ++Triangle)
        {
            const std::array<std::int32_t, 3> Rounded = RoundedCorners(Triangle);
            ++FiledStart[static_cast<std::size_t>(std::min(Rounded[0], Rounded[1])) + 1];
            ++FiledStart[static_cast<std::size_t>(std::min(Rounded[1], Rounded[2])) + 1];
            ++FiledStart[static_cast<std::size_t>(std::min(Rounded[2], Rounded[0])) + 1];
        }
        for (std::size_t Point = 0; Point < PointCount; ++Point)
        {
            FiledStart[Point + 1] += FiledStart[Point];
        }
        std::vector<std::uint32_t> FiledEnd(FiledStart.begin(), FiledStart.end() - 1);
        // Written before they are read, so left uninitialised.
        const auto Filed = std::make_unique_for_overwrite<FFiledEdge[]>(FiledStart[PointCount]);
        std::int32_t NextId = 0;
        for (std::size_t Triangle = 0; Triangle < Count; ++Triangle)
        {
            FKorvathTriangleEdgeRecord& Record = Index->Edges[Triangle];
            const std::array<std::int32_t, 3> Rounded = RoundedCorners(Triangle);
            unsigned Flags = Record.EdgeFlags;
            for (int Edge = 0; Edge < 3; ++Edge)
            {
                const std::int32_t From = Rounded[static_cast<std::size_t>(Edge)];
                const std::int32_t To = Rounded[static_cast<std::size_t>((Edge + 1) % 3)];
                // The keys' lexicographic order, compared part by part.
                const std::array<std::int64_t, 3>& FromKey = RoundedKeys[static_cast<std::size_t>(From)];
                const std::array<std::int64_t, 3>& ToKey = RoundedKeys[static_cast<std::size_t>(To)];
                const bool bToBelow = ToKey[0] != FromKey[0]   ? ToKey[0] < FromKey[0]
                                      : ToKey[1] != FromKey[1] ? ToKey[1] < FromKey[1]
                                                               : ToKey[2] < FromKey[2];
                if (bToBelow)
                {
                    Flags |= 1u << Edge;
                }
                const std::size_t Low = static_cast<std::size_t>(std::min(From, To));
                const std::int32_t High = std::max(From, To);
                std::uint32_t Place = FiledStart[Low];
                while (Place < FiledEnd[Low] && Filed[Place].Other != High)
                {
                    ++Place;
                }
                if (Place == FiledEnd[Low])
                {
                    Filed[Place] = {High, NextId++};
                    ++FiledEnd[Low];
                }
                Record.EdgeIds[static_cast<std::size_t>(Edge)] = Filed[Place].Id;
            }
            Record.EdgeFlags = static_cast<std::uint8_t>(Flags);
        }
    };
    // Only the welds and the rounded points read the positions: the second of the two to finish gives them back,
    // so that on one thread the vertices' lists, made after both, reuse their memory.
    std::atomic<int> PositionReaders{2};
    const auto DoneWithPositions = [&]
    {
        if (PositionReaders.fetch_sub(1) == 1)
        {
            Positions = {};
        }
    };
    RunCourseTasks(ThreadCount, 4,
                   [&](std::size_t Task)
                   {
                       switch (Task)
                       {
                       case 0:
                           FindWelds();
                           DoneWithPositions();
                           break;
                       case 1:
                           if (bEdges)
                           {
                               NameRoundedPoints();
                           }
                           DoneWithPositions();
                           break;
                       case 2:
                           ListVertexTriangles();
                           break;
                       default:
                           if (bEdges)
                           {
                               MeasureTriangles();
                           }
                           break;
                       }
                   });
    RunCourseBoth(ThreadCount, BuildNeighbours,
                  [&]
                  {
                      if (bEdges)
                      {
                          NameEdges();
                      }
                  });
    return Index;
}
