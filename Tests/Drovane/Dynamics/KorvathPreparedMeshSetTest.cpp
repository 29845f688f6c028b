#include "Drovane/Dynamics/KorvathPreparedMeshSet.h"

#include "Drovane/Dynamics/KorvathMeshCellRange.h"
#include "MeshContactTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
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
