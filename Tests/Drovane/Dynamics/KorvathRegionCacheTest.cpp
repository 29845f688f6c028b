/*
 * Drives one contact context through sequences of tile ranges and checks which regions are reused,
 * stashed, evicted or dropped. The crease region and the bound region take separate paths, each
 * with its own history, hit counter and byte count, while rejections are counted together. The
 * context must be bound to a course before the first refresh; binding again after the course's
 * triangle index was replaced clears both paths. A true result from RefreshRegionCache means the
 * region was built, a false one that it was reused.
 */
#include "Drovane/Dynamics/KorvathRegionContactContext.h"

#include "RegionTestSupport.h"

#include "Drovane/Course/KorvathCourseSurface.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Tile ranges (cells) on the basic course's road, one tile apart along x.
FKorvathMeshCellRange TileAt(int Step)
{
    const FKorvathCourseVector C = RegionTest::PoseAt(RegionTest::FlatAlong).Center;
    // Dividing before multiplying drops the start to a multiple of 5. With C.X = 1.3 the cell is
    // 32, the start 30, and step 0 spans 30 to 39; step 1 spans 35 to 44, so neighbouring ranges
    // overlap but never compare equal.
    const std::int32_t X = static_cast<std::int32_t>(C.X * 25.0) / 5 * 5 + 5 * Step;
    const std::int32_t Y = static_cast<std::int32_t>(C.Y * 25.0) / 5 * 5;
    return {X, Y, X + 9, Y + 9};
}

struct FRegionCache : testing::Test
{
    const FKorvathCourseSurface& Course = RegionTest::BasicCourse();
    std::unique_ptr<FKorvathRegionContactContext> Context = std::make_unique<FKorvathRegionContactContext>();

    void SetUp() override { RebindRegionContext(*Context, &Course); }
};
} // namespace

TEST_F(FRegionCache, ARecentRangeComesBackFromTheHistoryWithoutAQuery)
{
    for (const bool bCrease : {true, false})
    {
        const char* Name = bCrease ? "crease region" : "region-path region";
        FKorvathRegionContactContext& C = *Context;
        auto Refresh = [&](int Step)
        {
            if (bCrease)
            {
                return RefreshRegionCache(C, &Course, TileAt(Step));
            }
            // This path gives no build flag here, so the fixed false only satisfies the shared
            // checks; the hit counter and the data pointer do the testing for it.
            RefreshBoundRegion(C, &Course, TileAt(Step));
            return false;
        };
        const FKorvathContactRegion& Region = bCrease ? C.Crease.Region : C.BoundRegion;
        Refresh(0);
        const FKorvathContactTriangle* FirstTriangles = Region.Triangles.data();
        ASSERT_FALSE(Region.Triangles.empty()) << Name;
        // Each new range pushes the current one into the history: after these two calls ranges 0
        // and 1 are stashed and 2 is current.
        Refresh(1);
        Refresh(2);
        EXPECT_EQ(bCrease ? C.CreaseHistory.size() : C.RegionHistory.size(), 2u) << Name;

        const std::uint64_t HitsBefore = bCrease ? C.CreaseHistoryHits : C.RegionHistoryHits;
        EXPECT_FALSE(Refresh(0)) << Name;
        EXPECT_EQ((bCrease ? C.CreaseHistoryHits : C.RegionHistoryHits), HitsBefore + 1) << Name;
        EXPECT_EQ(Region.TileRange.MinX, TileAt(0).MinX) << Name;
        // The very triangles built first are back: no course query ran for them.
        EXPECT_EQ(Region.Triangles.data(), FirstTriangles) << Name;
        EXPECT_NE(GetIndexStamp(Region), nullptr) << Name << ": the stamp survives the moves";
        EXPECT_FALSE(Refresh(0)) << Name << ": a matching region is kept as it is";
    }
}

TEST_F(FRegionCache, AFourthRangeEvictsTheLeastRecentlyUsed)
{
    FKorvathRegionContactContext& C = *Context;
    for (int Step = 0; Step < 4; ++Step)
    {
        EXPECT_TRUE(RefreshRegionCache(C, &Course, TileAt(Step))) << Step;
    }
    ASSERT_EQ(C.CreaseHistory.size(), 3u);
    EXPECT_EQ(C.Evictions, 0u);
    // The history runs from newest to oldest: 2, 1, 0 before this call, then 3, 2, 1 once range 3
    // is stashed and 0 falls off the end.
    EXPECT_TRUE(RefreshRegionCache(C, &Course, TileAt(4)));
    EXPECT_EQ(C.Evictions, 1u);
    ASSERT_EQ(C.CreaseHistory.size(), 3u);
    EXPECT_EQ(C.CreaseHistory[0]->Crease.Region.TileRange.MinX, TileAt(3).MinX);
    EXPECT_EQ(C.CreaseHistory[2]->Crease.Region.TileRange.MinX, TileAt(1).MinX);
    // Building range 0 again stashes 4 and evicts 1, which leaves 4, 3, 2, so range 2 can still be
    // served below.
    EXPECT_TRUE(RefreshRegionCache(C, &Course, TileAt(0))) << "range 0 was evicted";
    EXPECT_FALSE(RefreshRegionCache(C, &Course, TileAt(2)));

    std::uint64_t Sum = 0;
    for (const auto& Entry : C.CreaseHistory)
    {
        Sum += Entry->Bytes;
    }
    EXPECT_EQ(Sum, C.CreaseHistoryBytes);
}

TEST_F(FRegionCache, ARegionBeyondTheBudgetIsNeverStashed)
{
    FKorvathRegionContactContext& C = *Context;
    RefreshRegionCache(C, &Course, TileAt(0));
    // Reserving adds capacity but no triangles, so the rejection shows that a region is charged
    // for the memory it holds. The check comes at the next refresh, when the region would be
    // stashed.
    C.Crease.Region.Triangles.reserve(FKorvathRegionContactContext::CreaseHistoryBudget / 280 + 1);
    RefreshRegionCache(C, &Course, TileAt(1));
    EXPECT_TRUE(C.CreaseHistory.empty());
    EXPECT_EQ(C.Rejections, 1u);
    EXPECT_EQ(C.CreaseHistoryBytes, 0u);

    RefreshBoundRegion(C, &Course, TileAt(0));
    C.BoundRegion.Candidates.reserve(FKorvathRegionContactContext::RegionHistoryBudget / 32 + 1);
    RefreshBoundRegion(C, &Course, TileAt(1));
    EXPECT_TRUE(C.RegionHistory.empty());
    EXPECT_EQ(C.Rejections, 2u);
}

TEST_F(FRegionCache, ARebuiltCourseEmptiesBothHistoriesOnTheNextCall)
{
    // A course of its own, because the test replaces the triangle index and the basic course is
    // shared between tests.
    FKorvathCourseSurface Course2;
    BuildCourseSurface(Course2, GetBasicTestLayout());
    FKorvathRegionContactContext& C = *Context;
    RebindRegionContext(C, &Course2);
    for (int Step = 0; Step < 3; ++Step)
    {
        RefreshRegionCache(C, &Course2, TileAt(Step));
        RefreshBoundRegion(C, &Course2, TileAt(Step));
    }
    ASSERT_EQ(C.CreaseHistory.size(), 2u);
    ASSERT_EQ(C.RegionHistory.size(), 2u);
    const std::uint64_t Rebinds = C.Rebinds;

    // The same surface object with a new triangle index counts as rebuilt; the old index stays alive.
    const std::weak_ptr<FKorvathCourseTriangleIndex> OldIndex = Course2.TriangleIndex;
    // The copy has the same contents at a new address, so only the index's identity can reveal the
    // change.
    Course2.TriangleIndex = std::make_shared<FKorvathCourseTriangleIndex>(*Course2.TriangleIndex);
    EXPECT_FALSE(OldIndex.expired()) << "regions built on it keep it";
    RebindRegionContext(C, &Course2);
    EXPECT_EQ(C.Rebinds, Rebinds + 1);
    EXPECT_TRUE(C.CreaseHistory.empty());
    EXPECT_TRUE(C.RegionHistory.empty());
    EXPECT_EQ(C.CreaseHistoryBytes + C.RegionHistoryBytes, 0u);
    EXPECT_FALSE(C.Crease.Region.bValid);
    EXPECT_FALSE(C.BoundRegion.bValid);
    // The weak pointer expires only when the last region holding the old index is gone, current
    // ones included.
    EXPECT_TRUE(OldIndex.expired());
    EXPECT_TRUE(RefreshRegionCache(C, &Course2, TileAt(0)));
}

TEST_F(FRegionCache, BoundRegionIsADirectViewOfTheCourseIndex)
{
    FKorvathContactRegion Region;
    ASSERT_TRUE(BindRegion(Region, &Course, TileAt(0)));
    EXPECT_FALSE(BindRegion(Region, &Course, TileAt(0)));
    const FKorvathMeshIndexStamp* Stamp = GetIndexStamp(Region);
    ASSERT_NE(Stamp, nullptr);
    EXPECT_EQ(Stamp->Count, Region.Triangles.size());
    for (const FKorvathContactTriangle& T : Region.Triangles)
    {
        ASSERT_EQ(T.Owner, Course.TriangleIndex.get());
        const FKorvathCourseTriangle& Top = Course.TopTriangles[T.TriangleIndex];
        EXPECT_EQ(T.V1.X, Top.V1.X);
        EXPECT_EQ(T.Sample.Friction, Top.Friction);
        EXPECT_EQ(T.Sample.Source, nullptr);
    }
    // Dropping the last element leaves data() unchanged, so it is the count alone that no longer
    // fits the stamp.
    Region.Triangles.pop_back();
    EXPECT_EQ(GetIndexStamp(Region), nullptr) << "a stamp describes exactly its array";
}
