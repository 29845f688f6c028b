/*
 * Tests how contact regions, the course triangles found over a range of cells, are built, kept and
 * reused. A context holds one current crease region and one current bound region, each with a
 * history that takes the region a new range displaces and gives it back when its range returns.
 * Below that, BindRegion fills a region from the course or from a larger region that holds the
 * range, and RetargetRegion only changes the range when the triangles stay the same. A context has
 * to be bound to its course before the first refresh and again after the course's index changes.
 */
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"

#include "Drovane/Dynamics/ExhibitionCourseSurface.h"
#include "Drovane/Dynamics/RegionTestSupport.h"

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Dynamics/RegionContact/KorvathContactRegion.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Tile ranges (cells) on the basic course's road, one tile apart along x.
FKorvathMeshCellRange TileAt(int Step)
{
    // At 25 cells per metre, a coordinate of 3.3 m is cell 82, and the integer division by 5
    // brings it down to 80. A step adds 5 cells, or 0.2 m, while a range is 10 cells wide, so
    // neighbouring steps overlap by half: 80 to 89, then 85 to 94. Cast and division both truncate
    // toward zero.
    const FKorvathCourseVector C = RegionTest::PoseAt(RegionTest::FlatAlong).Center;
    const std::int32_t X = static_cast<std::int32_t>(C.X * 25.0) / 5 * 5 + 5 * Step;
    const std::int32_t Y = static_cast<std::int32_t>(C.Y * 25.0) / 5 * 5;
    return {X, Y, X + 9, Y + 9};
}

// Each test gets a new context, which is why the tests can expect absolute values from counters
// such as Evictions and Rejections. The course is held by reference, so a test that has to change
// a surface builds its own.
struct FRegionCache : testing::Test
{
    const FKorvathCourseSurface& Course = RegionTest::BasicCourse();
    std::unique_ptr<FKorvathRegionContactContext> Context = std::make_unique<FKorvathRegionContactContext>();

    void SetUp() override { RebindRegionContext(*Context, &Course); }
};
// Got holds the triangles Queried holds, in its order and bit for bit in what the contact reads of them.
void ExpectSameTriangles(const FKorvathContactRegion& Got, const FKorvathContactRegion& Queried,
                         const std::string& Name)
{
    // The loop indexes both arrays by the queried size, so a difference in length has to end the
    // check here.
    ASSERT_EQ(Got.Triangles.size(), Queried.Triangles.size()) << Name;
    for (std::size_t I = 0; I < Queried.Triangles.size(); ++I)
    {
        const FKorvathContactTriangle& A = Got.Triangles[I];
        const FKorvathContactTriangle& B = Queried.Triangles[I];
        EXPECT_EQ(A.TriangleIndex, B.TriangleIndex) << Name << " at " << I;
        // Compares raw bytes of ten consecutive doubles starting at V0, so the check depends on
        // the member order of FKorvathContactTriangle. Unlike ==, it tells -0.0 from 0.0.
        EXPECT_EQ(std::memcmp(&A.V0, &B.V0, 10 * sizeof(double)), 0) << Name << " at " << I;
        EXPECT_EQ(std::memcmp(&A.Sample.Normal, &B.Sample.Normal, sizeof(A.Sample.Normal)), 0) << Name;
        EXPECT_EQ(A.Sample.Friction, B.Sample.Friction) << Name;
        EXPECT_EQ(A.Owner, B.Owner) << Name;
    }
}
} // namespace

TEST_F(FRegionCache, ARecentRangeComesBackFromTheHistoryWithoutAQuery)
{
    for (const bool bCrease : {true, false})
    {
        const char* Name = bCrease ? "crease region" : "region-path region";
        FKorvathRegionContactContext& C = *Context;
        // Both paths run through one lambda. The result of RefreshBoundRegion is not read and
        // false stands in for it, so on that path the hit counter and the array address carry the
        // proof.
        auto Refresh = [&](int Step)
        {
            if (bCrease)
            {
                return RefreshRegionCache(C, &Course, TileAt(Step));
            }
            RefreshBoundRegion(C, &Course, TileAt(Step));
            return false;
        };
        // Refers to the context's own member, so it shows whichever region is current after each
        // refresh.
        const FKorvathContactRegion& Region = bCrease ? C.Crease.Region : C.BoundRegion;
        Refresh(0);
        // Moving a vector hands over its buffer, so finding this address again later shows that
        // the region went into the history and came back without being copied or rebuilt.
        const FKorvathContactTriangle* FirstTriangles = Region.Triangles.data();
        ASSERT_FALSE(Region.Triangles.empty()) << Name;
        Refresh(1);
        Refresh(2);
        // Three ranges were visited: the last is current and the two before it are stashed.
        EXPECT_EQ(bCrease ? C.CreaseHistory.size() : C.RegionHistory.size(), 2u) << Name;

        const std::uint64_t HitsBefore = bCrease ? C.CreaseHistoryHits : C.RegionHistoryHits;
        EXPECT_FALSE(Refresh(0)) << Name;
        EXPECT_EQ((bCrease ? C.CreaseHistoryHits : C.RegionHistoryHits), HitsBefore + 1) << Name;
        EXPECT_EQ(Region.TileRange.MinX, TileAt(0).MinX) << Name;
        // The very triangles built first are back: no course query ran for them.
        EXPECT_EQ(Region.Triangles.data(), FirstTriangles) << Name;
        EXPECT_NE(GetIndexStamp(Region), nullptr) << Name << ": the stamp survives the moves";
        // Range 0 is current by now, so this call has nothing to swap or build.
        EXPECT_FALSE(Refresh(0)) << Name << ": a matching region is kept as it is";
    }
}

TEST_F(FRegionCache, AFourthRangeEvictsTheLeastRecentlyUsed)
{
    FKorvathRegionContactContext& C = *Context;
    for (int Step = 0; Step < 4; ++Step)
    {
        // True means that the region was built; a region that is already current or comes from the
        // history gives false.
        EXPECT_TRUE(RefreshRegionCache(C, &Course, TileAt(Step))) << Step;
    }
    // Range 3 is current and the history holds 2, 1, 0, newest first. Range 4 then pushes 3 to the
    // front and 0 off the end, which leaves 3, 2, 1.
    ASSERT_EQ(C.CreaseHistory.size(), 3u);
    EXPECT_EQ(C.Evictions, 0u);
    EXPECT_TRUE(RefreshRegionCache(C, &Course, TileAt(4)));
    EXPECT_EQ(C.Evictions, 1u);
    ASSERT_EQ(C.CreaseHistory.size(), 3u);
    EXPECT_EQ(C.CreaseHistory[0]->Crease.Region.TileRange.MinX, TileAt(3).MinX);
    EXPECT_EQ(C.CreaseHistory[2]->Crease.Region.TileRange.MinX, TileAt(1).MinX);
    // Building range 0 again stashes 4 and drops 1, leaving 4, 3, 2, so range 2 on the next line
    // can still come from the history.
    EXPECT_TRUE(RefreshRegionCache(C, &Course, TileAt(0))) << "range 0 was evicted";
    EXPECT_FALSE(RefreshRegionCache(C, &Course, TileAt(2)));

    // By now entries have been added, evicted and taken back out. The running total must have
    // followed each of these, or the budget would be judged on a wrong figure.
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
    // Reserving raises the capacity but adds no triangles, so the size of a region is judged by
    // the memory it holds. Dividing by 280 and adding one passes the budget for records of at
    // least 280 bytes: for a budget of 2800, 11 records take 3080.
    C.Crease.Region.Triangles.reserve(FKorvathRegionContactContext::CreaseHistoryBudget / 280 + 1);
    RefreshRegionCache(C, &Course, TileAt(1));
    // The displaced region is dropped rather than stashed, and it counts as a rejection, not as an
    // eviction.
    EXPECT_TRUE(C.CreaseHistory.empty());
    EXPECT_EQ(C.Rejections, 1u);
    EXPECT_EQ(C.CreaseHistoryBytes, 0u);

    RefreshBoundRegion(C, &Course, TileAt(0));
    C.BoundRegion.Candidates.reserve(FKorvathRegionContactContext::RegionHistoryBudget / 32 + 1);
    RefreshBoundRegion(C, &Course, TileAt(1));
    EXPECT_TRUE(C.RegionHistory.empty());
    // The counter is shared by both paths, so this is the crease rejection above plus one.
    EXPECT_EQ(C.Rejections, 2u);
}

// A crease test remembered for a footprint belongs to the triangles it was made on: a new region built in place of a
// rejected one must not answer the same footprint from it.
TEST_F(FRegionCache, ANewCreaseRegionForgetsTheCreaseTestOfTheRegionItReplaces)
{
    FKorvathRegionContactContext& C = *Context;
    RefreshRegionCache(C, &Course, TileAt(0));
    // Plants a remembered answer by hand, as if the crease test had run on range 0 and found a
    // crease.
    C.Crease.LastTestRange = TileAt(0);
    C.Crease.bLastTestValid = true;
    C.Crease.bLastTestAnswer = true;
    // Makes the region too large to stash. A stashed region would leave the record by another
    // route, and the in-place rebuild under test would not happen.
    C.Crease.Region.Triangles.reserve(FKorvathRegionContactContext::CreaseHistoryBudget / 280 + 1);
    ASSERT_TRUE(RefreshRegionCache(C, &Course, TileAt(1)));
    ASSERT_EQ(C.Rejections, 1u) << "the replaced region was rebuilt in place";
    EXPECT_FALSE(C.Crease.bLastTestValid);
    EXPECT_FALSE(C.Crease.bLastTestAnswer);
}

TEST_F(FRegionCache, ARebuiltCourseEmptiesBothHistoriesOnTheNextCall)
{
    // The test replaces this surface's triangle index, which must not happen to the course shared
    // through the fixture.
    FKorvathCourseSurface Course2;
    BuildCourseSurface(Course2, GetBasicTestLayout());
    FKorvathRegionContactContext& C = *Context;
    RebindRegionContext(C, &Course2);
    for (int Step = 0; Step < 3; ++Step)
    {
        RefreshRegionCache(C, &Course2, TileAt(Step));
        RefreshBoundRegion(C, &Course2, TileAt(Step));
    }
    // Three ranges were visited on each path, so two regions were displaced.
    ASSERT_EQ(C.CreaseHistory.size(), 2u);
    // A region-path range over the triangles of the one before moves that region instead of stashing it.
    ASSERT_EQ(C.RegionHistory.size() + C.RegionRetargets, 2u);
    ASSERT_FALSE(C.RegionHistory.empty());
    // Read at this point because binding the context has already been counted; only the increase
    // matters below.
    const std::uint64_t Rebinds = C.Rebinds;

    // The same surface object with a new triangle index counts as rebuilt; the old index stays alive.
    const std::weak_ptr<FKorvathCourseTriangleIndex> OldIndex = Course2.TriangleIndex;
    // The new index is a copy with the same contents at another address, so the change has to be
    // noticed by identity. The assignment also drops the surface's own hold on the old index.
    Course2.TriangleIndex = std::make_shared<FKorvathCourseTriangleIndex>(*Course2.TriangleIndex);
    EXPECT_FALSE(OldIndex.expired()) << "regions built on it keep it";
    RebindRegionContext(C, &Course2);
    EXPECT_EQ(C.Rebinds, Rebinds + 1);
    EXPECT_TRUE(C.CreaseHistory.empty());
    EXPECT_TRUE(C.RegionHistory.empty());
    EXPECT_EQ(C.CreaseHistoryBytes + C.RegionHistoryBytes, 0u);
    EXPECT_FALSE(C.Crease.Region.bValid);
    EXPECT_FALSE(C.BoundRegion.bValid);
    // Holds only if the current regions and the stashed ones have all released the old index.
    EXPECT_TRUE(OldIndex.expired());
    // Range 0 was in the history before the rebind, so building it again shows that nothing from
    // the old index is handed out.
    EXPECT_TRUE(RefreshRegionCache(C, &Course2, TileAt(0)));
}

TEST_F(FRegionCache, BoundRegionIsADirectViewOfTheCourseIndex)
{
    FKorvathContactRegion Region;
    // BindRegion returns true when it fills the region and false when the region already matches
    // the course and range, as in the repeated call.
    ASSERT_TRUE(BindRegion(Region, &Course, TileAt(0)));
    EXPECT_FALSE(BindRegion(Region, &Course, TileAt(0)));
    const FKorvathMeshIndexStamp* Stamp = GetIndexStamp(Region);
    ASSERT_NE(Stamp, nullptr);
    EXPECT_EQ(Stamp->Count, Region.Triangles.size());
    for (const FKorvathContactTriangle& T : Region.Triangles)
    {
        ASSERT_EQ(T.Owner, Course.TriangleIndex.get());
        // TriangleIndex is a direct position in the course's TopTriangles, so a contact triangle
        // can be traced back to its source row without a search.
        const FKorvathCourseTriangle& Top = Course.TopTriangles[T.TriangleIndex];
        EXPECT_EQ(T.V1.X, Top.V1.X);
        EXPECT_EQ(T.Sample.Friction, Top.Friction);
        EXPECT_EQ(T.Sample.Source, nullptr);
    }
    // The stamp describes a fixed number of triangles, so removing one is enough for GetIndexStamp
    // to give null.
    Region.Triangles.pop_back();
    EXPECT_EQ(GetIndexStamp(Region), nullptr) << "a stamp describes exactly its array";
}

TEST(KorvathContactRegion, ARegionTakenFromAHoldingRegionIsTheQueriedRegionBitForBit)
{
    const FKorvathCourseSurface& Course = ExhibitionCourseSurface();
    struct FCase
    {
        const char* Name;
        double Along;                // m round the exhibition loop
        FKorvathMeshCellRange Inset; // cells the smaller range gives up on each side of the holding one
    };
    // Insets are taken off a held range of 15 x 15 cells. {2, 1, 3, 2} leaves X + 2 to X + 11 and
    // Y + 1 to Y + 12, that is 10 x 12 cells. Zero insets on two sides make the ranges share a
    // corner, where an error in the edge comparison would show.
    const FCase Cases[] = {
        {"the same range", 20.0, {0, 0, 0, 0}},          {"a footprint inside", 20.0, {2, 1, 3, 2}},
        {"touching the low corner", 60.0, {0, 0, 4, 3}}, {"touching the high corner", 150.0, {4, 3, 0, 0}},
        {"one cell wide", 300.0, {4, 2, 5, 7}},
    };
    bool bDropped = false;
    for (const FCase& Case : Cases)
    {
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(GetExhibitionLayout(), 0, Case.Along);
        // Rounding down, unlike a bare cast, picks the cell that contains the point for negative
        // coordinates as well.
        const std::int32_t X = static_cast<std::int32_t>(std::floor(Frame.X * 25.0));
        const std::int32_t Y = static_cast<std::int32_t>(std::floor(Frame.Y * 25.0));
        const FKorvathMeshCellRange Held{X, Y, X + 14, Y + 14};
        const FKorvathMeshCellRange Range{X + Case.Inset.MinX, Y + Case.Inset.MinY, X + 14 - Case.Inset.MaxX,
                                          Y + 14 - Case.Inset.MaxY};
        FKorvathContactRegion Holding;
        ASSERT_TRUE(BindRegion(Holding, &Course, Held)) << Case.Name;
        FKorvathContactRegion Queried;
        ASSERT_TRUE(BindRegion(Queried, &Course, Range)) << Case.Name;
        FKorvathContactRegion Taken;
        // The same range as Queried, but with Holding offered as the source; the two results must
        // not differ.
        ASSERT_TRUE(BindRegion(Taken, &Course, Range, &Holding)) << Case.Name;
        ASSERT_GT(Queried.Triangles.size(), 10u) << Case.Name;
        // Records whether some smaller range really left triangles out. If none did, copying the
        // whole holding region would pass every case.
        bDropped = bDropped || Queried.Triangles.size() < Holding.Triangles.size();
        ExpectSameTriangles(Taken, Queried, Case.Name);
        EXPECT_NE(GetIndexStamp(Taken), nullptr) << Case.Name << ": still a direct view of the course's index";
        // A taken region carries the plan bounds the query gives, so that it may hold a smaller range in turn.
        ASSERT_EQ(Taken.CandidateBounds.size(), Taken.Candidates.size()) << Case.Name;
        ASSERT_EQ(Queried.CandidateBounds.size(), Queried.Candidates.size()) << Case.Name;
        // The size checks above have to come first, since this reads the same number of boxes from
        // both arrays.
        EXPECT_EQ(std::memcmp(Taken.CandidateBounds.data(), Queried.CandidateBounds.data(),
                              Queried.CandidateBounds.size() * sizeof(FKorvathPlanBox)),
                  0)
            << Case.Name;

        // The other way round the smaller region does not hold the range: the wider one is queried.
        FKorvathContactRegion Wide;
        // Held reaches beyond Queried except in the first case, where the ranges coincide. The
        // result must be the full set of triangles either way.
        ASSERT_TRUE(BindRegion(Wide, &Course, Held, &Queried)) << Case.Name;
        ASSERT_EQ(Wide.Triangles.size(), Holding.Triangles.size()) << Case.Name;
        for (std::size_t I = 0; I < Wide.Triangles.size(); ++I)
        {
            EXPECT_EQ(Wide.Triangles[I].TriangleIndex, Holding.Triangles[I].TriangleIndex) << Case.Name << " at " << I;
        }
    }
    EXPECT_TRUE(bDropped) << "no smaller box left a triangle out";
}

TEST_F(FRegionCache, AHoldingRegionOfAnotherSurfaceIsNotUsed)
{
    FKorvathCourseSurface Other;
    BuildCourseSurface(Other, GetBasicTestLayout());
    FKorvathContactRegion Foreign;
    // Foreign covers exactly the range asked for next, so the surface is the only ground for
    // refusing it.
    ASSERT_TRUE(BindRegion(Foreign, &Other, TileAt(1)));
    FKorvathContactRegion Taken;
    ASSERT_TRUE(BindRegion(Taken, &Course, TileAt(1), &Foreign));
    // With no triangles the ownership loop below would pass without checking anything.
    ASSERT_FALSE(Taken.Triangles.empty());
    for (const FKorvathContactTriangle& T : Taken.Triangles)
    {
        EXPECT_EQ(T.Owner, Course.TriangleIndex.get());
    }
}

TEST_F(FRegionCache, ARegionTakesANewRangeOnlyWhenItWouldBringBackTheSameTriangles)
{
    const FKorvathMeshCellRange Wide = TileAt(0);
    FKorvathContactRegion Within;
    // Twenty extra cells along x are just enough: at Shift 20 the range To ends at Wide.MaxX + 20,
    // the last column Within holds.
    ASSERT_TRUE(BindRegion(Within, &Course, {Wide.MinX, Wide.MinY, Wide.MaxX + 20, Wide.MaxY}));
    bool bSame = false;
    bool bDifferent = false;
    for (std::int32_t Shift = 1; Shift <= 20; ++Shift)
    {
        const FKorvathMeshCellRange From{Wide.MinX + Shift - 1, Wide.MinY, Wide.MaxX + Shift - 1, Wide.MaxY};
        const FKorvathMeshCellRange To{Wide.MinX + Shift, Wide.MinY, Wide.MaxX + Shift, Wide.MaxY};
        FKorvathContactRegion Region;
        ASSERT_TRUE(BindRegion(Region, &Course, From, &Within)) << Shift;
        // Rebuilt is what a fresh fill over To gives, and so decides whether the move is allowed.
        // Region may take the new range only if the two triangle lists agree in length, order and
        // fields.
        FKorvathContactRegion Rebuilt;
        ASSERT_TRUE(BindRegion(Rebuilt, &Course, To, &Within)) << Shift;
        const bool bEqual = std::equal(Region.Triangles.begin(), Region.Triangles.end(), Rebuilt.Triangles.begin(),
                                       Rebuilt.Triangles.end(), HaveSameFields);
        const FKorvathContactTriangle* Array = Region.Triangles.data();
        // On success only the range changes and on refusal nothing does; the array stays where it
        // is in both cases, as the checks after this show.
        EXPECT_EQ(RetargetRegion(Region, &Course, To, Within), bEqual) << Shift;
        EXPECT_EQ(Region.TileRange.MinX, bEqual ? To.MinX : From.MinX) << Shift;
        EXPECT_EQ(Region.Triangles.data(), Array) << Shift;
        EXPECT_TRUE(RegionMatches(Region, &Course, bEqual ? To : From)) << Shift;
        EXPECT_EQ(GetIndexStamp(Region) != nullptr, GetIndexStamp(Rebuilt) != nullptr) << Shift;
        bSame = bSame || bEqual;
        bDifferent = bDifferent || !bEqual;
    }
    // Both outcomes have to occur among the twenty shifts, or one side of the rule went untested.
    EXPECT_TRUE(bSame) << "no neighbouring ranges found the same triangles";
    EXPECT_TRUE(bDifferent) << "every range found the same triangles";

    // Without a region that holds the range, or without a region to move, nothing is taken.
    FKorvathContactRegion Region;
    ASSERT_TRUE(BindRegion(Region, &Course, Wide, &Within));
    // Starts one column before Within does, so Within cannot tell which triangles that column
    // would add.
    const FKorvathMeshCellRange Outside{Wide.MinX - 1, Wide.MinY, Wide.MaxX - 1, Wide.MaxY};
    EXPECT_FALSE(RetargetRegion(Region, &Course, Outside, Within));
    EXPECT_EQ(Region.TileRange.MinX, Wide.MinX);
    FKorvathContactRegion Empty;
    // A region that was never filled has no triangles to carry over, and the refusal must not mark
    // it valid.
    EXPECT_FALSE(RetargetRegion(Empty, &Course, Wide, Within));
    EXPECT_FALSE(Empty.bValid);
    EXPECT_FALSE(RetargetRegion(Region, nullptr, Wide, Within));
}

TEST_F(FRegionCache, EveryRebuildOfARegionNamesItsTrianglesAnew)
{
    // One record rebuilt over neighbouring ranges keeps its storage and often its count: only a new stamp tells
    // the solver's reuse test that the triangles changed.
    const FKorvathMeshCellRange Wide{TileAt(0).MinX, TileAt(0).MinY, TileAt(0).MaxX + 20, TileAt(0).MaxY};
    FKorvathContactRegion Within;
    ASSERT_TRUE(BindRegion(Within, &Course, Wide));
    FKorvathContactRegion Region;
    // Within covers the ranges used in the steps, so this capacity is enough for each of them and
    // the array never has to move. The address then says nothing about a change of content.
    Region.Triangles.reserve(Within.Triangles.size());
    struct FStep
    {
        const char* Name;
        bool (*Apply)(FKorvathContactRegion& Region, const FKorvathCourseSurface& Course,
                      const FKorvathContactRegion& Within);
        bool bNewStamp; // else the stamp before the step
    };
    // The steps run in order on one region and each returns true when it did what its name says,
    // hence the negated call for the repeated range. The last step binds no course at all: the
    // result is empty, yet it too gets a new nonzero stamp.
    const FStep Steps[] = {
        {"queried",
         [](FKorvathContactRegion& R, const FKorvathCourseSurface& C, const FKorvathContactRegion&)
         { return BindRegion(R, &C, TileAt(0)); },
         true},
        {"the same range again",
         [](FKorvathContactRegion& R, const FKorvathCourseSurface& C, const FKorvathContactRegion&)
         { return !BindRegion(R, &C, TileAt(0)); },
         false},
        {"queried over the next range",
         [](FKorvathContactRegion& R, const FKorvathCourseSurface& C, const FKorvathContactRegion&)
         { return BindRegion(R, &C, TileAt(1)); },
         true},
        {"copied from a holding region",
         [](FKorvathContactRegion& R, const FKorvathCourseSurface& C, const FKorvathContactRegion& W)
         { return BindRegion(R, &C, TileAt(2), &W); },
         true},
        {"emptied and copied again",
         [](FKorvathContactRegion& R, const FKorvathCourseSurface& C, const FKorvathContactRegion& W)
         {
             // The region already covers range 2 from the step before, so without the reset
             // BindRegion would keep it and give no new stamp.
             ResetContactRegion(R);
             return BindRegion(R, &C, TileAt(2), &W);
         },
         true},
        {"an empty region",
         [](FKorvathContactRegion& R, const FKorvathCourseSurface&, const FKorvathContactRegion&)
         { return BindRegion(R, nullptr, TileAt(2)); },
         true},
    };
    std::vector<std::uint64_t> Seen;
    const FKorvathContactTriangle* Storage = nullptr;
    for (const FStep& Step : Steps)
    {
        // Read before the step so that a kept region can be shown to have kept its stamp.
        const std::uint64_t Before = Region.TrianglesStamp;
        ASSERT_TRUE(Step.Apply(Region, Course, Within)) << Step.Name;
        Storage = Storage != nullptr ? Storage : Region.Triangles.data();
        EXPECT_EQ(Region.Triangles.data(), Storage) << Step.Name;
        EXPECT_NE(Region.TrianglesStamp, 0u) << Step.Name;
        if (Step.bNewStamp)
        {
            // Checks against all stamps given earlier, not just the last one: a number that came
            // back could match a set prepared from older triangles.
            EXPECT_EQ(std::find(Seen.begin(), Seen.end(), Region.TrianglesStamp), Seen.end()) << Step.Name;
            Seen.push_back(Region.TrianglesStamp);
        }
        else
        {
            EXPECT_EQ(Region.TrianglesStamp, Before) << Step.Name;
        }
    }
    // Stamps must differ between regions too, because the matching test compares only the numbers
    // and cannot see which region they came from.
    EXPECT_EQ(std::find(Seen.begin(), Seen.end(), Within.TrianglesStamp), Seen.end()) << "another region's stamp";
    ResetContactRegion(Region);
    EXPECT_EQ(Region.TrianglesStamp, 0u) << "an emptied region names nothing";

    // A region taking a new range over the same triangles keeps their stamp; one that cannot changes nothing.
    bool bTaken = false;
    // Tries one-cell moves until one is accepted. Wide.MaxX - 20 is the end of range 0, so Shift 1
    // starts from range 0 itself. After a refusal Region still has the old From, and the next bind
    // therefore fills it anew.
    for (std::int32_t Shift = 1; Shift <= 20 && !bTaken; ++Shift)
    {
        const FKorvathMeshCellRange From{Wide.MinX + Shift - 1, Wide.MinY, Wide.MaxX - 20 + Shift - 1, Wide.MaxY};
        const FKorvathMeshCellRange To{From.MinX + 1, From.MinY, From.MaxX + 1, From.MaxY};
        ASSERT_TRUE(BindRegion(Region, &Course, From, &Within)) << Shift;
        const std::uint64_t Stamp = Region.TrianglesStamp;
        bTaken = RetargetRegion(Region, &Course, To, Within);
        EXPECT_EQ(Region.TrianglesStamp, Stamp) << Shift;
    }
    EXPECT_TRUE(bTaken) << "no neighbouring ranges found the same triangles";
}

TEST_F(FRegionCache, ACreaseRegionThatLeavesATileColumnBehindIsTheQueriedRegionBitForBit)
{
    FKorvathRegionContactContext& C = *Context;
    const FKorvathMeshCellRange Start = TileAt(0);
    // Grown, then shrunk at the far side (a range the stashed region holds), in x and in y, then moved on.
    struct FStep
    {
        const char* Name;
        FKorvathMeshCellRange Shift; // cells added to each bound of Start
    };
    // With Start at X to X + 9, the x bounds run X to X + 14, then X + 5 to X + 14, then X + 5 to
    // X + 9 once the front shrinks, and at last X + 15 to X + 24. No range occurs twice, so none
    // can be answered by simply restoring it from the history.
    const FStep Steps[] = {
        {"grown by a column", {0, 0, 5, 0}},    {"shrunk at the back", {5, 0, 5, 0}},  {"grown by a row", {5, 0, 5, 5}},
        {"shrunk at the bottom", {5, 5, 5, 5}}, {"shrunk at the front", {5, 5, 0, 5}}, {"moved on", {15, 5, 15, 5}},
    };
    ASSERT_TRUE(RefreshRegionCache(C, &Course, Start));
    for (const FStep& Step : Steps)
    {
        const FKorvathMeshCellRange Range{Start.MinX + Step.Shift.MinX, Start.MinY + Step.Shift.MinY,
                                          Start.MaxX + Step.Shift.MaxX, Start.MaxY + Step.Shift.MaxY};
        ASSERT_TRUE(RefreshRegionCache(C, &Course, Range)) << Step.Name;
        const FKorvathContactRegion& Region = C.Crease.Region;
        FKorvathContactRegion Queried;
        // Queried gets no holding region, which makes it the reference for whatever route the
        // context took.
        ASSERT_TRUE(BindRegion(Queried, &Course, Range)) << Step.Name;
        ExpectSameTriangles(Region, Queried, Step.Name);
        ASSERT_EQ(Region.Candidates.size(), Queried.Candidates.size()) << Step.Name;
        for (std::size_t I = 0; I < Queried.Candidates.size(); ++I)
        {
            // Candidate order counts as well, since each bound compared below belongs to the
            // candidate at the same position.
            EXPECT_EQ(Region.Candidates[I].Triangle, Queried.Candidates[I].Triangle) << Step.Name << " at " << I;
        }
        ASSERT_EQ(Region.CandidateBounds.size(), Queried.CandidateBounds.size()) << Step.Name;
        EXPECT_EQ(std::memcmp(Region.CandidateBounds.data(), Queried.CandidateBounds.data(),
                              Queried.CandidateBounds.size() * sizeof(FKorvathPlanBox)),
                  0)
            << Step.Name;
        EXPECT_NE(GetIndexStamp(Region), nullptr) << Step.Name;
    }
}
