#include "Drovane/Vehicle/SelfTest/KorvathCourseProbe.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"
#include "Drovane/Dynamics/RegionContact/KorvathContactRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The carcass: a core circle of this share of the radius, swept by an ellipse of half the width along the axis and
// 0.23678160919540232 of the radius across it, whose square is the second share.
constexpr double CoreShare = 0.7632183908045977;
constexpr double SidewallShareSquared = 0.05606553045316423;
constexpr double CellSize = 0.04; // m, the solver's column grid
constexpr double CellsPerMetre = 25.0;

bool IsFinite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// Half the plan extent of the carcass along a world axis whose component of the unit spin axis is A.
double HalfExtent(double A, double Radius, double Width)
{
    const double Across = std::max(1.0 - A * A, 0.0);
    return std::sqrt(Width * Width / 4.0 * A * A + SidewallShareSquared * Radius * Radius * Across) +
           CoreShare * Radius * std::sqrt(Across);
}
} // namespace

FKorvathCourseProbeCache::FKorvathCourseProbeCache()
{
    for (FKorvathMeshContactCache& Wheel : Wheels)
    {
        Wheel.Reset();
    }
}

FKorvathTyreVolumeProbe ProbeTyreCourseVolume(const FKorvathCourseSurface& Surface, const FKorvathCourseVector& Center,
                                              const FKorvathCourseVector& Axis, double Radius, double Width,
                                              std::int32_t Section, FKorvathMeshContactCache& Cache)
{
    FKorvathTyreVolumeProbe Probe;
    const double AxisLength = Length(Axis);
    if (Section != 15 || !std::isfinite(Radius) || !(Radius > 0.0) || !std::isfinite(Width) || !(Width > 0.0) ||
        !IsFinite(Axis) || !(AxisLength >= 1e-12) || !IsFinite(Center) || Surface.Layout == nullptr)
    {
        return Probe;
    }
    FKorvathCourseVector Spin = Axis * (1.0 / AxisLength);
    const double Bx = HalfExtent(Spin.X, Radius, Width);
    const double By = HalfExtent(Spin.Y, Radius, Width);
    const double I0 = std::floor((Center.X - Bx) * CellsPerMetre);
    const double I1 = std::floor((Center.X + Bx) * CellsPerMetre);
    const double J0 = std::floor((Center.Y - By) * CellsPerMetre);
    const double J1 = std::floor((Center.Y + By) * CellsPerMetre);

    // One probe runs at a time on a thread; the lists keep their storage between probes.
    thread_local std::vector<FKorvathTriangleCandidate> Candidates;
    thread_local std::vector<FKorvathContactTriangle> Triangles;
    Candidates.clear();
    Triangles.clear();
    QueryCourseTrianglesInBox(Surface, (I0 - 3.0) * CellSize, (J0 - 3.0) * CellSize, I1 * CellSize + 0.16,
                              J1 * CellSize + 0.16, -1e100, 1e100, Candidates);
    const FKorvathCenterline& Centerline = GetCourseCenterline(*Surface.Layout);
    double Lowest = std::numeric_limits<double>::infinity();
    double Highest = -std::numeric_limits<double>::infinity();
    for (const FKorvathTriangleCandidate& Candidate : Candidates)
    {
        const std::int32_t Segment = Candidate.Triangle != nullptr ? Candidate.Triangle->Segment : -1;
        if (Segment < 0 || static_cast<std::size_t>(Segment) >= Centerline.size() ||
            Centerline[static_cast<std::size_t>(Segment)].Section != Section)
        {
            continue;
        }
        Triangles.push_back(MakeCourseContactTriangle(Candidate));
        const FKorvathCourseTriangle& Top = *Candidate.Triangle;
        Lowest = std::min({Lowest, Top.V0.Z, Top.V1.Z, Top.V2.Z});
        Highest = std::max({Highest, Top.V0.Z, Top.V1.Z, Top.V2.Z});
    }

    // No ground under the section's prisms: only the section itself can be reported.
    FKorvathSurfaceSample Fallback;
    Fallback.Height = KorvathNoGroundHeight;
    Fallback.Friction = 0.95;
    Fallback.RollingResistance = 0.014;
    Fallback.Normal = {0.0, 0.0, 1.0};
    thread_local FKorvathWheelContactResult Result;
    SolveWheelMeshContact(Result, Center, Spin, Radius, Width, Fallback, Triangles, CellSize, &Cache, nullptr, nullptr,
                          nullptr);
    const double Penetration = Result.Depth;
    const double EnergyFactor = Result.DepthSquared;
    if (!std::isfinite(Penetration) || Penetration < 0.0 || !std::isfinite(EnergyFactor) || EnergyFactor < 0.0)
    {
        return Probe;
    }
    Probe.bValid = true;
    Probe.FacetCount = static_cast<std::int64_t>(Triangles.size());
    Probe.TargetPenetration = Penetration;
    Probe.TargetEnergyFactor = EnergyFactor;
    Probe.LowestFacetTop = Triangles.empty() ? 0.0 : Lowest;
    Probe.HighestFacetTop = Triangles.empty() ? 0.0 : Highest;
    return Probe;
}
