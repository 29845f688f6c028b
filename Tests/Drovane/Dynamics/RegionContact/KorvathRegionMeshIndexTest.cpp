/*
 * Checks the mesh index of a contact region on small meshes whose answers can be worked out by
 * hand, and against fresh builds on the exhibition course. FRegion supplies a course index, region
 * triangles that point at it and a prepared copy of them; the tests hand these to the pair and
 * edge builders, then read the results and the index's counters. Builds that share one
 * FKorvathRegionMeshIndex depend on their order, because a later one may reuse what an earlier one
 * left. The counters are checked too, since a full rebuild would give the same pairs.
 */
#include "Drovane/Dynamics/RegionContact/KorvathRegionMeshIndex.h"

#include "Drovane/Dynamics/ExhibitionCourseSurface.h"

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshPrimitives.h"
#include "Drovane/Dynamics/RegionContact/KorvathContactRegion.h"
#include "Drovane/Dynamics/RegionContact/KorvathOpenHashIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using FTriangleCorners = std::array<FKorvathCourseVector, 3>;

// A course index built by brute force from exact shared vertices, and the region and prepared-set views of it.
struct FRegion
{
    std::shared_ptr<FKorvathCourseTriangleIndex> Owner = std::make_shared<FKorvathCourseTriangleIndex>();
    std::vector<FKorvathContactTriangle> Triangles;
    // Equal in value to Triangles but stored apart, so a test can change the prepared copy without
    // touching the region's own triangles.
    std::vector<FKorvathContactTriangle> CacheTriangles;
    std::vector<FKorvathMeshTriangle> MeshTriangles;

    explicit FRegion(const std::vector<FTriangleCorners>& Corners)
    {
        const auto Same = [](const FKorvathCourseVector& A, const FKorvathCourseVector& B) { return A == B; };
        std::map<std::array<double, 6>, std::int32_t> EdgeIds;
        Owner->Neighbours.Offsets.push_back(0);
        Owner->Edges.resize(Corners.size());
        for (std::size_t Row = 0; Row < Corners.size(); ++Row)
        {
            // Neighbours are stored as one flat list: the rows next to triangle Row lie between
            // Offsets[Row] and Offsets[Row + 1], which is why Offsets starts with a 0. Two corners
            // must be exactly equal to count, so vertices that are meant to be shared have to come
            // from the same arithmetic.
            for (std::size_t Other = 0; Other < Corners.size(); ++Other)
            {
                int Shared = 0;
                for (const FKorvathCourseVector& P : Corners[Row])
                {
                    for (const FKorvathCourseVector& Q : Corners[Other])
                    {
                        Shared += Same(P, Q) ? 1 : 0;
                    }
                }
                if (Other != Row && Shared >= 2)
                {
                    Owner->Neighbours.Rows.push_back(static_cast<std::int32_t>(Other));
                }
            }
            Owner->Neighbours.Offsets.push_back(static_cast<std::uint32_t>(Owner->Neighbours.Rows.size()));
            for (int Edge = 0; Edge < 3; ++Edge)
            {
                FKorvathCourseVector A = Corners[Row][Edge];
                FKorvathCourseVector B = Corners[Row][(Edge + 1) % 3];
                // Two triangles usually run along a shared edge in opposite directions. Taking the
                // smaller of the two orderings gives both the same key: (0,0,0)-(1,0,0) and
                // (1,0,0)-(0,0,0) both become the first.
                std::array<double, 6> Key{A.X, A.Y, A.Z, B.X, B.Y, B.Z};
                std::array<double, 6> Reverse{B.X, B.Y, B.Z, A.X, A.Y, A.Z};
                const std::array<double, 6>& Canonical = std::min(Key, Reverse);
                // The map's size before insertion is the new id, so ids run from 0 without gaps in
                // the order edges are first met; a known edge keeps its id.
                const auto [Found, bNew] = EdgeIds.try_emplace(Canonical, static_cast<std::int32_t>(EdgeIds.size()));
                Owner->Edges[Row].EdgeIds[Edge] = Found->second;
            }
            Owner->Edges[Row].bNormalValid = 1;
            FKorvathContactTriangle& Triangle = Triangles.emplace_back();
            Triangle.V0 = Corners[Row][0];
            Triangle.V1 = Corners[Row][1];
            Triangle.V2 = Corners[Row][2];
            Triangle.Owner = Owner.get();
            Triangle.TriangleIndex = Row;
        }
        CacheTriangles = Triangles;
        // Iterate by reference: Mesh.Triangle keeps the address of the element in CacheTriangles.
        // That vector must not grow afterwards, and a copied FRegion would still point into the
        // vector of the one it was copied from. Assigning to an element in place is fine.
        for (const FKorvathContactTriangle& Copy : CacheTriangles)
        {
            FKorvathMeshTriangle& Mesh = MeshTriangles.emplace_back();
            Mesh.Triangle = &Copy;
            // EXPECT rather than ASSERT, because the fatal form returns from the function and
            // cannot be used in a constructor.
            EXPECT_TRUE(ComputeTrianglePlaneAndBox(Copy, Mesh.Plane));
            Mesh.P0 = {Copy.V0.X, Copy.V0.Y};
            Mesh.P1 = {Copy.V1.X, Copy.V1.Y};
            Mesh.P2 = {Copy.V2.X, Copy.V2.Y};
        }
    }

    // The stamp records where the triangles are and how many, not their values. Editing Triangles
    // in place leaves it matching; growing the vector may move the storage and make it stale.
    FKorvathMeshIndexStamp Stamp() const { return {Owner, Triangles.data(), Triangles.size()}; }
};

// A 2 x 2 grid of unit squares, each split along its diagonal, folded up along x = 1 by Fold per metre.
std::vector<FTriangleCorners> FoldedGrid(double Fold)
{
    const auto Vertex = [Fold](double X, double Y) {
        return FKorvathCourseVector{X, Y, Fold * std::max(X - 1.0, 0.0)};
    };
    // Row numbers follow from the loop order: 4 * I + 2 * J is the lower half of square (I, J) and
    // the next row its upper half. Rows 0 to 3 therefore lie flat at x <= 1 and rows 4 to 7 rise
    // beyond it; row 5 is the upper half of square (1, 0). The tests below name triangles by these
    // numbers.
    std::vector<FTriangleCorners> Corners;
    for (int I = 0; I < 2; ++I)
    {
        for (int J = 0; J < 2; ++J)
        {
            Corners.push_back({Vertex(I, J), Vertex(I + 1, J), Vertex(I + 1, J + 1)});
            Corners.push_back({Vertex(I, J), Vertex(I + 1, J + 1), Vertex(I, J + 1)});
        }
    }
    return Corners;
}

FKorvathMeshPatch Patch(std::vector<std::size_t> Members)
{
    FKorvathMeshPatch Result;
    Result.Members = std::move(Members);
    Result.Reference = Result.Members.empty() ? 0 : Result.Members.front();
    return Result;
}
} // namespace

TEST(KorvathRegionMeshIndex, OpenIndexSizesAndKeepsItsSlots)
{
    struct FCase
    {
        const char* Name;
        std::uint64_t Keys;
        std::size_t Slots;
        std::size_t EdgeSlots;
    };
    // The sizes fit the smallest power of two that is at least twice the entries, and no less than
    // 8, with three edges counted per key. For 9 keys, 18 gives 32 slots and 54 gives 64 edge
    // slots; for 100 keys, 200 gives 256 and 600 gives 1024.
    const FCase Cases[] = {
        {"no keys", 0, 8, 8}, {"3 keys", 3, 8, 32}, {"9 keys", 9, 32, 64}, {"100 keys", 100, 256, 1024}};
    for (const FCase& Case : Cases)
    {
        FKorvathOpenHashIndex Index;
        ASSERT_TRUE(BuildOpenHashIndex(Index, Case.Keys, 4u << 20)) << Case.Name;
        EXPECT_EQ(Index.Capacity, Case.Slots) << Case.Name;
        EXPECT_EQ(Index.EdgeCapacity, Case.EdgeSlots) << Case.Name;
    }

    FKorvathOpenHashIndex Index;
    ASSERT_TRUE(BuildOpenHashIndex(Index, 100, 4u << 20));
    for (std::uint64_t Key = 0; Key < 100; ++Key)
    {
        ASSERT_TRUE(InsertOrFindKey(Index, Key * 7919, static_cast<std::int64_t>(Key)).bInserted);
    }
    // Inserting a key that is already there returns the stored value and drops the new one: 99
    // does not replace 5. The key 3 below is not a multiple of 7919, so it was not inserted.
    const FKorvathKeyInsert Again = InsertOrFindKey(Index, 7919 * 5, 99);
    EXPECT_FALSE(Again.bInserted);
    EXPECT_EQ(Again.Value, 5);
    EXPECT_EQ(FindKey(Index, 7919 * 42), 42);
    EXPECT_EQ(FindKey(Index, 3), -1);
    ASSERT_TRUE(BuildOpenHashIndex(Index, 3, 4u << 20));
    EXPECT_EQ(Index.Slots.size(), 256u) << "slot storage does not shrink";
    EXPECT_EQ(Index.Capacity, 8u);
    EXPECT_EQ(FindKey(Index, 7919 * 42), -1) << "a build empties the index";
}

TEST(KorvathRegionMeshIndex, StampsWrapByClearingEverySlot)
{
    FKorvathOpenHashIndex Index;
    ASSERT_TRUE(BuildOpenHashIndex(Index, 4, 1u << 20));
    // Slots count as filled when their stamp equals the index's, so a build can empty the table by
    // raising one number. Starting at the largest value forces the wrap: the entry for key 11
    // carries that stamp, and the next build has to zero the slots and restart at 1, since 0 marks
    // a slot as unused.
    Index.SlotStamp = std::numeric_limits<std::uint64_t>::max();
    ASSERT_TRUE(InsertOrFindKey(Index, 11, 1).bInserted);
    ASSERT_TRUE(BuildOpenHashIndex(Index, 4, 1u << 20));
    EXPECT_EQ(Index.SlotStamp, 1u);
    EXPECT_TRUE(std::all_of(Index.Slots.begin(), Index.Slots.end(), [](const auto& Slot) { return Slot.Stamp == 0; }));
    EXPECT_EQ(FindKey(Index, 11), -1);

    const std::int64_t Key[6] = {1, 2, 3, 4, 5, 6};
    FKorvathOpenHashIndex::FEdgeSlot* Slot = FindEdgeSlot(Index, Key);
    ASSERT_NE(Slot, nullptr);
    // The edge slots have a stamp of their own. The slot is given the largest value by hand so
    // that the reset has a nonzero stamp to clear.
    Index.EdgeStamp = std::numeric_limits<std::uint64_t>::max();
    Slot->Stamp = Index.EdgeStamp;
    ResetEdgeSlots(Index);
    EXPECT_EQ(Index.EdgeStamp, 1u);
    EXPECT_TRUE(
        std::all_of(Index.EdgeSlots.begin(), Index.EdgeSlots.end(), [](const auto& Edge) { return Edge.Stamp == 0; }));
}

TEST(KorvathRegionMeshIndex, OpenIndexRefusesBudgetsThatCannotHoldIt)
{
    struct FCase
    {
        const char* Name;
        std::uint64_t Keys;
    };
    const FCase Cases[] = {{"one key", 1}, {"twenty keys", 20}, {"a thousand keys", 1000}};
    for (const FCase& Case : Cases)
    {
        FKorvathOpenHashIndex Probe;
        ASSERT_TRUE(BuildOpenHashIndex(Probe, Case.Keys, 1u << 30));
        // The budget counts 256 for each edge slot and 24 for each key slot. With the sizes for 3
        // keys that is 256 * 32 + 24 * 8 = 8384. The exact amount must pass and one less must
        // fail, before any slot storage is allocated.
        const std::uint64_t Needed = 256 * Probe.EdgeCapacity + 24 * Probe.Capacity;
        FKorvathOpenHashIndex Index;
        EXPECT_TRUE(BuildOpenHashIndex(Index, Case.Keys, Needed)) << Case.Name;
        FKorvathOpenHashIndex Short;
        EXPECT_FALSE(BuildOpenHashIndex(Short, Case.Keys, Needed - 1)) << Case.Name;
        EXPECT_TRUE(Short.Slots.empty()) << Case.Name;
    }
    FKorvathOpenHashIndex Huge;
    // Three times this key count is 2^64 + 2, which wraps to 2 in 64 bits. The build must notice
    // the overflow itself: with the largest possible budget, a wrapped edge count would look tiny
    // and pass.
    EXPECT_FALSE(BuildOpenHashIndex(Huge, 0x5555555555555556, std::numeric_limits<std::uint64_t>::max()));
}

TEST(KorvathRegionMeshIndex, TriangleIndexMapsRowsAndFallsBackWhenTheBudgetIsShort)
{
    FRegion Region(FoldedGrid(0.0));
    // Reversing puts row R at position 7 - R, so a lookup that returned the row instead of the
    // position would show up.
    std::reverse(Region.Triangles.begin(), Region.Triangles.end());
    FKorvathRegionMeshIndex MeshIndex;
    std::uint64_t Fallbacks = 0;
    ASSERT_TRUE(BuildTriangleIndex(Region.Triangles, MeshIndex.Planes, MeshIndex, MeshIndex.BudgetBytes, Fallbacks));
    EXPECT_TRUE(MeshIndex.bOpenRowsActive);
    EXPECT_EQ(Fallbacks, 0u);
    EXPECT_EQ(FindRow(MeshIndex, 0), 7);
    EXPECT_EQ(FindRow(MeshIndex, 7), 0);
    EXPECT_EQ(FindRow(MeshIndex, 8), -1);
    EXPECT_EQ(MeshIndex.Planes.size(), 8u);

    // Even the smallest open index, 8 slots and 8 edge slots, needs 2240, so a budget of 1000
    // selects the standard maps. The build still succeeds and gives the same lookups; Fallbacks is
    // added to, not reset.
    ASSERT_TRUE(BuildTriangleIndex(Region.Triangles, MeshIndex.Planes, MeshIndex, 1000, Fallbacks));
    EXPECT_FALSE(MeshIndex.bOpenRowsActive);
    EXPECT_EQ(Fallbacks, 1u);
    EXPECT_EQ(FindRow(MeshIndex, 2), 5);
    EXPECT_EQ(FindRow(MeshIndex, 9), -1);

    // Any non-null address serves as a scene body. It is passed as an argument because lambdas
    // with captures do not convert to the plain function pointer in FCase.
    const int Body = 0;
    struct FCase
    {
        const char* Name;
        void (*Spoil)(std::vector<FKorvathContactTriangle>& Triangles, const void* Body);
    };
    // Each case spoils one condition of a usable region: at least one triangle, one common owner,
    // no scene body as source, rows inside the owner (0 to 7 here), no row twice, and some plan
    // area. In the repeated case position 7 already holds row 0. In the last, V2 = 2 * V1 - V0
    // puts the three corners on one line.
    const FCase Failures[] = {
        {"no triangles", [](std::vector<FKorvathContactTriangle>& T, const void*) { T.clear(); }},
        {"first without owner", [](std::vector<FKorvathContactTriangle>& T, const void*) { T[0].Owner = nullptr; }},
        {"another owner", [](std::vector<FKorvathContactTriangle>& T, const void*) { T[3].Owner = nullptr; }},
        {"a scene body's triangle",
         [](std::vector<FKorvathContactTriangle>& T, const void* B) { T[2].Sample.Source = B; }},
        {"row outside the owner", [](std::vector<FKorvathContactTriangle>& T, const void*) { T[1].TriangleIndex = 8; }},
        {"repeated row", [](std::vector<FKorvathContactTriangle>& T, const void*) { T[1].TriangleIndex = 0; }},
        {"no plan area",
         [](std::vector<FKorvathContactTriangle>& T, const void*) { T[4].V2 = T[4].V1 + T[4].V1 - T[4].V0; }},
    };
    for (const FCase& Case : Failures)
    {
        std::vector<FKorvathContactTriangle> Triangles = Region.Triangles;
        Case.Spoil(Triangles, &Body);
        EXPECT_FALSE(BuildTriangleIndex(Triangles, MeshIndex.Planes, MeshIndex, MeshIndex.BudgetBytes, Fallbacks))
            << Case.Name;
    }
}

TEST(KorvathRegionMeshIndex, OnlyBentNeighboursFormCreasePairs)
{
    FRegion Flat(FoldedGrid(0.0));
    std::vector<std::pair<std::size_t, std::size_t>> Pairs;
    // False here means that no pair was found, not that the input was bad. The index argument is
    // optional; with null there is nothing to reuse from an earlier build.
    EXPECT_FALSE(BuildTriangleNeighbourPairs(Flat.Triangles, Pairs, nullptr)) << "coplanar neighbours never crease";
    EXPECT_TRUE(Pairs.empty());

    FRegion Folded(FoldedGrid(0.3));
    FKorvathRegionMeshIndex MeshIndex;
    ASSERT_TRUE(BuildTriangleNeighbourPairs(Folded.Triangles, Pairs, &MeshIndex));
    // Across x = 1: the lower half of square (0, 0) with the upper half of square (1, 0), and one row up.
    const std::vector<std::pair<std::size_t, std::size_t>> Expected = {{0, 5}, {2, 7}};
    EXPECT_EQ(Pairs, Expected);
}

TEST(KorvathRegionMeshIndex, EdgeIndexAcceptsCleanPatchesAndUsesEdgeIdsWhenStamped)
{
    FRegion Region(FoldedGrid(0.3));
    const std::vector<FKorvathMeshPatch> Patches = {Patch({0, 1, 2, 3}), Patch({4, 5, 6, 7})};
    FKorvathRegionMeshIndex MeshIndex;
    ASSERT_TRUE(BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Patches, MeshIndex, nullptr,
                                     Region.Triangles));
    EXPECT_FALSE(MeshIndex.bUsedEdgeIds);
    // Edges are counted per patch. Each half has 3 edges along x, 4 along y and 2 diagonals; the
    // two edges on x = 1 are counted in both halves, so the sum is 18 where the whole grid has 16.
    EXPECT_EQ(MeshIndex.Edges, 18u) << "nine distinct edges per half";

    const FKorvathMeshIndexStamp Stamp = Region.Stamp();
    ASSERT_TRUE(BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Patches, MeshIndex, &Stamp,
                                     Region.Triangles));
    EXPECT_TRUE(MeshIndex.bUsedEdgeIds);
    EXPECT_EQ(MeshIndex.StampReuses, 1u);
    // Three edge keys for each of the 8 triangles, counted before shared edges are merged.
    EXPECT_EQ(MeshIndex.StampedEdgeKeys, 24u);

    // On the standard maps (budget too small for the open index) the same set passes, keyed by coordinates.
    FKorvathRegionMeshIndex Small;
    Small.BudgetBytes = 1000;
    ASSERT_TRUE(
        BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Patches, Small, &Stamp, Region.Triangles));
    EXPECT_EQ(Small.Fallbacks, 1u);
    EXPECT_FALSE(Small.bUsedEdgeIds);
    EXPECT_EQ(Small.Edges, 18u);
    // Triangle 4 now belongs to both patches. The standard maps must refuse this just as the open
    // index does.
    const std::vector<FKorvathMeshPatch> Overlapping = {Patch({0, 1, 2, 3, 4}), Patch({4, 5, 6, 7})};
    EXPECT_FALSE(BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Overlapping, Small, nullptr,
                                      Region.Triangles));

    // A copy that differs in one bit is not the stamped source any more.
    Region.CacheTriangles[5].V0.Z = std::nextafter(Region.CacheTriangles[5].V0.Z, 1.0);
    // The corner's height was 0, so the copy now holds the smallest positive double. No tolerance
    // applies when deciding whether the copy is still the source.
    EXPECT_FALSE(EdgeIndexSourceMatches(Region.CacheTriangles, &Stamp, Region.Triangles));
    // Same owner and same storage, but starting one triangle later with 7 of them: the address and
    // count must describe exactly the region's triangles.
    const FKorvathMeshIndexStamp Elsewhere{Region.Owner, Region.Triangles.data() + 1, 7};
    Region.CacheTriangles[5] = Region.Triangles[5];
    EXPECT_TRUE(EdgeIndexSourceMatches(Region.CacheTriangles, &Stamp, Region.Triangles));
    EXPECT_FALSE(EdgeIndexSourceMatches(Region.CacheTriangles, &Elsewhere, Region.Triangles));
}

TEST(KorvathRegionMeshIndex, EdgeIndexRejectsBrokenPatchSets)
{
    std::vector<FTriangleCorners> Corners = FoldedGrid(0.0);
    // A fin on the edge (1, 0) - (1, 1): that edge now has three triangles.
    Corners.push_back({FKorvathCourseVector{1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {1.5, 0.5, 0.3}});
    FRegion Region(Corners);
    struct FCase
    {
        const char* Name;
        std::vector<FKorvathMeshPatch> Patches;
    };
    FKorvathMeshPatch NotManifold = Patch({0, 1, 2, 3, 4, 5, 6, 7, 8});
    NotManifold.bManifold = false;
    // In the first case the fin (8) sits apart from triangle 5, so the edge at x = 1 has two
    // triangles per patch and the repeated triangle 3 is what fails. In the second, triangles 0, 5
    // and 8 meet on one edge of one patch. The third leaves out 8. The empty-patch case is the
    // accepted set below plus one empty patch, so that patch alone decides it.
    const FCase Cases[] = {
        {"a triangle in two patches", {Patch({0, 1, 2, 3, 8}), Patch({3, 4, 5, 6, 7})}},
        {"an edge of three triangles", {Patch({0, 1, 2, 3, 4, 5, 6, 7, 8})}},
        {"a triangle in no patch", {Patch({0, 1, 2, 3}), Patch({4, 5, 6, 7})}},
        {"a patch marked non-manifold", {NotManifold}},
        {"an empty patch", {Patch({0, 1, 2, 3, 4, 5, 6, 7}), Patch({8}), Patch({})}},
        {"no patches", {}},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathRegionMeshIndex MeshIndex;
        EXPECT_FALSE(BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Case.Patches, MeshIndex, nullptr,
                                          Region.Triangles))
            << Case.Name;
    }
    FKorvathRegionMeshIndex MeshIndex;
    // The limit of two triangles on an edge holds within a patch, not across the region: 0 and 5
    // share the edge in the first patch, and the fin has it to itself in the second.
    EXPECT_TRUE(BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles,
                                     std::vector<FKorvathMeshPatch>{Patch({0, 1, 2, 3, 4, 5, 6, 7}), Patch({8})},
                                     MeshIndex, nullptr, Region.Triangles))
        << "the fin in its own patch is fine";
}

namespace
{
// The exact comparison with 1.0 works because FoldedGrid makes corners at whole numbers. On
// triangle 5 this lifts V0 and V2 and leaves V1, at x = 2, where it is.
void LiftCornersAtX1(FKorvathContactTriangle& Triangle, double By)
{
    for (FKorvathCourseVector* Corner : {&Triangle.V0, &Triangle.V1, &Triangle.V2})
    {
        Corner->Z += Corner->X == 1.0 ? By : 0.0;
    }
}
} // namespace

TEST(KorvathRegionMeshIndex, StampedEdgeIndexNeedsTheSameSlabAndSharedCornersStrictlyWithin1e8Metres)
{
    // The upper half of square (1, 0) changed: its edges keep their ids, so the edge index pairs them by id and
    // must check the rest. Triangle 0 shares both its corners at x = 1, triangles 4 and 6 one each.
    using FChange = void (*)(FKorvathContactTriangle&);
    struct FCase
    {
        const char* Name;
        FChange Change;
        bool bClean;
    };
    const FCase Cases[] = {
        {"exact corners", [](FKorvathContactTriangle&) {}, true},
        {"corners at x = 1 0.9e-8 higher", [](FKorvathContactTriangle& T) { LiftCornersAtX1(T, 0.9e-8); }, true},
        {"corners at x = 1 exactly 1e-8 higher", [](FKorvathContactTriangle& T) { LiftCornersAtX1(T, 1e-8); }, false},
        {"corners at x = 1 1.1e-8 higher", [](FKorvathContactTriangle& T) { LiftCornersAtX1(T, 1.1e-8); }, false},
        {"another slab thickness", [](FKorvathContactTriangle& T) { T.Thickness = 0.5; }, false},
        {"a bottom plane of its own", [](FKorvathContactTriangle& T) { T.bHasBottomPlane = true; }, false},
    };
    for (const FCase& Case : Cases)
    {
        FRegion Region(FoldedGrid(0.0));
        // The region's triangle and its prepared copy change alike, so the copy still matches the
        // stamped source and the ids stay in use. The edge ids were assigned before the change.
        // The plane held in MeshTriangles came from the old corners and is computed again below.
        Case.Change(Region.Triangles[5]);
        Case.Change(Region.CacheTriangles[5]);
        ASSERT_TRUE(ComputeTrianglePlaneAndBox(Region.CacheTriangles[5], Region.MeshTriangles[5].Plane)) << Case.Name;
        const FKorvathMeshIndexStamp Stamp = Region.Stamp();
        FKorvathRegionMeshIndex MeshIndex;
        EXPECT_EQ(BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles,
                                       std::vector<FKorvathMeshPatch>{Patch({0, 1, 2, 3, 4, 5, 6, 7})}, MeshIndex,
                                       &Stamp, Region.Triangles),
                  Case.bClean)
            << Case.Name;
        // Checked for the refused cases as well: the refusal has to come while pairing by id, not
        // from a switch to coordinate keys.
        EXPECT_TRUE(MeshIndex.bUsedEdgeIds) << Case.Name;
    }
}

TEST(KorvathRegionMeshIndex, PrimitivesQuantiseHashAndFindRoots)
{
    // A chain 4 -> 3 -> 2 -> 1 -> 0. Finding the root also relinks nodes to their grandparents, so
    // 4 no longer points at 3, and the second search must still end at 0.
    std::vector<std::int32_t> Parents = {0, 0, 1, 2, 3};
    EXPECT_EQ(FindRoot(Parents, 4), 0);
    EXPECT_LT(Parents[4], 3) << "path halving shortened the chain";
    EXPECT_EQ(FindRoot(Parents, 4), 0);

    // Points are cut to a grid of 1e-8 m by rounding down, not toward zero: -2e-9 is -0.2 grid
    // steps and becomes -1.
    const auto Quantised = QuantisePoint({1.000000015, -2e-9, 0.0});
    EXPECT_EQ(Quantised[0], 100000001);
    EXPECT_EQ(Quantised[1], -1);
    EXPECT_EQ(Quantised[2], 0);
    // Values outside the int64 range go to the nearest end, and NaN goes to the minimum. A plain
    // cast of such values would be undefined behaviour.
    const auto Wild = QuantisePoint({std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300});
    EXPECT_EQ(Wild[0], std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Wild[1], std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Wild[2], std::numeric_limits<std::int64_t>::min());

    const std::int64_t A[3] = {1, 2, 3};
    const std::int64_t B[3] = {3, 2, 1};
    // The order of the words must count, or edges with permuted coordinates would collide. The
    // container holding the words must not.
    EXPECT_NE(HashKeyWords(A), HashKeyWords(B));
    EXPECT_EQ(HashKeyWords(A), HashKeyWords(std::vector<std::int64_t>{1, 2, 3}));

    FRegion Region(FoldedGrid(0.0));
    std::vector<std::vector<FKorvathTriangleAdjacency>> Adjacency(8);
    // Giving the pair in both orders leaves a single entry for 2 under triangle 5, with a count of
    // 2. A triangle paired with itself leaves none.
    RecordTriangleAdjacency(Region.MeshTriangles, Adjacency, 5, 2);
    RecordTriangleAdjacency(Region.MeshTriangles, Adjacency, 2, 5);
    RecordTriangleAdjacency(Region.MeshTriangles, Adjacency, 3, 3);
    ASSERT_EQ(Adjacency[5].size(), 1u);
    EXPECT_EQ(Adjacency[5][0].Other, 2u);
    EXPECT_EQ(Adjacency[5][0].Count, 2);
    EXPECT_TRUE(Adjacency[3].empty());
}

TEST(KorvathRegionMeshIndex, NeighboursShareTwoCornersWithin1e8Metres)
{
    FRegion Folded(FoldedGrid(0.3));
    const FKorvathContactTriangle& A = Folded.Triangles[0];
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Offset; // m, added to the corners B shares with A (the plan boxes meet within 1e-9 m)
        bool bNeighbours;
    };
    // Two separate limits are at work. The distance is measured in a straight line: 0.55e-8 on
    // three axes is 0.95e-8 and passes, 0.6e-8 is 1.04e-8 and fails although each axis is below
    // 1e-8. Triangle 5 lies at x >= 1, so moving its corners by +0.9e-8 opens a gap between the
    // plan boxes wider than 1e-9, and the pair fails before the distance matters. The same move
    // toward -x makes the boxes overlap.
    const FCase Cases[] = {
        {"exact corners", {0.0, 0.0, 0.0}, true},
        {"0.9e-8 along x into the other's box", {-0.9e-8, 0.0, 0.0}, true},
        {"0.9e-8 along x out of the other's box", {0.9e-8, 0.0, 0.0}, false},
        {"1.1e-8 along z", {0.0, 0.0, 1.1e-8}, false},
        {"0.55e-8 on every axis", {-0.55e-8, 0.55e-8, 0.55e-8}, true},
        {"0.6e-8 on every axis", {-0.6e-8, -0.6e-8, 0.6e-8}, false},
        {"3e-8 along y", {0.0, 3e-8, 0.0}, false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathContactTriangle B = Folded.Triangles[5];
        for (FKorvathCourseVector* Corner : {&B.V0, &B.V1, &B.V2})
        {
            // Picks out the corners at (1, 0) and (1, 1) by exact equality; the corner at x = 2
            // stays put.
            if (*Corner == A.V0 || *Corner == A.V1 || *Corner == A.V2)
            {
                *Corner = *Corner + Case.Offset;
            }
        }
        // The planes are computed after the move because they carry the plan boxes the neighbour
        // test compares.
        FKorvathTrianglePlane PlaneA;
        FKorvathTrianglePlane PlaneB;
        ASSERT_TRUE(ComputeTrianglePlaneAndBox(A, PlaneA)) << Case.Name;
        ASSERT_TRUE(ComputeTrianglePlaneAndBox(B, PlaneB)) << Case.Name;
        EXPECT_EQ(TrianglesAreNeighbours(A, B, PlaneA, PlaneB), Case.bNeighbours) << Case.Name;
    }
}

TEST(KorvathRegionMeshIndex, PairsOfARegionSteppedOverTheCourseAreThoseOfAFreshBuild)
{
    const FKorvathCourseSurface& Course = ExhibitionCourseSurface();
    // One index lives through the whole test, including the change to the next place on the
    // course, so each build starts from what the previous range left.
    FKorvathRegionMeshIndex MeshIndex;
    MeshIndex.ReuseOwner = Course.TriangleIndex;
    // A footprint's tiles while it rolls: a column or row gained at one side, then lost at the other, and a jump.
    struct FStep
    {
        const char* Name;
        FKorvathMeshCellRange Shift; // cells added to each bound of the first range
    };
    // The shifts are in cells and are measured from the first range, not from the step before.
    // Five cells are one tile, so {0, 0, 5, 0} adds a column at the high x side and {5, 0, 5, 0}
    // then drops the lowest one. The jump of 400 cells is 16 m.
    const FStep Steps[] = {
        {"the first range", {0, 0, 0, 0}},      {"grown by a column", {0, 0, 5, 0}},
        {"shrunk at the back", {5, 0, 5, 0}},   {"grown by a row", {5, 0, 5, 5}},
        {"shrunk at the bottom", {5, 5, 5, 5}}, {"grown both ways", {0, 0, 5, 5}},
        {"the same range again", {0, 0, 5, 5}}, {"jumped away", {400, 400, 400, 400}},
        {"back at the start", {0, 0, 0, 0}},
    };
    std::size_t PairsSeen = 0;
    for (double Along : {60.0, 150.0, 300.0})
    {
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(GetExhibitionLayout(), 0, Along);
        // Rounds down to the first cell of a tile: five tiles per metre, five cells per tile. For
        // x = 1.3 m, floor(6.5) * 5 gives cell 30. With 14 added for the upper bound the first
        // range is 15 cells, or three whole tiles, on each side.
        const std::int32_t X = static_cast<std::int32_t>(std::floor(Frame.X * 5.0)) * 5;
        const std::int32_t Y = static_cast<std::int32_t>(std::floor(Frame.Y * 5.0)) * 5;
        for (const FStep& Step : Steps)
        {
            const FKorvathMeshCellRange Range{X + Step.Shift.MinX, Y + Step.Shift.MinY, X + 14 + Step.Shift.MaxX,
                                              Y + 14 + Step.Shift.MaxY};
            FKorvathContactRegion Region;
            BindRegion(Region, &Course, Range);
            std::vector<std::pair<std::size_t, std::size_t>> Fresh;
            // The reference build gets no index and so cannot reuse anything. Its return value is
            // compared rather than required, since a range without creases returns false.
            const bool bFresh = BuildTriangleNeighbourPairs(Region.Triangles, Fresh, nullptr);
            std::vector<std::pair<std::size_t, std::size_t>> Pairs;
            EXPECT_EQ(BuildTriangleNeighbourPairs(Region.Triangles, Pairs, &MeshIndex), bFresh) << Step.Name << Along;
            EXPECT_EQ(Pairs, Fresh) << Step.Name << " at " << Along;
            PairsSeen += Fresh.size();
        }
    }
    // These totals keep the test from passing on nothing: comparing empty lists, or an index that
    // rebuilds everything at each step, would satisfy the checks in the loop.
    EXPECT_GT(PairsSeen, 0u) << "no crease under any step";
    EXPECT_GT(MeshIndex.KeptPairTriangles, 0u) << "no pair came from an earlier build";
    EXPECT_GT(MeshIndex.UnchangedIndexes, 0u) << "the range seen again was indexed anew";
}

TEST(KorvathRegionMeshIndex, ATriangleWhoseInputsChangeIsTestedAgain)
{
    const FRegion Folded(FoldedGrid(0.3));
    const FRegion Flat(FoldedGrid(0.0));
    struct FCase
    {
        const char* Name;
        void (*Change)(std::vector<FKorvathContactTriangle>& Triangles, const FRegion& Flat);
    };
    // Leaving out triangle 1 moves the later ones down a place, so pairs {0, 5} and {2, 7} must
    // become {0, 4} and {1, 6}; kept pairs cannot be reused by position. Without triangle 0 just
    // the second pair remains, as {1, 6}.
    const FCase Cases[] = {
        {"nothing", [](std::vector<FKorvathContactTriangle>&, const FRegion&) {}},
        {"the fold flattened under the same rows",
         [](std::vector<FKorvathContactTriangle>& T, const FRegion& F)
         {
             for (std::size_t I = 0; I < T.size(); ++I)
             {
                 // Only the corners are taken over. The owner and row numbers stay those of the
                 // folded mesh, so an index that recognised triangles by row alone would hand back
                 // the old creases.
                 T[I].V0 = F.Triangles[I].V0;
                 T[I].V1 = F.Triangles[I].V1;
                 T[I].V2 = F.Triangles[I].V2;
             }
         }},
        {"one corner a bit higher",
         [](std::vector<FKorvathContactTriangle>& T, const FRegion&) { T[5].V2.Z = std::nextafter(T[5].V2.Z, 1.0); }},
        {"another slab thickness",
         [](std::vector<FKorvathContactTriangle>& T, const FRegion&) { T[7].Thickness = 0.5; }},
        {"a bottom plane",
         [](std::vector<FKorvathContactTriangle>& T, const FRegion&) { T[0].bHasBottomPlane = true; }},
        {"the order reversed",
         [](std::vector<FKorvathContactTriangle>& T, const FRegion&) { std::reverse(T.begin(), T.end()); }},
        {"a triangle left out",
         [](std::vector<FKorvathContactTriangle>& T, const FRegion&) { T.erase(T.begin() + 1); }},
        {"a pair's triangle left out",
         [](std::vector<FKorvathContactTriangle>& T, const FRegion&) { T.erase(T.begin()); }},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathRegionMeshIndex MeshIndex;
        MeshIndex.ReuseOwner = Folded.Owner;
        std::vector<std::pair<std::size_t, std::size_t>> Pairs;
        ASSERT_TRUE(BuildTriangleNeighbourPairs(Folded.Triangles, Pairs, &MeshIndex)) << Case.Name;
        std::vector<FKorvathContactTriangle> Triangles = Folded.Triangles;
        Case.Change(Triangles, Flat);
        std::vector<std::pair<std::size_t, std::size_t>> Fresh;
        const bool bFresh = BuildTriangleNeighbourPairs(Triangles, Fresh, nullptr);
        // Pairs still holds the result of the first build here, so the call must replace its
        // contents and not add to them.
        EXPECT_EQ(BuildTriangleNeighbourPairs(Triangles, Pairs, &MeshIndex), bFresh) << Case.Name;
        EXPECT_EQ(Pairs, Fresh) << Case.Name;
        // Back to the first triangles, from what the changed ones left behind.
        const std::vector<std::pair<std::size_t, std::size_t>> Expected = {{0, 5}, {2, 7}};
        EXPECT_TRUE(BuildTriangleNeighbourPairs(Folded.Triangles, Pairs, &MeshIndex)) << Case.Name;
        EXPECT_EQ(Pairs, Expected) << Case.Name;
    }
}

TEST(KorvathRegionMeshIndex, EveryInputWordOfATriangleDecidesWhetherItIsTheSame)
{
    using FWord = double& (*)(FKorvathContactTriangle&);
    struct FCase
    {
        const char* Name;
        FWord Word;
    };
    // The lambdas state their return type because a deduced one would be a plain double, which
    // does not convert to FWord and could not be written through.
    const FCase Cases[] = {
        {"V0.X", [](FKorvathContactTriangle& T) -> double& { return T.V0.X; }},
        {"V0.Y", [](FKorvathContactTriangle& T) -> double& { return T.V0.Y; }},
        {"V0.Z", [](FKorvathContactTriangle& T) -> double& { return T.V0.Z; }},
        {"V1.X", [](FKorvathContactTriangle& T) -> double& { return T.V1.X; }},
        {"V1.Y", [](FKorvathContactTriangle& T) -> double& { return T.V1.Y; }},
        {"V1.Z", [](FKorvathContactTriangle& T) -> double& { return T.V1.Z; }},
        {"V2.X", [](FKorvathContactTriangle& T) -> double& { return T.V2.X; }},
        {"V2.Y", [](FKorvathContactTriangle& T) -> double& { return T.V2.Y; }},
        {"V2.Z", [](FKorvathContactTriangle& T) -> double& { return T.V2.Z; }},
        {"Thickness", [](FKorvathContactTriangle& T) -> double& { return T.Thickness; }},
        {"BottomPlane[0]", [](FKorvathContactTriangle& T) -> double& { return T.BottomPlane[0]; }},
        {"BottomPlane[1]", [](FKorvathContactTriangle& T) -> double& { return T.BottomPlane[1]; }},
        {"BottomPlane[2]", [](FKorvathContactTriangle& T) -> double& { return T.BottomPlane[2]; }},
        {"BottomPlane[3]", [](FKorvathContactTriangle& T) -> double& { return T.BottomPlane[3]; }},
    };
    for (const FCase& Case : Cases)
    {
        FRegion Region(FoldedGrid(0.3));
        FKorvathRegionMeshIndex MeshIndex;
        MeshIndex.ReuseOwner = Region.Owner;
        std::vector<std::pair<std::size_t, std::size_t>> Pairs;
        ASSERT_TRUE(BuildTriangleNeighbourPairs(Region.Triangles, Pairs, &MeshIndex)) << Case.Name;
        std::vector<FKorvathContactTriangle> Changed = Region.Triangles;
        double& Word = Case.Word(Changed[3]);
        // The next double upward is the smallest possible change. It also works on a word that is
        // 0, where scaling would change nothing.
        Word = std::nextafter(Word, std::numeric_limits<double>::infinity());
        // The result is not checked, as one step in a word may or may not affect the pairs. What
        // counts is that 7 of the 8 triangles are kept.
        BuildTriangleNeighbourPairs(Changed, Pairs, &MeshIndex);
        EXPECT_EQ(MeshIndex.KeptTriangles, 7u) << Case.Name << ": only the changed triangle is new";

        // The prepared set's copy differing from the region's in that word is not the stamped source.
        const FKorvathMeshIndexStamp Stamp = Region.Stamp();
        EXPECT_TRUE(EdgeIndexSourceMatches(Region.CacheTriangles, &Stamp, Region.Triangles)) << Case.Name;
        double& Copied = Case.Word(Region.CacheTriangles[3]);
        Copied = std::nextafter(Copied, std::numeric_limits<double>::infinity());
        EXPECT_FALSE(EdgeIndexSourceMatches(Region.CacheTriangles, &Stamp, Region.Triangles)) << Case.Name;
    }
}

TEST(KorvathRegionMeshIndex, TrianglesFoundAgainInAnyOrderKeepTheirPlanes)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::size_t> Order; // positions of the first region's triangles in the next one
    };
    // Each order asks something else of the lookup: gaps at either end, a full reversal, a wrap in
    // the middle, regular gaps, a local swap. The lower halves alone (0, 2, 4, 6) share no edge
    // across x = 1, so that case expects no pairs.
    const FCase Cases[] = {
        {"the first left out", {1, 2, 3, 4, 5, 6, 7}},
        {"the last left out", {0, 1, 2, 3, 4, 5, 6}},
        {"reversed", {7, 6, 5, 4, 3, 2, 1, 0}},
        {"rotated by three", {3, 4, 5, 6, 7, 0, 1, 2}},
        {"every other one", {0, 2, 4, 6}},
        {"two swapped", {0, 1, 3, 2, 4, 5, 6, 7}},
    };
    const FRegion Region(FoldedGrid(0.3));
    for (const FCase& Case : Cases)
    {
        FKorvathRegionMeshIndex MeshIndex;
        MeshIndex.ReuseOwner = Region.Owner;
        std::vector<std::pair<std::size_t, std::size_t>> Pairs;
        ASSERT_TRUE(BuildTriangleNeighbourPairs(Region.Triangles, Pairs, &MeshIndex)) << Case.Name;
        std::vector<FKorvathContactTriangle> Next;
        for (std::size_t Position : Case.Order)
        {
            Next.push_back(Region.Triangles[Position]);
        }
        std::vector<std::pair<std::size_t, std::size_t>> Fresh;
        const bool bFresh = BuildTriangleNeighbourPairs(Next, Fresh, nullptr);
        EXPECT_EQ(BuildTriangleNeighbourPairs(Next, Pairs, &MeshIndex), bFresh) << Case.Name;
        EXPECT_EQ(Pairs, Fresh) << Case.Name;
        EXPECT_EQ(MeshIndex.KeptTriangles, Case.Order.size()) << Case.Name;
        // Planes are stored by position in the current region, so a kept plane has to move with
        // its triangle. Reversed, position 0 must hold the plane that was at 7, and moving planes
        // in place must not overwrite one that is still needed. The comparison is exact, as a kept
        // plane should equal a newly computed one.
        for (std::size_t I = 0; I < Next.size(); ++I)
        {
            FKorvathTrianglePlane Plane;
            ASSERT_TRUE(ComputeTrianglePlaneAndBox(Next[I], Plane)) << Case.Name;
            EXPECT_EQ(MeshIndex.Planes[I].Offset, Plane.Offset) << Case.Name << ", triangle " << I;
            EXPECT_EQ(MeshIndex.Planes[I].MinX, Plane.MinX) << Case.Name << ", triangle " << I;
        }
    }
}

TEST(KorvathRegionMeshIndex, AnEdgeIndexAfterThePairsKeepsTheirRowsOnlyForTheSameTriangles)
{
    FRegion Region(FoldedGrid(0.3));
    const std::vector<FKorvathMeshPatch> Patches = {Patch({0, 1, 2, 3}), Patch({4, 5, 6, 7})};
    FKorvathRegionMeshIndex MeshIndex;
    MeshIndex.ReuseOwner = Region.Owner;
    std::vector<std::pair<std::size_t, std::size_t>> Pairs;
    ASSERT_TRUE(BuildTriangleNeighbourPairs(Region.Triangles, Pairs, &MeshIndex));
    const FKorvathMeshIndexStamp Stamp = Region.Stamp();
    // The prepared copies lie at other addresses but are equal to the triangles the pairs were
    // built from, so the row index is taken over unchanged and the edges are still keyed by id.
    EXPECT_TRUE(BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Patches, MeshIndex, &Stamp,
                                     Region.Triangles));
    EXPECT_EQ(MeshIndex.UnchangedIndexes, 1u);
    EXPECT_EQ(MeshIndex.StampedEdgeKeys, 24u);

    // A copy of another slab is no longer the region's triangle: it fails as on a fresh index.
    Region.CacheTriangles[5].Thickness = 0.5;
    FKorvathRegionMeshIndex FreshIndex;
    // Triangles 4 and 6 share edges with 5 inside the second patch and keep their old thickness,
    // so the slabs on those edges no longer agree. The empty index gives the reference answer.
    const bool bFresh = BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Patches, FreshIndex, nullptr,
                                             Region.Triangles);
    EXPECT_FALSE(bFresh);
    EXPECT_EQ(BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Patches, MeshIndex, nullptr,
                                   Region.Triangles),
              bFresh);
    // The counter keeps its earlier value: this build had to index the rows anew, and pairs that
    // refer to the old rows must no longer be reported as valid.
    EXPECT_EQ(MeshIndex.UnchangedIndexes, 1u);
    EXPECT_FALSE(MeshIndex.bIndexedPairs) << "the pairs were of other triangles";

    // On the standard maps nothing is kept: every build counts its fallback.
    FKorvathRegionMeshIndex Small;
    Small.ReuseOwner = Region.Owner;
    Small.BudgetBytes = 1000;
    // Undoes the change above, so that the fallback is tested on a set that passes.
    Region.CacheTriangles[5].Thickness = Region.Triangles[5].Thickness;
    ASSERT_TRUE(BuildTriangleNeighbourPairs(Region.Triangles, Pairs, &Small));
    EXPECT_TRUE(
        BuildRegionEdgeIndex(Region.CacheTriangles, Region.MeshTriangles, Patches, Small, &Stamp, Region.Triangles));
    // One fallback for the pairs and one for the edge index. The second build sees the same
    // triangles but does not take over the first one's rows.
    EXPECT_EQ(Small.Fallbacks, 2u);
    EXPECT_EQ(Small.UnchangedIndexes, 0u);
}
