/*
 * Sorts the segments of a centreline into square plan cells. Two passes walk the same cell ranges:
 * the first counts entries per cell, the second writes segment numbers into one flat array at
 * offsets summed from those counts. GetCenterlineGrid builds a grid on the first call that reaches
 * a branch of its switch and returns that same object afterwards.
 */
#include "Drovane/Course/KorvathCenterlineGrid.h"

#include "Drovane/Course/KorvathCenterline.h"

#include <algorithm>
#include <cmath>

FKorvathCenterlineGrid BuildCenterlineGrid(const FKorvathCenterline& Points)
{
    FKorvathCenterlineGrid Grid;
    // A single point has no segment. The grid returned here has zero counts and an empty
    // CellStart, without even the closing offset.
    if (Points.size() < 2)
    {
        return Grid;
    }
    // Added on both sides of each axis: a road spanning 100 m in X gives ceil(160 / 2) = 80
    // columns.
    constexpr double Margin = 30.0;
    double MinX = Points[0].X;
    double MaxX = Points[0].X;
    double MinY = Points[0].Y;
    double MaxY = Points[0].Y;
    for (const FKorvathCenterlinePoint& Point : Points)
    {
        MinX = std::min(MinX, Point.X);
        MaxX = std::max(MaxX, Point.X);
        MinY = std::min(MinY, Point.Y);
        MaxY = std::max(MaxY, Point.Y);
    }
    Grid.MinX = MinX - Margin;
    Grid.MinY = MinY - Margin;
    Grid.CountX = static_cast<std::int32_t>(std::ceil((MaxX - MinX + 2.0 * Margin) / Grid.CellSize));
    Grid.CountY = static_cast<std::int32_t>(std::ceil((MaxY - MinY + 2.0 * Margin) / Grid.CellSize));

    const std::size_t Segments = Points.size() - 1;
    Grid.Segments.reserve(Segments);
    Grid.SegmentLengths.reserve(Segments);
    for (std::size_t Segment = 0; Segment < Segments; ++Segment)
    {
        const FKorvathCenterlinePoint& P = Points[Segment];
        const FKorvathCenterlinePoint& Q = Points[Segment + 1];
        const double DX = Q.X - P.X;
        const double DY = Q.Y - P.Y;
        const double LengthSquared = DX * DX + DY * DY;
        // The inverse turns a dot product with (DX, DY) into a fraction along the segment without
        // a division. Repeated points get 0, which avoids dividing by zero and yields fraction 0.
        Grid.Segments.push_back({P.X, P.Y, DX, DY, LengthSquared > 0.0 ? 1.0 / LengthSquared : 0.0});
        Grid.SegmentLengths.push_back(GetSegmentPlanLength(Points, Segment));
    }
    // Inclusive cell range of a segment's bounding box. Both passes must use it unchanged, or the
    // second would write more or fewer entries than were counted.
    const auto CellRange =
        [&](std::size_t Segment, std::int32_t& X0, std::int32_t& X1, std::int32_t& Y0, std::int32_t& Y1)
    {
        const FKorvathCenterlinePoint& P = Points[Segment];
        const FKorvathCenterlinePoint& Q = Points[Segment + 1];
        const auto Cell = [&](double Value, double Origin, std::int32_t Count)
        { return std::clamp(static_cast<std::int32_t>(std::floor((Value - Origin) / Grid.CellSize)), 0, Count - 1); };
        X0 = Cell(std::min(P.X, Q.X), Grid.MinX, Grid.CountX);
        X1 = Cell(std::max(P.X, Q.X), Grid.MinX, Grid.CountX);
        Y0 = Cell(std::min(P.Y, Q.Y), Grid.MinY, Grid.CountY);
        Y1 = Cell(std::max(P.Y, Q.Y), Grid.MinY, Grid.CountY);
    };

    const std::size_t CellCount = static_cast<std::size_t>(Grid.CountX) * Grid.CountY;
    std::vector<std::int32_t> Counts(CellCount + 1, 0);
    for (std::size_t Segment = 0; Segment < Segments; ++Segment)
    {
        std::int32_t X0, X1, Y0, Y1;
        CellRange(Segment, X0, X1, Y0, Y1);
        for (std::int32_t CellY = Y0; CellY <= Y1; ++CellY)
        {
            for (std::int32_t CellX = X0; CellX <= X1; ++CellX)
            {
                ++Counts[static_cast<std::size_t>(CellY) * Grid.CountX + CellX];
            }
        }
    }
    // Running sum of the counts: 2, 0, 3 become offsets 0, 2, 2, 5, so an empty cell has two equal
    // neighbouring offsets.
    Grid.CellStart.assign(CellCount + 1, 0);
    for (std::size_t Cell = 0; Cell < CellCount; ++Cell)
    {
        Grid.CellStart[Cell + 1] = Grid.CellStart[Cell] + Counts[Cell];
    }
    Grid.CellSegments.resize(Grid.CellStart[CellCount]);
    // Write cursors, one per cell, copied so that CellStart keeps the offsets while these advance.
    // Visiting segments in rising order is what leaves each cell's list ascending.
    std::vector<std::int32_t> Fill(Grid.CellStart.begin(), Grid.CellStart.end() - 1);
    for (std::size_t Segment = 0; Segment < Segments; ++Segment)
    {
        std::int32_t X0, X1, Y0, Y1;
        CellRange(Segment, X0, X1, Y0, Y1);
        for (std::int32_t CellY = Y0; CellY <= Y1; ++CellY)
        {
            for (std::int32_t CellX = X0; CellX <= X1; ++CellX)
            {
                Grid.CellSegments[Fill[static_cast<std::size_t>(CellY) * Grid.CountX + CellX]++] =
                    static_cast<std::int32_t>(Segment);
            }
        }
    }
    return Grid;
}

const FKorvathCenterlineGrid& GetCenterlineGrid(const FKorvathCourseLayout& Layout)
{
    // Each branch has its own static, so the grids of different branches never mix and the
    // returned references stay valid until program exit.
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
    {
        static const FKorvathCenterlineGrid Grid = BuildCenterlineGrid(GetExhibitionCenterline());
        return Grid;
    }
    case EKorvathCourseKind::ObstacleCourse:
    {
        static const FKorvathCenterlineGrid Grid = BuildCenterlineGrid(GetCourseCenterline(Layout));
        return Grid;
    }
    default:
    {
        static const FKorvathCenterlineGrid Grid = BuildCenterlineGrid(GetCourseCenterline(Layout));
        return Grid;
    }
    }
}
