#include "Drovane/Dynamics/KorvathPreparedMeshSet.h"

#include "Drovane/Dynamics/KorvathMeshCellRange.h"
#include "MeshContactTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace MeshContactTest;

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
            std::size_t Index = 0;
            for (std::int64_t I = Shifted.MinY; I <= Shifted.MaxY; ++I)
            {
                for (std::int64_t J = Shifted.MinX; J <= Shifted.MaxX; ++J, ++Index)
                {
                    std::vector<std::size_t> Expected;
                    for (std::size_t T = 0; T < Cache.MeshTriangles.size(); ++T)
                    {
                        const FKorvathTrianglePlane& Box = Cache.MeshTriangles[T].Plane;
                        if (!(Box.MaxX < J * Cell - 1e-10 || Box.MinX > (J + 1) * Cell + 1e-10 ||
                              Box.MaxY < I * Cell - 1e-10 || Box.MinY > (I + 1) * Cell + 1e-10))
                        {
                            Expected.push_back(T);
                        }
                    }
                    const std::vector<std::size_t> Listed(
                        Cache.CellTriangles.begin() + static_cast<std::ptrdiff_t>(Cache.CellOffsets[Index]),
                        Cache.CellTriangles.begin() + static_cast<std::ptrdiff_t>(Cache.CellOffsets[Index + 1]));
                    EXPECT_EQ(Listed, Expected)
                        << Case.Name << " shift " << Shift.MinX << ", " << Shift.MinY << " cell " << J << ", " << I;
                }
            }
        }
        EXPECT_EQ(Solver.Counters.Misses, std::size(Shifts)) << Case.Name;
    }
}
