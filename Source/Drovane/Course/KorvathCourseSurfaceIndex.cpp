#include "Drovane/Course/KorvathCourseSurfaceIndex.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseBvh.h"
#include "Drovane/Course/KorvathCourseParallel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
// std::nextafter(Value, infinity) without the library call.
float GetNextFloatUp(float Value)
{
    if (!(Value < std::numeric_limits<float>::infinity()))
    {
        return Value;
    }
    if (Value == 0.0f)
    {
        return std::numeric_limits<float>::denorm_min();
    }
    const std::uint32_t Bits = std::bit_cast<std::uint32_t>(Value);
    return std::bit_cast<float>(Value > 0.0f ? Bits + 1 : Bits - 1);
}

// The floor of a scaled coordinate clamped to the cells [0, Count); inside them truncation is the floor, without
// the library call.
std::int32_t GetClampedCellIndex(double Scaled, std::int32_t Count)
{
    const double Last = static_cast<double>(std::max(Count - 1, 0));
    if (Scaled >= 0.0 && Scaled < Last)
    {
        return static_cast<std::int32_t>(Scaled);
    }
    return static_cast<std::int32_t>(std::clamp(std::floor(Scaled), 0.0, Last));
}

bool BoxesOverlap(const FKorvathPlanBox& A, double MinX, double MinY, double MaxX, double MaxY)
{
    return A.MinX <= MaxX && A.MaxX >= MinX && A.MinY <= MaxY && A.MaxY >= MinY;
}

// The plane record of a triangle whose widened bounds are Bounds.
FKorvathTopTrianglePlane MakePlane(const FKorvathCourseTriangle& Triangle, const FKorvathPlanBox& Bounds,
                                   bool bElevated)
{
    FKorvathTopTrianglePlane Plane;
    Plane.Thickness = bElevated ? KorvathDeckThickness : KorvathSolidThickness;
    const FKorvathCourseVector& A = Triangle.V0;
    const FKorvathCourseVector& B = Triangle.V1;
    const FKorvathCourseVector& C = Triangle.V2;
    const double F = (C.Y - A.Y) * (B.X - A.X) - (C.X - A.X) * (B.Y - A.Y);
    if (!(std::abs(F) >= 1e-12))
    {
        // No plan area: no box test accepts it, and its plane is defined flat at 0 so that nothing reads garbage.
        Plane.MinX = 1e100;
        Plane.MaxX = -1e100;
        Plane.MinY = 1e100;
        Plane.MaxY = -1e100;
        return Plane;
    }
    Plane.MinX = Bounds.MinX;
    Plane.MinY = Bounds.MinY;
    Plane.MaxX = Bounds.MaxX;
    Plane.MaxY = Bounds.MaxY;
    Plane.DzDx = ((B.Z - A.Z) * (C.Y - A.Y) - (C.Z - A.Z) * (B.Y - A.Y)) / F;
    Plane.DzDy = ((C.Z - A.Z) * (B.X - A.X) - (B.Z - A.Z) * (C.X - A.X)) / F;
    Plane.Z0 = A.Z - Plane.DzDx * A.X - Plane.DzDy * A.Y;
    return Plane;
}

// What the top triangles of one centreline segment share, per centreline point: looked up once per segment rather
// than once per triangle.
constexpr std::uint8_t ElevatedSegment = 1; // a deck, not solid ground
constexpr std::uint8_t FineSegment = 2;     // in a finely tessellated section

std::vector<std::uint8_t> GetSegmentFlags(const FKorvathCourseLayout& Layout)
{
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    std::vector<std::uint8_t> Flags(Points.size());
    for (std::size_t I = 0; I < Points.size(); ++I)
    {
        Flags[I] = static_cast<std::uint8_t>(
            (IsElevatedCourseSegment(Layout, static_cast<std::int32_t>(I)) ? ElevatedSegment : 0) |
            (IsFineCourseSection(Layout, Points[I].Section) ? FineSegment : 0));
    }
    return Flags;
}

// The flags of a triangle's segment: a number off the centreline takes the section of the nearest point and no deck.
std::uint8_t GetSegmentFlagsOf(const std::vector<std::uint8_t>& Flags, std::int32_t Segment)
{
    if (Segment < 0)
    {
        return Flags[0] & FineSegment;
    }
    return Flags[std::min(static_cast<std::size_t>(Segment), Flags.size() - 1)];
}

// Bands of grid rows, several per thread so that the road's uneven spread over the rows evens out.
std::int32_t CountRowBands(const FKorvathCourseSurface& Surface, std::int32_t ThreadCount)
{
    return ThreadCount <= 1 ? 1 : std::max(1, std::min(Surface.CellCountY, 4 * ThreadCount));
}

std::int32_t FirstRowOfBand(const FKorvathCourseSurface& Surface, std::int32_t Band, std::int32_t Bands)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(Surface.CellCountY) * Band / Bands);
}

// The blocks of the grid in use, row of blocks by row of blocks: a row's walk then skips the empty blocks
// without reading them.
struct FUsedBlocks
{
    std::vector<std::int32_t> RowStart; // per row of blocks plus one: its first entry in Columns
    std::vector<std::int32_t> Columns;  // block columns in use, ascending within each row of blocks
};

// Visits (cell, column) for the cells of one grid row that lie in blocks in use, in column order.
template <typename FVisit>
void ForRowCells(FKorvathCourseSurface& Surface, const FUsedBlocks& Used, std::int32_t Row, FVisit&& Visit)
{
    const std::size_t BlockRow = static_cast<std::size_t>(Row >> 2);
    const std::int32_t* Blocks = Surface.CellBlocks.data() + BlockRow * Surface.CellBlockCountX;
    FKorvathSurfaceCell* Cells = Surface.Cells.data() + 4 * (Row & 3);
    for (std::int32_t K = Used.RowStart[BlockRow]; K < Used.RowStart[BlockRow + 1]; ++K)
    {
        const std::int32_t BlockX = Used.Columns[static_cast<std::size_t>(K)];
        for (std::int32_t X = 4 * BlockX; X < std::min(4 * BlockX + 4, Surface.CellCountX); ++X)
        {
            Visit(Cells[Blocks[BlockX] + (X & 3)], X);
        }
    }
}

// Sorts the triangles into the cells of the grid, counting first: every triangle lands in every cell of its range,
// in triangle order; the lists lie in row-major order of their cells. Each band of rows is counted and filled on
// its own.
void FillCells(FKorvathCourseSurface& Surface, const std::vector<FKorvathCellRange>& Ranges, const FUsedBlocks& Used,
               std::int32_t ThreadCount)
{
    const std::int32_t Bands = CountRowBands(Surface, ThreadCount);
    // Each band's triangles in ascending order, those whose rows meet it, so that a band reads only its own.
    std::vector<std::int32_t> BandOfRow(static_cast<std::size_t>(std::max(Surface.CellCountY, 0)));
    for (std::int32_t Band = 0; Band < Bands; ++Band)
    {
        std::fill(BandOfRow.begin() + FirstRowOfBand(Surface, Band, Bands),
                  BandOfRow.begin() + FirstRowOfBand(Surface, Band + 1, Bands), Band);
    }
    // A single band reads every triangle, in order, without a list of its own.
    const bool bOneBand = Bands == 1;
    std::vector<std::uint32_t> BandListStart(static_cast<std::size_t>(Bands) + 1, 0);
    const auto ForBandsOf = [&](const FKorvathCellRange& Range, auto&& Visit)
    {
        if (Range.Y0 <= Range.Y1)
        {
            for (std::int32_t Band = BandOfRow[static_cast<std::size_t>(Range.Y0)];
                 Band <= BandOfRow[static_cast<std::size_t>(Range.Y1)]; ++Band)
            {
                Visit(static_cast<std::size_t>(Band));
            }
        }
    };
    std::vector<std::int32_t> BandTriangles;
    if (!bOneBand)
    {
        for (const FKorvathCellRange& Range : Ranges)
        {
            ForBandsOf(Range, [&](std::size_t Band) { ++BandListStart[Band + 1]; });
        }
        for (std::size_t Band = 0; Band < static_cast<std::size_t>(Bands); ++Band)
        {
            BandListStart[Band + 1] += BandListStart[Band];
        }
        BandTriangles.resize(BandListStart.back());
        std::vector<std::uint32_t> Fill(BandListStart.begin(), BandListStart.end() - 1);
        for (std::size_t Triangle = 0; Triangle < Ranges.size(); ++Triangle)
        {
            ForBandsOf(Ranges[Triangle],
                       [&](std::size_t Band) { BandTriangles[Fill[Band]++] = static_cast<std::int32_t>(Triangle); });
        }
    }
    const auto ForBand = [&](std::int32_t Band, auto&& Visit)
    {
        const std::int32_t Row0 = FirstRowOfBand(Surface, Band, Bands);
        const std::int32_t Row1 = FirstRowOfBand(Surface, Band + 1, Bands);
        const std::size_t First = bOneBand ? 0 : BandListStart[static_cast<std::size_t>(Band)];
        const std::size_t Listed = bOneBand ? Ranges.size() : BandListStart[static_cast<std::size_t>(Band) + 1] - First;
        for (std::size_t I = 0; I < Listed; ++I)
        {
            const std::size_t Triangle = bOneBand ? I : static_cast<std::size_t>(BandTriangles[First + I]);
            const FKorvathCellRange& Range = Ranges[Triangle];
            for (std::int32_t Y = std::max(Range.Y0, Row0); Y <= std::min(Range.Y1, Row1 - 1); ++Y)
            {
                const std::int32_t* Blocks =
                    Surface.CellBlocks.data() + static_cast<std::size_t>(Y >> 2) * Surface.CellBlockCountX;
                FKorvathSurfaceCell* Cells = Surface.Cells.data() + 4 * (Y & 3);
                for (std::int32_t X = Range.X0; X <= Range.X1; ++X)
                {
                    Visit(Cells[Blocks[X >> 2] + (X & 3)], Triangle);
                }
            }
        }
    };
    std::vector<std::int32_t> BandStart(static_cast<std::size_t>(Bands) + 1, 0);
    RunCourseTasks(ThreadCount, static_cast<std::size_t>(Bands),
                   [&](std::size_t Band)
                   {
                       std::int32_t Total = 0;
                       ForBand(static_cast<std::int32_t>(Band),
                               [&](FKorvathSurfaceCell& Cell, std::size_t)
                               {
                                   ++Cell.Count;
                                   ++Total;
                               });
                       BandStart[Band + 1] = Total;
                   });
    for (std::int32_t Band = 0; Band < Bands; ++Band)
    {
        BandStart[static_cast<std::size_t>(Band) + 1] += BandStart[static_cast<std::size_t>(Band)];
    }
    Surface.CellTriangles.assign(static_cast<std::size_t>(BandStart.back()), 0);
    RunCourseTasks(ThreadCount, static_cast<std::size_t>(Bands),
                   [&](std::size_t Band)
                   {
                       const std::int32_t B = static_cast<std::int32_t>(Band);
                       std::int32_t Running = BandStart[Band];
                       for (std::int32_t Row = FirstRowOfBand(Surface, B, Bands);
                            Row < FirstRowOfBand(Surface, B + 1, Bands); ++Row)
                       {
                           ForRowCells(Surface, Used, Row,
                                       [&](FKorvathSurfaceCell& Cell, std::int32_t)
                                       {
                                           Cell.First = Running;
                                           Running += Cell.Count;
                                           Cell.Count = 0;
                                       });
                       }
                       ForBand(B,
                               [&](FKorvathSurfaceCell& Cell, std::size_t Triangle) {
                                   Surface.CellTriangles[static_cast<std::size_t>(Cell.First + Cell.Count++)] =
                                       static_cast<std::int32_t>(Triangle);
                               });
                   });
}

// The sub-cells of one band of grid rows, numbered from 0 within the band.
struct FBandSubCells
{
    std::vector<FKorvathSurfaceCell> SubCells;
    std::vector<std::int32_t> SubCellTriangles;
};

// The sub-columns (bits 0-3) and sub-rows (bits 4-7) of the cell with corner (X, Y) that a triangle's bounds
// reach: a triangle is listed in a sub-cell exactly when both its column's and its row's bit are set.
std::uint8_t GetSubCellMask(const FKorvathPlanBox& Bounds, double X, double Y)
{
    unsigned Mask = 0;
    for (int K = 0; K < 4; ++K)
    {
        const double XC = X + 0.025 * K;
        const double YR = Y + 0.025 * K;
        Mask |= static_cast<unsigned>((Bounds.MinX <= XC + 0.0250001) & (Bounds.MaxX >= XC - 1e-7)) << K;
        Mask |= static_cast<unsigned>((Bounds.MinY <= YR + 0.0250001) & (Bounds.MaxY >= YR - 1e-7)) << (K + 4);
    }
    return static_cast<std::uint8_t>(Mask);
}

// Gives each listed cell its rise bound, and each crowded cell of a fine section its 16 sub-cells with theirs;
// bands of rows are worked on their own and their sub-cells appended in row order.
void RefineCells(FKorvathCourseSurface& Surface, const std::vector<FKorvathPlanBox>& TriangleBounds,
                 const std::vector<std::uint8_t>& Fine, const FUsedBlocks& Used, std::int32_t ThreadCount)
{
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const std::int32_t Bands = CountRowBands(Surface, ThreadCount);
    std::vector<FBandSubCells> BandCells(static_cast<std::size_t>(Bands));
    const auto ListOf = [&](const FKorvathSurfaceCell& Cell)
    {
        return std::span<const std::int32_t>(Surface.CellTriangles.data() + Cell.First,
                                             static_cast<std::size_t>(Cell.Count));
    };
    const auto IsRefined = [&](const FKorvathSurfaceCell& Cell)
    {
        const std::span<const std::int32_t> List = ListOf(Cell);
        return Cell.Count >= 4 &&
               std::any_of(List.begin(), List.end(), [&](std::int32_t Triangle) { return Fine[Triangle] != 0; });
    };
    RunCourseTasks(
        ThreadCount, static_cast<std::size_t>(Bands),
        [&](std::size_t Band)
        {
            std::vector<FKorvathSurfaceCell>& SubCells = BandCells[Band].SubCells;
            std::vector<std::int32_t>& SubCellTriangles = BandCells[Band].SubCellTriangles;
            const std::int32_t B = static_cast<std::int32_t>(Band);
            const auto ForBandCells = [&](auto&& Visit)
            {
                for (std::int32_t IY = FirstRowOfBand(Surface, B, Bands); IY < FirstRowOfBand(Surface, B + 1, Bands);
                     ++IY)
                {
                    ForRowCells(Surface, Used, IY,
                                [&](FKorvathSurfaceCell& Cell, std::int32_t IX)
                                {
                                    if (Cell.Count > 0)
                                    {
                                        Visit(Cell, Layout.MinX + 0.1 * IX, Layout.MinY + 0.1 * IY);
                                    }
                                });
                }
            };
            // The sub-cells and their lists are counted first so that each is allocated once; the count numbers
            // the refined cells' sub-cells and keeps the masks of their lists' triangles, in list order.
            std::size_t RefinedCount = 0;
            std::size_t ListedCount = 0;
            std::vector<std::uint8_t> Masks;
            ForBandCells(
                [&](FKorvathSurfaceCell& Cell, double X, double Y)
                {
                    if (!IsRefined(Cell))
                    {
                        return;
                    }
                    Cell.FirstSubCell = static_cast<std::int32_t>(16 * RefinedCount++);
                    for (const std::int32_t Triangle : ListOf(Cell))
                    {
                        const unsigned Mask = GetSubCellMask(TriangleBounds[static_cast<std::size_t>(Triangle)], X, Y);
                        Masks.push_back(static_cast<std::uint8_t>(Mask));
                        // Set bits of each half, from a table: the library's count is a call on a plain x86-64.
                        constexpr std::uint8_t Bits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
                        ListedCount += static_cast<std::size_t>(Bits[Mask & 15u]) * Bits[Mask >> 4];
                    }
                });
            SubCells.reserve(16 * RefinedCount);
            SubCellTriangles.reserve(ListedCount);
            const std::uint8_t* CellMasks = Masks.data();
            ForBandCells(
                [&](FKorvathSurfaceCell& Cell, double X, double Y)
                {
                    const std::span<const std::int32_t> List = ListOf(Cell);
                    Cell.MaxRise = ComputeCellMaxRise(Surface, List, X, Y, 0.1);
                    if (Cell.FirstSubCell < 0)
                    {
                        return;
                    }
                    for (int R = 0; R < 4; ++R)
                    {
                        for (int C = 0; C < 4; ++C)
                        {
                            const unsigned Wanted = (1u << C) | (16u << R);
                            FKorvathSurfaceCell Sub;
                            Sub.First = static_cast<std::int32_t>(SubCellTriangles.size());
                            for (std::size_t I = 0; I < List.size(); ++I)
                            {
                                if ((CellMasks[I] & Wanted) == Wanted)
                                {
                                    SubCellTriangles.push_back(List[I]);
                                }
                            }
                            Sub.Count = static_cast<std::int32_t>(SubCellTriangles.size()) - Sub.First;
                            if (Sub.Count > 0)
                            {
                                const std::span<const std::int32_t> SubList(SubCellTriangles.data() + Sub.First,
                                                                            static_cast<std::size_t>(Sub.Count));
                                Sub.MaxRise = ComputeCellMaxRise(Surface, SubList, X + 0.025 * C, Y + 0.025 * R, 0.025);
                            }
                            SubCells.push_back(Sub);
                        }
                    }
                    CellMasks += List.size();
                });
        });
    // Where each band's sub-cells and their lists start in the whole course's.
    std::vector<std::size_t> CellBase(static_cast<std::size_t>(Bands) + 1, 0);
    std::vector<std::size_t> TriangleBase(static_cast<std::size_t>(Bands) + 1, 0);
    for (std::size_t Band = 0; Band < BandCells.size(); ++Band)
    {
        CellBase[Band + 1] = CellBase[Band] + BandCells[Band].SubCells.size();
        TriangleBase[Band + 1] = TriangleBase[Band] + BandCells[Band].SubCellTriangles.size();
    }
    if (Bands == 1)
    {
        // One band's numbering is already the course's, and its lists were allocated to their size.
        Surface.SubCells = std::move(BandCells[0].SubCells);
        Surface.SubCellTriangles = std::move(BandCells[0].SubCellTriangles);
        return;
    }
    Surface.SubCells.resize(CellBase.back());
    Surface.SubCellTriangles.resize(TriangleBase.back());
    RunCourseTasks(ThreadCount, static_cast<std::size_t>(Bands),
                   [&](std::size_t Band)
                   {
                       const std::int32_t B = static_cast<std::int32_t>(Band);
                       for (std::int32_t Row = FirstRowOfBand(Surface, B, Bands);
                            Row < FirstRowOfBand(Surface, B + 1, Bands); ++Row)
                       {
                           ForRowCells(Surface, Used, Row,
                                       [&](FKorvathSurfaceCell& Cell, std::int32_t)
                                       {
                                           if (Cell.FirstSubCell >= 0)
                                           {
                                               Cell.FirstSubCell += static_cast<std::int32_t>(CellBase[Band]);
                                           }
                                       });
                       }
                       const FBandSubCells& Local = BandCells[Band];
                       for (std::size_t I = 0; I < Local.SubCells.size(); ++I)
                       {
                           FKorvathSurfaceCell Sub = Local.SubCells[I];
                           Sub.First += static_cast<std::int32_t>(TriangleBase[Band]);
                           Surface.SubCells[CellBase[Band] + I] = Sub;
                       }
                       std::copy(Local.SubCellTriangles.begin(), Local.SubCellTriangles.end(),
                                 Surface.SubCellTriangles.begin() + static_cast<std::ptrdiff_t>(TriangleBase[Band]));
                   });
}
// Lays out the 4 x 4 blocks of the grid that the triangles' cell ranges meet, numbered in row-major order; the
// others share the empty first block. Most of a course's grid lies off the road, so the cells are filled in this
// layout directly rather than in a whole grid. InUse receives the blocks in use.
void MakeCellBlocks(FKorvathCourseSurface& Surface, const std::vector<FKorvathCellRange>& Ranges, FUsedBlocks& InUse)
{
    Surface.Cells.clear();
    Surface.CellBlocks.clear();
    Surface.CellBlockCountX = (Surface.CellCountX + 3) / 4;
    const std::int32_t BlockCountY = (Surface.CellCountY + 3) / 4;
    if (Surface.CellCountX <= 0 || Surface.CellCountY <= 0)
    {
        return;
    }
    Surface.CellBlocks.assign(static_cast<std::size_t>(Surface.CellBlockCountX) * BlockCountY, 0);
    // Blocks in use are marked -1 first, so that the cell list is allocated once.
    std::size_t Used = 0;
    for (const FKorvathCellRange& Range : Ranges)
    {
        for (std::int32_t BlockY = Range.Y0 >> 2; BlockY <= Range.Y1 >> 2; ++BlockY)
        {
            std::int32_t* Blocks =
                Surface.CellBlocks.data() + static_cast<std::size_t>(BlockY) * Surface.CellBlockCountX;
            for (std::int32_t BlockX = Range.X0 >> 2; BlockX <= Range.X1 >> 2; ++BlockX)
            {
                if (Blocks[BlockX] == 0)
                {
                    Blocks[BlockX] = -1;
                    ++Used;
                }
            }
        }
    }
    Surface.Cells.resize(16 * (Used + 1));
    InUse.RowStart.assign(static_cast<std::size_t>(BlockCountY) + 1, 0);
    InUse.Columns.reserve(Used);
    std::int32_t Next = 16;
    for (std::int32_t BlockY = 0; BlockY < BlockCountY; ++BlockY)
    {
        std::int32_t* Blocks = Surface.CellBlocks.data() + static_cast<std::size_t>(BlockY) * Surface.CellBlockCountX;
        for (std::int32_t BlockX = 0; BlockX < Surface.CellBlockCountX; ++BlockX)
        {
            if (Blocks[BlockX] != 0)
            {
                Blocks[BlockX] = Next;
                Next += 16;
                InUse.Columns.push_back(BlockX);
            }
        }
        InUse.RowStart[static_cast<std::size_t>(BlockY) + 1] = static_cast<std::int32_t>(InUse.Columns.size());
    }
}

FKorvathCellRange CellRangeOf(const FKorvathCourseSurface& Surface, const FKorvathPlanBox& Bounds)
{
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const auto Cell = [](double Value, double Origin, std::int32_t Count)
    { return GetClampedCellIndex((Value - Origin) * 10.0, Count); };
    return {Cell(Bounds.MinX, Layout.MinX, Surface.CellCountX), Cell(Bounds.MaxX, Layout.MinX, Surface.CellCountX),
            Cell(Bounds.MinY, Layout.MinY, Surface.CellCountY), Cell(Bounds.MaxY, Layout.MinY, Surface.CellCountY)};
}

} // namespace

bool IsFineCourseSection(const FKorvathCourseLayout& Layout, std::int32_t Section)
{
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return Section == 10 || Section == 11 || Section == 16;
    case EKorvathCourseKind::ObstacleCourse:
        return Section == 1 || Section == 4 || Section == 5;
    default:
        return false;
    }
}

FKorvathPlanBox GetWidenedTriangleBounds(const FKorvathCourseTriangle& Triangle)
{
    const FKorvathCourseVector& A = Triangle.V0;
    const FKorvathCourseVector& B = Triangle.V1;
    const FKorvathCourseVector& C = Triangle.V2;
    const double PadX = (std::abs(B.X - A.X) + std::abs(C.X - A.X)) * 2e-8 + 1e-9;
    const double PadY = (std::abs(B.Y - A.Y) + std::abs(C.Y - A.Y)) * 2e-8 + 1e-9;
    return {std::min({A.X, B.X, C.X}) - PadX, std::min({A.Y, B.Y, C.Y}) - PadY, std::max({A.X, B.X, C.X}) + PadX,
            std::max({A.Y, B.Y, C.Y}) + PadY};
}

FKorvathCellRange GetTriangleCellRange(const FKorvathCourseSurface& Surface, std::int32_t Triangle)
{
    return CellRangeOf(Surface, GetWidenedTriangleBounds(Surface.TopTriangles[static_cast<std::size_t>(Triangle)]));
}

FKorvathTopTrianglePlane GetCellReferencePlane(const FKorvathCourseSurface& Surface,
                                               std::span<const std::int32_t> Triangles)
{
    for (const std::int32_t Triangle : Triangles)
    {
        const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(Triangle)];
        if (HasPlane(Plane))
        {
            return Plane;
        }
    }
    return {};
}

float ComputeCellMaxRise(const FKorvathCourseSurface& Surface, std::span<const std::int32_t> Triangles, double X0,
                         double Y0, double Size)
{
    const double BoxX0 = X0 - 1e-7;
    const double BoxX1 = X0 + Size + 1e-7;
    const double BoxY0 = Y0 - 1e-7;
    const double BoxY1 = Y0 + Size + 1e-7;
    const double LargestX = std::max(std::abs(BoxX0), std::abs(BoxX1));
    const double LargestY = std::max(std::abs(BoxY0), std::abs(BoxY1));
    // The reference is the first listed plane (GetCellReferencePlane); the triangles before it have none.
    const FKorvathTopTrianglePlane* Planes = Surface.TrianglePlanes.data();
    std::size_t First = 0;
    while (First < Triangles.size() && !HasPlane(Planes[static_cast<std::size_t>(Triangles[First])]))
    {
        ++First;
    }
    const FKorvathTopTrianglePlane Flat;
    const FKorvathTopTrianglePlane& Reference =
        First < Triangles.size() ? Planes[static_cast<std::size_t>(Triangles[First])] : Flat;
    const double ReferenceDzDx = Reference.DzDx;
    const double ReferenceDzDy = Reference.DzDy;
    const double ReferenceZ0 = Reference.Z0;
    const double ReferenceMin = ReferenceZ0 + ReferenceDzDx * (ReferenceDzDx > 0.0 ? BoxX0 : BoxX1) +
                                ReferenceDzDy * (ReferenceDzDy > 0.0 ? BoxY0 : BoxY1);
    double Rise = std::max(0.0, -ReferenceMin);
    for (std::size_t I = First; I < Triangles.size(); ++I)
    {
        const FKorvathTopTrianglePlane& Plane = Planes[static_cast<std::size_t>(Triangles[I])];
        if (!HasPlane(Plane))
        {
            continue;
        }
        const double SlopeX = Plane.DzDx - ReferenceDzDx;
        const double SlopeY = Plane.DzDy - ReferenceDzDy;
        // The larger product is the one at the box side the slope rises towards (a zero's sign aside, which the
        // positive tolerance below removes).
        const double Difference = (Plane.Z0 - ReferenceZ0) + std::max(SlopeX * BoxX1, SlopeX * BoxX0) +
                                  std::max(SlopeY * BoxY1, SlopeY * BoxY0);
        const double Tolerance =
            1e-8 + (std::abs(Plane.Z0) + LargestX * std::abs(Plane.DzDx) + LargestY * std::abs(Plane.DzDy)) * 1e-8;
        Rise = std::max(Rise, Difference + Tolerance);
    }
    return GetNextFloatUp(static_cast<float>(Rise));
}

void BuildCourseSurfaceIndex(FKorvathCourseSurface& Surface, std::int32_t ThreadCount)
{
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const std::size_t Count = Surface.TopTriangles.size();
    const std::vector<std::uint8_t> SegmentFlags = GetSegmentFlags(Layout);
    Surface.CellCountX = static_cast<std::int32_t>((Layout.MaxX - Layout.MinX) * 10.0 + 0.5);
    Surface.CellCountY = static_cast<std::int32_t>((Layout.MaxY - Layout.MinY) * 10.0 + 0.5);
    std::vector<FKorvathPlanBox> TriangleBounds;
    std::vector<FKorvathCellRange> Ranges;
    std::vector<std::uint8_t> Fine;
    const auto Measure = [&](std::size_t I, auto&& Store)
    {
        const FKorvathCourseTriangle& Triangle = Surface.TopTriangles[I];
        const FKorvathPlanBox Bounds = GetWidenedTriangleBounds(Triangle);
        const std::uint8_t Flags = GetSegmentFlagsOf(SegmentFlags, Triangle.Segment);
        Store(Bounds, CellRangeOf(Surface, Bounds), MakePlane(Triangle, Bounds, (Flags & ElevatedSegment) != 0),
              static_cast<std::uint8_t>((Flags & FineSegment) != 0 ? 1 : 0));
    };
    if (ThreadCount <= 1)
    {
        // Appended rather than sized first, which would fill them with values that are overwritten at once.
        Surface.BvhOrder.clear();
        Surface.BvhOrder.reserve(Count);
        Surface.TrianglePlanes.clear();
        Surface.TrianglePlanes.reserve(Count);
        TriangleBounds.reserve(Count);
        Ranges.reserve(Count);
        Fine.reserve(Count);
        for (std::size_t I = 0; I < Count; ++I)
        {
            Measure(I,
                    [&](const FKorvathPlanBox& Bounds, const FKorvathCellRange& Range,
                        const FKorvathTopTrianglePlane& Plane, std::uint8_t bFine)
                    {
                        Surface.BvhOrder.push_back(static_cast<std::int32_t>(I));
                        TriangleBounds.push_back(Bounds);
                        Ranges.push_back(Range);
                        Surface.TrianglePlanes.push_back(Plane);
                        Fine.push_back(bFine);
                    });
        }
    }
    else
    {
        // Fresh memory is slow to touch the first time; the arrays are sized at once rather than one after another.
        RunCourseTasks(ThreadCount, 5,
                       [&](std::size_t Array)
                       {
                           switch (Array)
                           {
                           case 0:
                               Surface.BvhOrder.resize(Count);
                               break;
                           case 1:
                               Surface.TrianglePlanes.resize(Count);
                               break;
                           case 2:
                               TriangleBounds.resize(Count);
                               break;
                           case 3:
                               Ranges.resize(Count);
                               break;
                           default:
                               Fine.resize(Count);
                               break;
                           }
                       });
        RunCourseRanges(ThreadCount, Count,
                        [&](std::size_t Begin, std::size_t End)
                        {
                            for (std::size_t I = Begin; I < End; ++I)
                            {
                                Measure(I,
                                        [&](const FKorvathPlanBox& Bounds, const FKorvathCellRange& Range,
                                            const FKorvathTopTrianglePlane& Plane, std::uint8_t bFine)
                                        {
                                            Surface.BvhOrder[I] = static_cast<std::int32_t>(I);
                                            TriangleBounds[I] = Bounds;
                                            Ranges[I] = Range;
                                            Surface.TrianglePlanes[I] = Plane;
                                            Fine[I] = bFine;
                                        });
                            }
                        });
    }
    Surface.BvhNodes.clear();
    Surface.SubCells.clear();
    Surface.SubCellTriangles.clear();
    const std::int32_t TreeThreads = std::max(1, ThreadCount / 4);
    // The grid goes first: on one thread it then reads the plane records while they are still in the cache.
    RunCourseBoth(
        ThreadCount,
        [&]
        {
            FUsedBlocks Used;
            MakeCellBlocks(Surface, Ranges, Used);
            if (!Surface.Cells.empty())
            {
                FillCells(Surface, Ranges, Used, std::max(1, ThreadCount - TreeThreads));
                RefineCells(Surface, TriangleBounds, Fine, Used, std::max(1, ThreadCount - TreeThreads));
            }
        },
        [&]
        {
            if (Count > 0)
            {
                BuildCourseBvh(Surface, TriangleBounds, 0, static_cast<std::int32_t>(Count), TreeThreads);
            }
        });
}

namespace
{
// The plan corners of a triangle, all the overlap tests read.
struct FPlanTriangle
{
    double X[3];
    double Y[3];
};

// The extent of a triangle's corners along the normal (-DY, DX) of an edge direction, clamped so that no product
// overflows into a NaN.
void EdgeExtent(double DX, double DY, const FPlanTriangle& T, double& Low, double& High)
{
    const auto Project = [&](int Corner) { return std::clamp(DX * T.Y[Corner] - DY * T.X[Corner], -1e100, 1e100); };
    const double First = Project(0);
    const double Second = Project(1);
    const double Third = Project(2);
    Low = std::min(std::min(First, Second), Third);
    High = std::max(std::max(First, Second), Third);
}

// Whether the extents of two triangles along one edge normal are apart by more than the tolerance.
bool ExtentsApart(double A0, double A1, double B0, double B1)
{
    // Extents that meet without the tolerance meet with it: its sum with either bound is never below the bound.
    if (B0 <= A1 && A0 <= B1)
    {
        return false;
    }
    const double Tolerance = 1e-11 * std::max({std::abs(A0), std::abs(A1), std::abs(B0), std::abs(B1)}) + 1e-11;
    return !(B0 <= A1 + Tolerance && A0 <= B1 + Tolerance);
}

// TrianglesSeparatedInPlan on plan corners.
bool PlanSeparated(const FPlanTriangle& A, const FPlanTriangle& B)
{
    for (int Edge = 0; Edge < 3; ++Edge)
    {
        const int Next = (Edge + 1) % 3;
        const double DX = A.X[Next] - A.X[Edge];
        const double DY = A.Y[Next] - A.Y[Edge];
        double A0, A1, B0, B1;
        EdgeExtent(DX, DY, A, A0, A1);
        EdgeExtent(DX, DY, B, B0, B1);
        if (ExtentsApart(A0, A1, B0, B1))
        {
            return true;
        }
    }
    return false;
}

// A plan triangle's edge directions with the extent of its own corners along each edge's normal: the half of
// PlanSeparated that depends on the first triangle alone, worked out once for a triangle tested against many.
struct FPreparedPlanTriangle
{
    double DX[3];
    double DY[3];
    double Low[3];
    double High[3];
};

FPreparedPlanTriangle PreparePlanTriangle(const FPlanTriangle& A)
{
    FPreparedPlanTriangle Prepared;
    for (int Edge = 0; Edge < 3; ++Edge)
    {
        const int Next = (Edge + 1) % 3;
        Prepared.DX[Edge] = A.X[Next] - A.X[Edge];
        Prepared.DY[Edge] = A.Y[Next] - A.Y[Edge];
        EdgeExtent(Prepared.DX[Edge], Prepared.DY[Edge], A, Prepared.Low[Edge], Prepared.High[Edge]);
    }
    return Prepared;
}

// PlanSeparated(A, B) with A prepared.
bool PreparedPlanSeparated(const FPreparedPlanTriangle& A, const FPlanTriangle& B)
{
    for (int Edge = 0; Edge < 3; ++Edge)
    {
        double B0, B1;
        EdgeExtent(A.DX[Edge], A.DY[Edge], B, B0, B1);
        if (ExtentsApart(A.Low[Edge], A.High[Edge], B0, B1))
        {
            return true;
        }
    }
    return false;
}

// Whether no other top triangle overlaps triangle I in plan (I slightly inset, the others slightly grown).
bool OverlapsNoOtherTriangle(const FKorvathCourseSurface& Surface, std::size_t I)
{
    const FKorvathCourseTriangle& T = Surface.TopTriangles[I];
    FPlanTriangle Inset;
    {
        const double E1X = T.V1.X - T.V0.X;
        const double E1Y = T.V1.Y - T.V0.Y;
        const double E2X = T.V2.X - T.V0.X;
        const double E2Y = T.V2.Y - T.V0.Y;
        Inset = {{T.V0.X + E1X * 1e-5 + E2X * 1e-5, T.V0.X + E1X * 0.99998 + E2X * 1e-5,
                  T.V0.X + E1X * 1e-5 + E2X * 0.99998},
                 {T.V0.Y + E1Y * 1e-5 + E2Y * 1e-5, T.V0.Y + E1Y * 0.99998 + E2Y * 1e-5,
                  T.V0.Y + E1Y * 1e-5 + E2Y * 0.99998}};
    }
    const double MinX = std::min({Inset.X[0], Inset.X[1], Inset.X[2]});
    const double MaxX = std::max({Inset.X[0], Inset.X[1], Inset.X[2]});
    const double MinY = std::min({Inset.Y[0], Inset.Y[1], Inset.Y[2]});
    const double MaxY = std::max({Inset.Y[0], Inset.Y[1], Inset.Y[2]});
    const FPreparedPlanTriangle PreparedInset = PreparePlanTriangle(Inset);
    bool bOverlapped = false;
    // FirstSeen(bounds) tells whether this is the first time the walk meets the candidate; a repeat is skipped.
    const auto Test = [&](std::int32_t Other, auto&& FirstSeen)
    {
        if (static_cast<std::size_t>(Other) == I)
        {
            return true;
        }
        const FKorvathCourseTriangle& U = Surface.TopTriangles[static_cast<std::size_t>(Other)];
        const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(Other)];
        const FKorvathPlanBox Bounds = HasPlane(Plane) ? FKorvathPlanBox{Plane.MinX, Plane.MinY, Plane.MaxX, Plane.MaxY}
                                                       : GetWidenedTriangleBounds(U);
        if (!BoxesOverlap(Bounds, MinX, MinY, MaxX, MaxY) || !FirstSeen(Bounds))
        {
            return true;
        }
        const double F1X = U.V1.X - U.V0.X;
        const double F1Y = U.V1.Y - U.V0.Y;
        const double F2X = U.V2.X - U.V0.X;
        const double F2Y = U.V2.Y - U.V0.Y;
        const FPlanTriangle Grown{{U.V0.X - F1X * 1e-8 - F2X * 1e-8, U.V0.X + F1X * 1.00000002 - F2X * 1e-8,
                                   U.V0.X - F1X * 1e-8 + F2X * 1.00000002},
                                  {U.V0.Y - F1Y * 1e-8 - F2Y * 1e-8, U.V0.Y + F1Y * 1.00000002 - F2Y * 1e-8,
                                   U.V0.Y - F1Y * 1e-8 + F2Y * 1.00000002}};
        bOverlapped = !PreparedPlanSeparated(PreparedInset, Grown) && !PlanSeparated(Grown, Inset);
        return !bOverlapped;
    };
    // The cells under the box list every triangle whose bounds reach it: the same candidates as a walk of the
    // tree, found faster for a small box; a box over many cells would meet each candidate many times.
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const auto Cell = [](double Value, double Origin, std::int32_t Cells)
    { return GetClampedCellIndex((Value - Origin) * 10.0, Cells); };
    const std::int32_t X0 = Cell(MinX, Layout.MinX, Surface.CellCountX);
    const std::int32_t X1 = Cell(MaxX, Layout.MinX, Surface.CellCountX);
    const std::int32_t Y0 = Cell(MinY, Layout.MinY, Surface.CellCountY);
    const std::int32_t Y1 = Cell(MaxY, Layout.MinY, Surface.CellCountY);
    if (Surface.Cells.empty() || (X1 - X0 + 1) * (Y1 - Y0 + 1) > 4)
    {
        WalkCourseTree(
            Surface,
            [&](const FKorvathBvhNode& Node)
            { return Node.MinX <= MaxX && Node.MaxX >= MinX && Node.MinY <= MaxY && Node.MaxY >= MinY; },
            [&](std::int32_t Other) { return Test(Other, [](const FKorvathPlanBox&) { return true; }); });
        return !bOverlapped;
    }
    for (std::int32_t Y = Y0; Y <= Y1 && !bOverlapped; ++Y)
    {
        for (std::int32_t X = X0; X <= X1 && !bOverlapped; ++X)
        {
            const FKorvathSurfaceCell& C = Surface.Cells[static_cast<std::size_t>(GetSurfaceCellIndex(Surface, X, Y))];
            // A candidate is listed in every cell of its range: it is tested in the first of those the walk
            // visits, the one at its range's first column and row within the box's. Its range starts before
            // column X exactly when its scaled lower bound is below X, the floor of the range's own formula.
            const auto FirstSeen = [&](const FKorvathPlanBox& Bounds)
            {
                return (X == X0 || !((Bounds.MinX - Layout.MinX) * 10.0 < X)) &&
                       (Y == Y0 || !((Bounds.MinY - Layout.MinY) * 10.0 < Y));
            };
            for (std::int32_t K = C.First; K < C.First + C.Count && !bOverlapped; ++K)
            {
                Test(Surface.CellTriangles[static_cast<std::size_t>(K)], FirstSeen);
            }
        }
    }
    return !bOverlapped;
}
} // namespace

bool TrianglesSeparatedInPlan(const FKorvathCourseTriangle& A, const FKorvathCourseTriangle& B)
{
    return PlanSeparated({{A.V0.X, A.V1.X, A.V2.X}, {A.V0.Y, A.V1.Y, A.V2.Y}},
                         {{B.V0.X, B.V1.X, B.V2.X}, {B.V0.Y, B.V1.Y, B.V2.Y}});
}

void MarkIsolatedTriangles(FKorvathCourseSurface& Surface, std::int32_t ThreadCount)
{
    const std::size_t Count = Surface.TopTriangles.size();
    Surface.IsolatedTriangles.assign(Count, 0);
    Surface.CacheableTriangles.assign(Count, 0);
    const std::vector<std::uint8_t> SegmentFlags = GetSegmentFlags(*Surface.Layout);
    RunCourseRanges(ThreadCount, Count,
                    [&](std::size_t Begin, std::size_t End)
                    {
                        for (std::size_t I = Begin; I < End; ++I)
                        {
                            const FKorvathCourseTriangle& T = Surface.TopTriangles[I];
                            const bool bFine = (GetSegmentFlagsOf(SegmentFlags, T.Segment) & FineSegment) != 0;
                            // Outside the fine sections only large triangles are tried: a stream of samples stays in
                            // one long enough to repay the test, and the small ones are served as well by the cache's
                            // candidate rectangle.
                            const double TwiceArea =
                                std::abs((T.V2.Y - T.V0.Y) * (T.V1.X - T.V0.X) - (T.V2.X - T.V0.X) * (T.V1.Y - T.V0.Y));
                            if (!(bFine || TwiceArea >= 0.04) || !OverlapsNoOtherTriangle(Surface, I))
                            {
                                continue;
                            }
                            Surface.CacheableTriangles[I] = 1;
                            Surface.IsolatedTriangles[I] = bFine ? 1 : 0;
                        }
                    });
}

std::size_t GetCourseSurfaceMemoryBytes(const FKorvathCourseSurface& Surface)
{
    return Surface.BvhOrder.capacity() * sizeof(std::int32_t) +
           Surface.BvhPlanCodes.capacity() * sizeof(FKorvathBvhPlanCodes) +
           Surface.SubCellTriangles.capacity() * sizeof(std::int32_t) +
           Surface.CellTriangles.capacity() * sizeof(std::int32_t) +
           Surface.CoarseCellBounds.capacity() * sizeof(std::uint64_t) +
           Surface.Cells.capacity() * sizeof(FKorvathSurfaceCell) +
           Surface.CellBlocks.capacity() * sizeof(std::int32_t) +
           Surface.SubCells.capacity() * sizeof(FKorvathSurfaceCell) +
           Surface.BvhNodes.capacity() * sizeof(FKorvathBvhNode) +
           Surface.TrianglePlanes.capacity() * sizeof(FKorvathTopTrianglePlane) +
           Surface.IsolatedTriangles.capacity() * sizeof(std::uint8_t) +
           Surface.CacheableTriangles.capacity() * sizeof(std::uint8_t);
}
