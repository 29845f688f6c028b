#include "Drovane/Dynamics/WheelContact/KorvathGroundSampling.h"

#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelGround.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void ResetPhysicsSurfaceSample(FKorvathSurfaceSample& Sample)
{
    Sample.Height = 0.0;
    Sample.Friction = 0.95;
    Sample.RollingResistance = 0.014;
    Sample.Reserved = 0.0;
    Sample.Normal = {0.0, 0.0, 1.0};
    Sample.Velocity = {};
    Sample.AngularVelocity = {};
    Sample.Source = nullptr;
    Sample.SurfaceKind = 0;
}

void FillPhysicsSurfaceSamples(FKorvathSurfaceSample* Samples, std::size_t Count)
{
    for (std::size_t Index = 0; Index < Count; ++Index)
    {
        ResetPhysicsSurfaceSample(Samples[Index]);
    }
}

double ProceduralGroundHeight(double X, double Y)
{
    if (X < 20.0)
    {
        if (X >= -45.0 && X <= -15.0 && Y >= 8.0 && Y <= 20.0)
        {
            const double E1 = std::clamp((-15.0 - X) / 3.0, 0.0, 1.0);
            const double E2 = std::clamp((X + 45.0) / 3.0, 0.0, 1.0);
            // Two lanes in antiphase with a 12 m period.
            const double Offset = Y < 14.0 ? 23.561944901923447 : 26.70353755551324;
            return 0.17 * (1.0 + std::sin(Offset + X * 0.5235987755982988)) * E1 * E2;
        }
        return 0.0;
    }
    if (X <= 80.0)
    {
        if (Y >= -20.0 && Y <= -8.0)
        {
            return X < 50.0 ? (X - 20.0) * 0.15 : (80.0 - X) * 0.15;
        }
        if (X <= 75.0 && Y >= 8.0 && Y <= 20.0)
        {
            const double E1 = std::clamp((75.0 - X) / 3.0, 0.0, 1.0);
            const double E2 = std::clamp((X - 20.0) / 3.0, 0.0, 1.0);
            return 0.055 * (1.0 - std::cos((X - 20.0) * 4.1887902047863905)) * E1 * E2;
        }
    }
    return 0.0;
}

namespace
{
bool InsideTestArea(double X, double Y)
{
    // Written so that a NaN coordinate fails the test and counts as outside.
    return X >= -90.0 && X <= 150.0 && Y >= -65.0 && Y <= 65.0;
}

// The four corner heights of one 0.5 m cell of the test area's triangulation.
struct FTestAreaCell
{
    double X0 = 0.0;
    double Y0 = 0.0;
    double H00 = 0.0;
    double H10 = 0.0;
    double H01 = 0.0;
    double H11 = 0.0;
};

// floor(V) for |V| well below 2^63, as the test area guarantees; the library call is the costly part of a sample.
double FloorInArea(double V)
{
    const double Truncated = static_cast<double>(static_cast<std::int64_t>(V));
    return Truncated > V ? Truncated - 1.0 : Truncated;
}

// Whether the closed box [MinX, MaxX] x [MinY, MaxY] misses every raised feature of the relief, so that the
// relief is exactly 0 all over it.
bool BoxMissesRelief(double MinX, double MaxX, double MinY, double MaxY)
{
    struct FBox
    {
        double MinX, MaxX, MinY, MaxY;
    };
    static constexpr FBox Features[3] = {
        {-45.0, -15.0, 8.0, 20.0}, // humps
        {20.0, 80.0, -20.0, -8.0}, // ridge
        {20.0, 75.0, 8.0, 20.0},   // corrugations
    };
    if (MinX > 80.0 || MaxX < -45.0 || MinY > 20.0 || MaxY < -20.0)
    {
        return true;
    }
    for (const FBox& Box : Features)
    {
        if (MinX <= Box.MaxX && MaxX >= Box.MinX && MinY <= Box.MaxY && MaxY >= Box.MinY)
        {
            return false;
        }
    }
    return true;
}

// Whether the closed cell [X0, X0 + 0.5] x [Y0, Y0 + 0.5] misses the relief, so that all four corner heights are
// exactly 0.
bool CellMissesRelief(double X0, double Y0)
{
    return BoxMissesRelief(X0, X0 + 0.5, Y0, Y0 + 0.5);
}

// Only for points inside the test area.
FTestAreaCell MakeCell(double X, double Y)
{
    FTestAreaCell Cell;
    Cell.X0 = FloorInArea(2.0 * X) / 2.0;
    Cell.Y0 = FloorInArea(2.0 * Y) / 2.0;
    if (CellMissesRelief(Cell.X0, Cell.Y0))
    {
        return Cell;
    }
    Cell.H00 = ProceduralGroundHeight(Cell.X0, Cell.Y0);
    Cell.H10 = ProceduralGroundHeight(Cell.X0 + 0.5, Cell.Y0);
    Cell.H01 = ProceduralGroundHeight(Cell.X0, Cell.Y0 + 0.5);
    Cell.H11 = ProceduralGroundHeight(Cell.X0 + 0.5, Cell.Y0 + 0.5);
    return Cell;
}

// Each cell is two triangles split along the diagonal from (x0 + 0.5, y0) to (x0, y0 + 0.5).
double CellHeight(const FTestAreaCell& Cell, double X, double Y)
{
    const double Fx = 2.0 * (X - Cell.X0);
    const double Fy = 2.0 * (Y - Cell.Y0);
    if (Fx + Fy > 1.0)
    {
        return Cell.H11 + (Cell.H10 - Cell.H11) * (1.0 - Fy) + (Cell.H01 - Cell.H11) * (1.0 - Fx);
    }
    return Cell.H00 + (Cell.H10 - Cell.H00) * Fx + (Cell.H01 - Cell.H00) * Fy;
}

// TestAreaHeight, reusing the corners of Cell when the point lies in it; the result is the same either way.
double HeightNear(const FTestAreaCell& Cell, double X, double Y)
{
    if (!InsideTestArea(X, Y))
    {
        return KorvathNoGroundHeight;
    }
    // Cell.X0 and Cell.Y0 are multiples of 0.5, so this is exactly floor(2 x) / 2 == X0 (and the same for y).
    if (X >= Cell.X0 && X < Cell.X0 + 0.5 && Y >= Cell.Y0 && Y < Cell.Y0 + 0.5)
    {
        return CellHeight(Cell, X, Y);
    }
    return CellHeight(MakeCell(X, Y), X, Y);
}

FKorvathSurfaceSample SampleTestArea(double X, double Y)
{
    // Every field given, so that no whole-record clear runs first.
    FKorvathSurfaceSample Sample{.Height = 0.0,
                                 .Friction = 0.95,
                                 .RollingResistance = 0.014,
                                 .Reserved = 0.0,
                                 .Normal = {0.0, 0.0, 1.0},
                                 .Velocity = {0.0, 0.0, 0.0},
                                 .AngularVelocity = {0.0, 0.0, 0.0},
                                 .Source = nullptr,
                                 .SurfaceKind = 0};
    if (!InsideTestArea(X, Y))
    {
        Sample.Height = KorvathNoGroundHeight;
        return Sample;
    }
    // Most of the area: the normal's stencil lies inside the area and every cell it touches (each within half a
    // cell and some slack of the point) misses the relief, so every stencil height is exactly 0 and the
    // differences below would give this.
    const bool bStencilInArea = InsideTestArea(X - 0.001, Y - 0.001) && InsideTestArea(X + 0.001, Y + 0.001);
    if (bStencilInArea && BoxMissesRelief(X - 0.502, X + 0.502, Y - 0.502, Y + 0.502))
    {
        Sample.Normal = {-0.0, -0.0, 1.0};
    }
    else
    {
        const FTestAreaCell Cell = MakeCell(X, Y);
        Sample.Height = CellHeight(Cell, X, Y);
        const double Gx = HeightNear(Cell, X + 0.001, Y) - HeightNear(Cell, X - 0.001, Y);
        const double Gy = HeightNear(Cell, X, Y + 0.001) - HeightNear(Cell, X, Y - 0.001);
        const double D = std::max(std::sqrt(1.0 + 250000.0 * (Gx * Gx + Gy * Gy)), 1e-12);
        Sample.Normal = {-500.0 * Gx / D, -500.0 * Gy / D, 1.0 / D};
    }

    if (Y > 28.0)
    {
        Sample.Friction = 0.58;
        Sample.RollingResistance = 0.026;
        Sample.SurfaceKind = 1;
    }
    else if (!(Y >= -28.0))
    {
        Sample.Friction = 0.43;
        Sample.SurfaceKind = 2;
    }
    // A split-friction strip along the x axis: slippery on the right half only.
    if (X > 15.0 && X < 65.0 && Y > -3.0 && Y < 3.0)
    {
        Sample.Friction = Y > 0.0 ? 0.28 : 0.95;
        Sample.SurfaceKind = 3;
    }
    return Sample;
}
} // namespace

bool SampleUniformGround(const FKorvathGroundSampleContext& Context, double MinX, double MaxX, double MinY, double MaxY,
                         FKorvathSurfaceSample& Sample)
{
    if (Context.World != nullptr || Context.Ground != nullptr)
    {
        return false;
    }
    // Every point's normal stencil, x and y -+ 0.001, inside the area (written so that NaN bounds fail).
    constexpr double Stencil = 0.001;
    const double LowX = MinX - Stencil;
    const double HighX = MaxX + Stencil;
    const double LowY = MinY - Stencil;
    const double HighY = MaxY + Stencil;
    if (!(MinX <= MaxX && MinY <= MaxY && InsideTestArea(LowX, LowY) && InsideTestArea(HighX, HighY)))
    {
        return false;
    }
    // The 0.5 m cells holding those stencil points lie within half a cell (and some slack) of them; where none
    // touches a raised feature every height there is exactly 0 and every normal exactly (-0, -0, 1).
    if (!BoxMissesRelief(LowX - 0.501, HighX + 0.501, LowY - 0.501, HighY + 0.501))
    {
        return false;
    }
    // One material zone across the whole box.
    const bool bOneZone = MinY > 28.0 || MaxY < -28.0 || (MinY >= -28.0 && MaxY <= 28.0);
    const bool bOutsideStrip = MaxX <= 15.0 || MinX >= 65.0 || MaxY <= -3.0 || MinY >= 3.0;
    const bool bOneStripSide =
        MinX > 15.0 && MaxX < 65.0 && ((MinY > 0.0 && MaxY < 3.0) || (MinY > -3.0 && MaxY <= 0.0));
    if (!bOneZone || !(bOutsideStrip || bOneStripSide))
    {
        return false;
    }
    Sample = SampleTestArea(MinX, MinY);
    return true;
}

double TestAreaHeight(double X, double Y)
{
    if (!InsideTestArea(X, Y))
    {
        return KorvathNoGroundHeight;
    }
    return CellHeight(MakeCell(X, Y), X, Y);
}

FKorvathSurfaceSample SampleGround(const FKorvathGroundSampleContext& Context, const FKorvathCourseVector& Point)
{
    const double HeightLimit = Context.HeightLimit ? *Context.HeightLimit : 1e100;
    bool bHit = false;
    // One named result on every path, so that the common case returns it without a copy.
    FKorvathSurfaceSample Sample = Context.World ? SampleCourseSurface(*Context.World, Point.X, Point.Y, HeightLimit,
                                                                       Context.Ground ? &bHit : nullptr, Context.Cache)
                                                 : SampleTestArea(Point.X, Point.Y);
    if (Context.Ground)
    {
        Sample = Context.Ground->SampleGround(Context.WheelIndex, Point, HeightLimit, Sample, bHit);
    }
    return Sample;
}
