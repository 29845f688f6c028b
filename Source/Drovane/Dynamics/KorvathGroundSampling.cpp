/*
 * Describes the ground at a plan point of a built-in test area: height, normal, friction and
 * surface kind. ProceduralGroundHeight gives the analytic relief, TestAreaHeight reads it at the
 * corners of a half-metre grid and interpolates linearly over triangles, and SampleTestArea takes
 * the normal from differences of that height. SampleGround computes this base sample first, then
 * lets a hook on the vehicle model answer instead.
 */
#include "Drovane/Dynamics/KorvathGroundSampling.h"

#include "Drovane/Dynamics/KorvathVehicleModel.h"

#include <algorithm>
#include <cmath>

void ResetPhysicsSurfaceSample(FKorvathSurfaceSample& Sample)
{
    Sample = FKorvathSurfaceSample();
    Sample.Friction = 0.95;
    Sample.RollingResistance = 0.014;
    Sample.Normal = {0.0, 0.0, 1.0};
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
            // E1 and E2 fade the waves to zero over the last 3 m at each x end; the y edges have
            // no fade.
            const double E1 = std::clamp((-15.0 - X) / 3.0, 0.0, 1.0);
            const double E2 = std::clamp((X + 45.0) / 3.0, 0.0, 1.0);
            // Two lanes in antiphase with a 12 m period.
            const double Offset = Y < 14.0 ? 23.561944901923447 : 26.70353755551324;
            // At X = -42 the sine is 1 in the lane below Y = 14, giving 0.34 m, and -1 in the
            // other, giving 0.
            return 0.17 * (1.0 + std::sin(Offset + X * 0.5235987755982988)) * E1 * E2;
        }
        return 0.0;
    }
    if (X <= 80.0)
    {
        if (Y >= -20.0 && Y <= -8.0)
        {
            // Both slopes meet at X = 50, where 30 * 0.15 = 4.5 m.
            return X < 50.0 ? (X - 20.0) * 0.15 : (80.0 - X) * 0.15;
        }
        if (X <= 75.0 && Y >= 8.0 && Y <= 20.0)
        {
            const double E1 = std::clamp((75.0 - X) / 3.0, 0.0, 1.0);
            const double E2 = std::clamp((X - 20.0) / 3.0, 0.0, 1.0);
            // The period is 1.5 m, so away from the faded ends the half-metre grid of
            // TestAreaHeight meets heights of 0, 0.0825 and 0.0825 m in turn.
            return 0.055 * (1.0 - std::cos((X - 20.0) * 4.1887902047863905)) * E1 * E2;
        }
    }
    return 0.0;
}

double TestAreaHeight(double X, double Y)
{
    // Written so that a NaN coordinate fails the test and counts as outside.
    if (!(X >= -90.0 && X <= 150.0 && Y >= -65.0 && Y <= 65.0))
    {
        return KorvathNoGroundHeight;
    }
    const double X0 = std::floor(2.0 * X) / 2.0;
    const double Y0 = std::floor(2.0 * Y) / 2.0;
    const double Fx = 2.0 * (X - X0);
    const double Fy = 2.0 * (Y - Y0);
    const double H00 = ProceduralGroundHeight(X0, Y0);
    const double H10 = ProceduralGroundHeight(X0 + 0.5, Y0);
    const double H01 = ProceduralGroundHeight(X0, Y0 + 0.5);
    const double H11 = ProceduralGroundHeight(X0 + 0.5, Y0 + 0.5);
    // The diagonal from H10 to H01 splits the cell, and both formulas agree on it. X = 1.3, Y =
    // 2.4 gives Fx = 0.6, Fy = 0.8, so the H11 side applies, with weights 0.4 for H11, 0.2 for H10
    // and 0.4 for H01.
    if (Fx + Fy > 1.0)
    {
        return H11 + (H10 - H11) * (1.0 - Fy) + (H01 - H11) * (1.0 - Fx);
    }
    return H00 + (H10 - H00) * Fx + (H01 - H00) * Fy;
}

namespace
{
FKorvathSurfaceSample SampleTestArea(double X, double Y)
{
    FKorvathSurfaceSample Sample;
    ResetPhysicsSurfaceSample(Sample);
    Sample.Height = TestAreaHeight(X, Y);
    if (!(Sample.Height >= -9999.0))
    {
        return Sample;
    }
    const double Gx = TestAreaHeight(X + 0.001, Y) - TestAreaHeight(X - 0.001, Y);
    const double Gy = TestAreaHeight(X, Y + 0.001) - TestAreaHeight(X, Y - 0.001);
    // The differences span 2 mm, hence the factor 500 and its square 250000. A slope of 0.15 gives
    // Gx = 0.0003 and D = 1.011.
    const double D = std::max(std::sqrt(1.0 + 250000.0 * (Gx * Gx + Gy * Gy)), 1e-12);
    Sample.Normal = {-500.0 * Gx / D, -500.0 * Gy / D, 1.0 / D};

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

FKorvathSurfaceSample SampleGround(const FKorvathGroundSampleContext& Context, const FKorvathCourseVector& Point)
{
    const FKorvathVehicleModel& Model = *Context.Model;
    const double HeightLimit = Context.HeightLimit ? *Context.HeightLimit : 1e100;
    const bool bHit = false;
    const FKorvathSurfaceSample Base = SampleTestArea(Point.X, Point.Y);
    if (Model.GroundSampleOverride)
    {
        // The override takes precedence: when it is set, the filter is not called. The height
        // limit reaches only these hooks and does not affect Base.
        return Model.GroundSampleOverride(Point, HeightLimit, Base, bHit);
    }
    if (Model.GroundSampleFilter)
    {
        return Model.GroundSampleFilter(Point, HeightLimit, Base);
    }
    return Base;
}
