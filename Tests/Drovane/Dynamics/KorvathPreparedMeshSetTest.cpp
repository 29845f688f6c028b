#include "Drovane/Dynamics/KorvathPreparedMeshSet.h"

#include "Drovane/Dynamics/KorvathMeshCellRange.h"
#include "MeshContactTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace MeshContactTest;

namespace
{
// Every cell's list of the cache's set holds, in ascending order, exactly the mesh triangles whose box widened by
// 1e-10 m meets the cell.
void ExpectBruteForceLists(const FKorvathMeshContactCache& Cache, double CellSize, const std::string& Name)
{
    std::size_t Index = 0;
    for (std::int64_t I = Cache.CellMinY; I <= Cache.CellMaxY; ++I)
    {
        for (std::int64_t J = Cache.CellMinX; J <= Cache.CellMaxX; ++J, ++Index)
        {
            std::vector<std::size_t> Expected;
            for (std::size_t T = 0; T < Cache.MeshTriangles.size(); ++T)
            {
                const FKorvathTrianglePlane& Box = Cache.MeshTriangles[T].Plane;
                if (!(Box.MaxX < J * CellSize - 1e-10 || Box.MinX > (J + 1) * CellSize + 1e-10 ||
                      Box.MaxY < I * CellSize - 1e-10 || Box.MinY > (I + 1) * CellSize + 1e-10))
                {
                    Expected.push_back(T);
                }
            }
            ASSERT_LT(Index + 1, Cache.CellOffsets.size()) << Name;
            const std::vector<std::size_t> Listed(
                Cache.CellTriangles.begin() + static_cast<std::ptrdiff_t>(Cache.CellOffsets[Index]),
                Cache.CellTriangles.begin() + static_cast<std::ptrdiff_t>(Cache.CellOffsets[Index + 1]));
            EXPECT_EQ(Listed, Expected) << Name << " cell " << J << ", " << I;
        }
    }
}
// A call's result equals a fresh solve of the same triangles.
void ExpectFreshResult(const FKorvathWheelContactResult& Result, const FKorvathCourseVector& Center,
                       const std::vector<FKorvathContactTriangle>& Content, const std::string& Name)
{
    FSolver Fresh;
    const FKorvathWheelContactResult Expected = Fresh.Solve(Center, Content, NoBase());
    ASSERT_GT(Expected.Depth, 0.0) << Name;
    EXPECT_EQ(Result.Depth, Expected.Depth) << Name;
    EXPECT_EQ(Result.ContactPoint.Z, Expected.ContactPoint.Z) << Name;
    EXPECT_EQ(Result.DepthGradient.Z, Expected.DepthGradient.Z) << Name;
    EXPECT_EQ(Result.ContactMoment.X, Expected.ContactMoment.X) << Name;
}
} // namespace

TEST(KorvathPreparedMeshSet, CellListsHoldEveryTriangleWhoseBoxMeetsTheCellAlsoWhenTakenFromTheDisplacedSet)
{
    // Ranges on both sides of the origin, and small triangles strewn over and around them, some with their box
    // edges exactly on cell lines one or two cells outside the range.
    struct FCase
    {
        const char* Name;
        FKorvathMeshCellRange Range;
    };
    const FCase Cases[] = {
        {"positive cells", {2, 1, 9, 6}}, {"across zero", {-4, -3, 3, 2}}, {"negative", {-9, -8, -2, -1}}};
    for (const FCase& Case : Cases)
    {
        const FKorvathMeshCellRange& Range = Case.Range;
        std::vector<FKorvathContactTriangle> Tris;
        const double Low = (Range.MinX - 3) * Cell;
        const double High = (Range.MaxX + 4) * Cell;
        for (double X = Low; X < High; X += 0.013)
        {
            for (double Y = (Range.MinY - 3) * Cell; Y < (Range.MaxY + 4) * Cell; Y += 0.017)
            {
                Tris.push_back(Triangle({X, Y, 0.0}, {X + 0.011, Y, 0.001}, {X, Y + 0.009, 0.0}));
            }
        }
        // Box edges on the range's outer cell lines (touching its edge cells), just beyond them, and one and two
        // cells away.
        for (double Offset : {0.0, 0.5e-10 / Cell, 2e-10 / Cell, 1.0, 2.0})
        {
            const double Before = (Range.MinX - Offset) * Cell;
            const double Beyond = (Range.MaxX + 1 + Offset) * Cell;
            const double Below = (Range.MinY - Offset) * Cell;
            const double Above = (Range.MaxY + 1 + Offset) * Cell;
            const double X = (Range.MinX + 1) * Cell;
            const double Y = (Range.MinY + 1) * Cell;
            Tris.push_back(Triangle({Before - 0.02, Y, 0.0}, {Before, Y, 0.0}, {Before, Y + 0.02, 0.0}));
            Tris.push_back(Triangle({Beyond, Y, 0.0}, {Beyond + 0.02, Y, 0.0}, {Beyond, Y + 0.02, 0.0}));
            Tris.push_back(Triangle({X, Below - 0.02, 0.0}, {X + 0.02, Below, 0.0}, {X, Below, 0.0}));
            Tris.push_back(Triangle({X, Above, 0.0}, {X + 0.02, Above, 0.0}, {X, Above + 0.02, 0.0}));
        }
        // A fresh set, then sets over shifted ranges rebuilt from the same triangles, which take the lists of the
        // cells they share with the set they displace.
        FSolver Solver;
        const FKorvathMeshCellRange Shifts[] = {
            {0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {-2, 0, -2, 0}, {0, -3, 0, -3}};
        for (const FKorvathMeshCellRange& Shift : Shifts)
        {
            const FKorvathMeshCellRange Shifted{Range.MinX + Shift.MinX, Range.MinY + Shift.MinY,
                                                Range.MaxX + Shift.MaxX, Range.MaxY + Shift.MaxY};
            const FKorvathCourseVector Center{(Shifted.MinX + Shifted.MaxX + 1) * Cell / 2.0,
                                              (Shifted.MinY + Shifted.MaxY + 1) * Cell / 2.0, Radius - 0.01};
            Solver.Solve(Center, Tris, NoBase(), {0.0, 1.0, 0.0}, Cell, &Shifted);
            const FKorvathMeshContactCache& Cache = Solver.Cache;
            ASSERT_EQ(Cache.CellMinX, Shifted.MinX) << Case.Name;
            ASSERT_EQ(Cache.CellMinY, Shifted.MinY) << Case.Name;
            ASSERT_EQ(Cache.MeshTriangles.size(), Tris.size()) << Case.Name;
            ExpectBruteForceLists(Cache, Cell,
                                  std::string(Case.Name) + " shift " + std::to_string(Shift.MinX) + ", " +
                                      std::to_string(Shift.MinY));
        }
        EXPECT_EQ(Solver.Counters.Misses, std::size(Shifts)) << Case.Name;
    }
}

TEST(KorvathPreparedMeshSet, CellListsFollowTrianglesMovedInPlaceAndANewCellSize)
{
    // The same count of triangles at new places, then the same triangles on a finer grid: neither may reuse the
    // cell runs of the set it replaces or of the set in the history.
    const auto Strip = [](double Shift)
    {
        std::vector<FKorvathContactTriangle> Tris;
        for (double X = -0.3; X < 0.3; X += 0.021)
        {
            Tris.push_back(Triangle({X + Shift, -0.1, 0.0}, {X + Shift + 0.03, -0.1, 0.0}, {X + Shift, 0.12, 0.001}));
        }
        return Tris;
    };
    struct FStep
    {
        const char* Name;
        double Shift;    // m
        double CellSize; // m
    };
    const FStep Steps[] = {{"first", 0.0, Cell},       {"moved", 0.05, Cell},        {"moved back", 0.0, Cell},
                           {"finer grid", 0.0, 0.025}, {"coarser again", 0.0, Cell}, {"moved on finer", 0.013, 0.025}};
    FSolver Solver;
    const FKorvathMeshCellRange Range{-6, -4, 5, 3};
    for (const FStep& Step : Steps)
    {
        const std::vector<FKorvathContactTriangle> Tris = Strip(Step.Shift);
        const FKorvathMeshCellRange Scaled{static_cast<std::int32_t>(Range.MinX * Cell / Step.CellSize),
                                           static_cast<std::int32_t>(Range.MinY * Cell / Step.CellSize),
                                           static_cast<std::int32_t>(Range.MaxX * Cell / Step.CellSize),
                                           static_cast<std::int32_t>(Range.MaxY * Cell / Step.CellSize)};
        Solver.Solve({0.0, 0.0, Radius - 0.01}, Tris, NoBase(), {0.0, 1.0, 0.0}, Step.CellSize, &Scaled);
        ASSERT_EQ(Solver.Cache.MeshTriangles.size(), Tris.size()) << Step.Name;
        ASSERT_EQ(Solver.Cache.CellMinX, Scaled.MinX) << Step.Name;
        ExpectBruteForceLists(Solver.Cache, Step.CellSize, Step.Name);
    }
}

TEST(KorvathPreparedMeshSet, AStampSparesTheComparisonOnlyForTheTrianglesItWasFoundEqualTo)
{
    // One array rewritten in place between calls (same storage, same count), as a region rebuilt over the same
    // number of triangles is: a road at two heights and one with a triangle poisoned by a NaN.
    const std::vector<FKorvathContactTriangle> Low = FlatGrid(0.0, 0.0, 12, 0.05, 0.0);
    const std::vector<FKorvathContactTriangle> High = FlatGrid(0.0, 0.0, 12, 0.05, 0.004);
    std::vector<FKorvathContactTriangle> Poisoned = Low;
    Poisoned[40].V1.Y = std::numeric_limits<double>::quiet_NaN();
    struct FStep
    {
        const char* Name;
        const std::vector<FKorvathContactTriangle>* Content;
        std::uint64_t Stamp;
        std::uint64_t Misses;   // rebuilds the call adds
        std::uint64_t Restores; // history sets it brings back
        std::uint64_t Matched;  // stamp the current set holds after the call
    };
    const FStep Steps[] = {
        {"first", &Low, 11, 1, 0, 0},
        {"compared once", &Low, 11, 0, 0, 11},
        {"taken at its stamp", &Low, 11, 0, 0, 11},
        {"rewritten under a new stamp", &High, 12, 1, 0, 0},
        {"compared once more", &High, 12, 0, 0, 12},
        {"back: the history set keeps its own stamp", &Low, 11, 0, 1, 11},
        {"forth: so does the one it displaced", &High, 12, 0, 1, 12},
        {"no stamp compares", &Low, 0, 0, 1, 11},
        {"a NaN set", &Poisoned, 13, 1, 0, 0},
        {"is never reused", &Poisoned, 13, 1, 0, 0},
        {"under its stamp either", &Poisoned, 13, 1, 0, 0},
    };
    const FKorvathCourseVector Center{0.01, 0.02, Radius - 0.01};
    std::vector<FKorvathContactTriangle> Storage;
    FKorvathMeshContactCache Cache;
    FKorvathMeshContactCounters Counters;
    for (const FStep& Step : Steps)
    {
        Storage.assign(Step.Content->begin(), Step.Content->end());
        const std::uint64_t Misses = Counters.Misses;
        const std::uint64_t Restores = Counters.Restores;
        FKorvathCourseVector Axis{0.0, 1.0, 0.0};
        FKorvathWheelContactResult Result;
        SolveWheelMeshContact(Result, Center, Axis, Radius, Width, NoBase(), Storage, Cell, &Cache, &Counters, nullptr,
                              nullptr, Step.Stamp);
        EXPECT_EQ(Counters.Misses - Misses, Step.Misses) << Step.Name;
        EXPECT_EQ(Counters.Restores - Restores, Step.Restores) << Step.Name;
        EXPECT_EQ(Cache.MatchedTrianglesStamp, Step.Matched) << Step.Name;
        ExpectFreshResult(Result, Center, *Step.Content, Step.Name);
    }
}

TEST(KorvathPreparedMeshSet, AFootprintMovingOverStampedTrianglesRebuildsWithoutLosingTheStamp)
{
    // New cells over the same triangles rebuild the set from the displaced one, which was found equal under the
    // stamp: the rebuilt set is a byte copy of the same triangles and serves the next call at the stamp.
    const std::vector<FKorvathContactTriangle> Road = FlatGrid(0.0, 0.0, 30, 0.05, 0.0);
    FSolver Solver;
    const auto Solve = [&](double X, std::uint64_t Stamp)
    {
        FKorvathCourseVector Axis{0.0, 1.0, 0.0};
        FKorvathWheelContactResult Result;
        SolveWheelMeshContact(Result, {X, 0.0, Radius - 0.01}, Axis, Radius, Width, NoBase(), Road, Cell, &Solver.Cache,
                              &Solver.Counters, nullptr, nullptr, Stamp);
        return Result;
    };
    Solve(0.0, 21);
    Solve(0.0, 21);
    EXPECT_EQ(Solver.Cache.MatchedTrianglesStamp, 21u);
    Solve(0.3, 21);
    EXPECT_EQ(Solver.Counters.Misses, 2u) << "new cells";
    EXPECT_EQ(Solver.Cache.MatchedTrianglesStamp, 21u);
    Solve(0.6, 22);
    EXPECT_EQ(Solver.Counters.Misses, 3u);
    EXPECT_EQ(Solver.Cache.MatchedTrianglesStamp, 0u) << "another stamp vouches for nothing yet";
}

TEST(KorvathPreparedMeshSet, ARebuildTakesTheDisplacedSetsTrianglesOnlyUnderTheStampTheyWereFoundEqualTo)
{
    // One array rewritten in place while the footprint moves into new cells, so that every step rebuilds from
    // the set it displaces: under the stamp that set was found equal to, under a new stamp for the same content,
    // and under a new stamp for a road 4 mm higher, which must never be answered from the displaced set's copy.
    const std::vector<FKorvathContactTriangle> Low = FlatGrid(0.0, 0.0, 30, 0.05, 0.0);
    const std::vector<FKorvathContactTriangle> High = FlatGrid(0.0, 0.0, 30, 0.05, 0.004);
    struct FStep
    {
        const char* Name;
        double X; // m, wheel centre
        const std::vector<FKorvathContactTriangle>* Content;
        std::uint64_t Stamp;
        std::uint64_t Matched; // stamp the current set holds after the call
    };
    const FStep Steps[] = {
        {"first", 0.0, &Low, 31, 0},
        {"compared once", 0.0, &Low, 31, 31},
        {"new cells under the stamp", 0.08, &Low, 31, 31},
        {"new cells, same content, new stamp", 0.16, &Low, 32, 0},
        {"compared under it", 0.16, &Low, 32, 32},
        {"new cells, new content, new stamp", 0.24, &High, 33, 0},
        {"compared under that", 0.24, &High, 33, 33},
        {"new cells under it", 0.32, &High, 33, 33},
    };
    std::vector<FKorvathContactTriangle> Storage;
    FSolver Solver;
    for (const FStep& Step : Steps)
    {
        Storage.assign(Step.Content->begin(), Step.Content->end());
        const FKorvathCourseVector Center{Step.X, 0.0, Radius - 0.01};
        FKorvathCourseVector Axis{0.0, 1.0, 0.0};
        FKorvathWheelContactResult Result;
        SolveWheelMeshContact(Result, Center, Axis, Radius, Width, NoBase(), Storage, Cell, &Solver.Cache,
                              &Solver.Counters, nullptr, nullptr, Step.Stamp);
        EXPECT_EQ(Solver.Cache.MatchedTrianglesStamp, Step.Matched) << Step.Name;
        ExpectFreshResult(Result, Center, *Step.Content, Step.Name);
    }
    EXPECT_EQ(Solver.Counters.Misses, 5u);
}

namespace
{
// A bent road of Count x Count squares of side 0.05 m centred on the origin, two triangles a square, its corner
// heights varying so that cells are not all one plane.
std::vector<FKorvathContactTriangle> BentRoad(int Count)
{
    const auto Corner = [Count](int I, int J) -> FKorvathCourseVector
    {
        const double Half = Count * 0.05 / 2.0;
        return {I * 0.05 - Half, J * 0.05 - Half, 0.001 * ((3 * I + 7 * J) % 5)};
    };
    std::vector<FKorvathContactTriangle> Tris;
    for (int J = 0; J < Count; ++J)
    {
        for (int I = 0; I < Count; ++I)
        {
            Tris.push_back(Triangle(Corner(I, J), Corner(I + 1, J), Corner(I + 1, J + 1)));
            Tris.push_back(Triangle(Corner(I, J), Corner(I + 1, J + 1), Corner(I, J + 1)));
        }
    }
    return Tris;
}

std::uint64_t Bits(double Value)
{
    return std::bit_cast<std::uint64_t>(Value);
}

// Both records hold the same prepared set bit for bit: columns, per-cell tables and flat patch.
void ExpectSameSet(const FKorvathMeshContactCache& A, const FKorvathMeshContactCache& B, const std::string& Name)
{
    ASSERT_EQ(A.Columns.size(), B.Columns.size()) << Name;
    for (std::size_t C = 0; C < A.Columns.size(); ++C)
    {
        const FKorvathMeshColumn& P = A.Columns[C];
        const FKorvathMeshColumn& Q = B.Columns[C];
        ASSERT_EQ(P.Intervals.size(), Q.Intervals.size()) << Name << " column " << C;
        EXPECT_TRUE(Bits(P.X) == Bits(Q.X) && Bits(P.Y) == Bits(Q.Y) && Bits(P.Weight) == Bits(Q.Weight))
            << Name << " column " << C;
        for (std::size_t K = 0; K < P.Intervals.size(); ++K)
        {
            const FKorvathColumnInterval& U = P.Intervals[K];
            const FKorvathColumnInterval& V = Q.Intervals[K];
            EXPECT_TRUE(Bits(U.Bottom) == Bits(V.Bottom) && Bits(U.Top) == Bits(V.Top) &&
                        U.InputTriangle == V.InputTriangle && U.bRestsOnGround == V.bRestsOnGround)
                << Name << " column " << C << " interval " << K;
        }
    }
    EXPECT_EQ(A.CellColumnStarts, B.CellColumnStarts) << Name;
    EXPECT_EQ(A.CellSampleFlags, B.CellSampleFlags) << Name;
    EXPECT_EQ(A.CellPatchWords, B.CellPatchWords) << Name;
    EXPECT_EQ(A.FlatPatchTriangle, B.FlatPatchTriangle) << Name;
    for (const auto Table : {&FKorvathMeshContactCache::CellTops, &FKorvathMeshContactCache::CellBottoms,
                             &FKorvathMeshContactCache::CellLowTops, &FKorvathMeshContactCache::CellHighBottoms})
    {
        ASSERT_EQ((A.*Table).size(), (B.*Table).size()) << Name;
        for (std::size_t Cell = 0; Cell < (A.*Table).size(); ++Cell)
        {
            EXPECT_EQ(Bits((A.*Table)[Cell]), Bits((B.*Table)[Cell])) << Name << " cell " << Cell;
        }
    }
}
} // namespace

TEST(KorvathPreparedMeshSet, ACellTakesTheDisplacedSetsColumnsOnlyFromTheSameTrianglesAndPatchWord)
{
    // A set over a bent road, then a rebuild over triangles that differ in one respect: the rebuilt set must equal
    // a fresh build of the new triangles bit for bit, whichever cells it took from the displaced set.
    const std::vector<FKorvathContactTriangle> Road = BentRoad(24);
    // The triangle under the wheel's centre and one beside it.
    const std::size_t Under = 2 * (12 * 24 + 12);
    struct FCase
    {
        const char* Name;
        void (*Change)(std::vector<FKorvathContactTriangle>&, std::size_t);
        double Shift;    // m, wheel centre moved along x
        double Base;     // m, base height of the second call (below -9999: none)
        bool bTakesAll;  // every cell with a patch word comes from the displaced set
        bool bTakesNone; // the displaced set gives no cell
    };
    const FCase Cases[] = {
        {"a triangle added beyond the footprint",
         [](std::vector<FKorvathContactTriangle>& T, std::size_t) {
             T.push_back(Triangle({3.0, 3.0, 0.0}, {3.1, 3.0, 0.0}, {3.0, 3.1, 0.0}));
         },
         0.0, -10000.0, true, false},
        {"the footprint moved by a cell", [](std::vector<FKorvathContactTriangle>&, std::size_t) {}, 0.04, -10000.0,
         false, false},
        {"one triangle raised by 1 mm",
         [](std::vector<FKorvathContactTriangle>& T, std::size_t K) { T[K].V2.Z += 0.001; }, 0.0, -10000.0, false,
         false},
        {"one triangle thinner", [](std::vector<FKorvathContactTriangle>& T, std::size_t K) { T[K].Thickness = 0.004; },
         0.0, -10000.0, false, false},
        {"a triangle removed, opening edges beside it",
         [](std::vector<FKorvathContactTriangle>& T, std::size_t K)
         { T.erase(T.begin() + static_cast<std::ptrdiff_t>(K)); },
         0.0, -10000.0, false, false},
        {"two neighbours in swapped order",
         [](std::vector<FKorvathContactTriangle>& T, std::size_t K) { std::swap(T[K], T[K + 1]); }, 0.0, -10000.0,
         false, false},
        {"a new base height", [](std::vector<FKorvathContactTriangle>&, std::size_t) {}, 0.0, -0.002, false, true},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<FKorvathContactTriangle> Changed = Road;
        Case.Change(Changed, Under);
        // The second call's triangles differ from the first's in every case, so that it rebuilds.
        Changed.push_back(Triangle({4.0, 4.0, 0.0}, {4.1, 4.0, 0.0}, {4.0, 4.1, 0.0}));
        const FKorvathCourseVector First{0.013, 0.007, Radius - 0.01};
        const FKorvathCourseVector Second{First.X + Case.Shift, First.Y, First.Z};
        FSolver Moving;
        Moving.Solve(First, Road, NoBase());
        const FKorvathWheelContactResult Result = Moving.Solve(Second, Changed, BaseAt(Case.Base));
        FSolver Fresh;
        const FKorvathWheelContactResult Expected = Fresh.Solve(Second, Changed, BaseAt(Case.Base));
        ASSERT_EQ(Moving.Counters.Misses, 2u) << Case.Name;
        ExpectSameSet(Moving.Cache, Fresh.Cache, Case.Name);
        ASSERT_GT(Expected.Depth, 0.0) << Case.Name;
        EXPECT_EQ(Bits(Result.Depth), Bits(Expected.Depth)) << Case.Name;
        EXPECT_EQ(Bits(Result.ContactMoment.X), Bits(Expected.ContactMoment.X)) << Case.Name;
        const std::size_t Worded =
            static_cast<std::size_t>(std::count_if(Fresh.Cache.CellPatchWords.begin(), Fresh.Cache.CellPatchWords.end(),
                                                   [](std::uint64_t Word) { return Word != 0; }));
        ASSERT_GT(Worded, 100u) << Case.Name;
        if (Case.bTakesAll)
        {
            EXPECT_EQ(Moving.Cache.CellsFromDisplaced, Worded) << Case.Name;
        }
        else if (Case.bTakesNone)
        {
            EXPECT_EQ(Moving.Cache.CellsFromDisplaced, 0u) << Case.Name;
        }
        else
        {
            EXPECT_GT(Moving.Cache.CellsFromDisplaced, Worded / 2) << Case.Name;
            EXPECT_LT(Moving.Cache.CellsFromDisplaced, Worded) << Case.Name;
        }
    }
}
