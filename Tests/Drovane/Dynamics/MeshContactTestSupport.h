// Ground built from contact triangles for the mesh contact tests: single triangles, flat grids of small
// triangles and slab boxes, plus the plain calls of the solver and the comparison of sampled sets that the
// tests repeat.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCounters.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathPhysicsSurfaceSample.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace MeshContactTest
{
inline constexpr double Radius = 0.435;
inline constexpr double Width = 0.265;
inline constexpr double Cell = 0.04;

inline FKorvathContactTriangle Triangle(const FKorvathCourseVector& A, const FKorvathCourseVector& B,
                                        const FKorvathCourseVector& C, double Thickness = 1e100,
                                        const void* Source = nullptr)
{
    FKorvathContactTriangle T;
    T.V0 = A;
    T.V1 = B;
    T.V2 = C;
    T.Thickness = Thickness;
    T.Sample.Friction = 0.8;
    T.Sample.RollingResistance = 0.02;
    T.Sample.Source = Source;
    T.SamplePoint = A;
    return T;
}

// The square [X0, X0 + Size] x [Y0, Y0 + Size] at height Z as two triangles sharing its diagonal.
inline void AddSquare(std::vector<FKorvathContactTriangle>& Out, double X0, double Y0, double Size, double Z,
                      double Thickness = 1e100, const void* Source = nullptr)
{
    Out.push_back(Triangle({X0, Y0, Z}, {X0 + Size, Y0, Z}, {X0 + Size, Y0 + Size, Z}, Thickness, Source));
    Out.push_back(Triangle({X0, Y0, Z}, {X0 + Size, Y0 + Size, Z}, {X0, Y0 + Size, Z}, Thickness, Source));
}

// A flat grid of Count x Count squares of side Size at height Z, centred on (Cx, Cy).
inline std::vector<FKorvathContactTriangle> FlatGrid(double Cx, double Cy, int Count, double Size, double Z)
{
    std::vector<FKorvathContactTriangle> Out;
    const double X0 = Cx - Count * Size / 2.0;
    const double Y0 = Cy - Count * Size / 2.0;
    for (int I = 0; I < Count; ++I)
    {
        for (int J = 0; J < Count; ++J)
        {
            AddSquare(Out, X0 + J * Size, Y0 + I * Size, Size, Z);
        }
    }
    return Out;
}

inline FKorvathSurfaceSample BaseAt(double Height, const void* Source = nullptr)
{
    FKorvathSurfaceSample Base = MakePhysicsSurfaceSample();
    Base.Height = Height;
    Base.Source = Source;
    return Base;
}

inline FKorvathSurfaceSample NoBase()
{
    return BaseAt(-10000.0);
}

struct FSolver
{
    FKorvathMeshContactCache Cache;
    FKorvathMeshContactCounters Counters;

    FKorvathWheelContactResult Solve(const FKorvathCourseVector& Center,
                                     const std::vector<FKorvathContactTriangle>& Tris,
                                     const FKorvathSurfaceSample& Base, FKorvathCourseVector Axis = {0.0, 1.0, 0.0},
                                     double CellSize = Cell, const FKorvathMeshCellRange* Range = nullptr)
    {
        FKorvathWheelContactResult Result;
        SolveWheelMeshContact(Result, Center, Axis, Radius, Width, Base, Tris, CellSize, &Cache, &Counters, Range,
                              nullptr);
        return Result;
    }
};

// Every table of the sampled set: columns, their intervals and the per-cell tables.
inline void ExpectSameColumns(const FKorvathMeshContactCache& Got, const FKorvathMeshContactCache& Fresh,
                              const std::string& Name)
{
    ASSERT_EQ(Got.Columns.size(), Fresh.Columns.size()) << Name;
    for (std::size_t C = 0; C < Fresh.Columns.size(); ++C)
    {
        const FKorvathMeshColumn& A = Got.Columns[C];
        const FKorvathMeshColumn& B = Fresh.Columns[C];
        ASSERT_EQ(A.Intervals.size(), B.Intervals.size()) << Name << " column " << C;
        EXPECT_TRUE(A.X == B.X && A.Y == B.Y && A.Weight == B.Weight) << Name << " column " << C;
        for (std::size_t K = 0; K < B.Intervals.size(); ++K)
        {
            const FKorvathColumnInterval& P = A.Intervals[K];
            const FKorvathColumnInterval& Q = B.Intervals[K];
            EXPECT_TRUE(P.Bottom == Q.Bottom && P.Top == Q.Top && P.InputTriangle == Q.InputTriangle &&
                        P.bRestsOnGround == Q.bRestsOnGround)
                << Name << " column " << C << " interval " << K;
        }
    }
    EXPECT_EQ(Got.CellColumnStarts, Fresh.CellColumnStarts) << Name;
    // Whether a cell ruled out the single flat patch is read only from sets sampled without the cell-result
    // cache, whose hits leave it unsaid.
    ASSERT_EQ(Got.CellSampleFlags.size(), Fresh.CellSampleFlags.size()) << Name;
    for (std::size_t Cell = 0; Cell < Fresh.CellSampleFlags.size(); ++Cell)
    {
        EXPECT_EQ(Got.CellSampleFlags[Cell] & ~KorvathCellClearsFlat,
                  Fresh.CellSampleFlags[Cell] & ~KorvathCellClearsFlat)
            << Name << " cell " << Cell;
    }
    EXPECT_EQ(Got.CellTops, Fresh.CellTops) << Name;
    EXPECT_EQ(Got.CellBottoms, Fresh.CellBottoms) << Name;
    EXPECT_EQ(Got.CellLowTops, Fresh.CellLowTops) << Name;
    EXPECT_EQ(Got.CellHighBottoms, Fresh.CellHighBottoms) << Name;
}
} // namespace MeshContactTest
