#include "Drovane/Dynamics/MeshContact/KorvathPreparedMeshSet.h"

#include "Drovane/Dynamics/MeshContact/KorvathMeshCellRange.h"
#include "Drovane/Dynamics/MeshContactTestSupport.h"

#include <gtest/gtest.h>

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
