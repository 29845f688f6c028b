// Pins every result field and counter of the mesh contact solver over long runs on the exhibition course: rolling
// with the prepared set warm and rebuilt as the footprint crosses cells, jumping between far places, standing,
// rolling over a sourced box (the cell-result cache's scene path) and rolling through the region dispatcher (its
// crease path with fixed cell ranges). A change to the solver's speed must leave both digests as they are; a change
// to the course's geometry moves the input digest, and then both are pinned anew.
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactDispatch.h"
#include "Drovane/Dynamics/ExhibitionCourseSurface.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/RegionContact/KorvathContactRegion.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"
#include "Drovane/Dynamics/VehicleStateDigest.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"
#include "Drovane/Dynamics/WheelContact/KorvathPhysicsSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr double Radius = 0.435;
constexpr double Width = 0.265;
constexpr double Cell = 0.04;

using VehicleStateDigest::FDigest;

// Pointers differ from run to run: a source is hashed by its place in the scenario's list of sources.
const void* const SceneSource = &Cell;

std::uint64_t SourceWord(const void* Source)
{
    return Source == nullptr ? 0 : (Source == SceneSource ? 1 : 2);
}

void AddSample(FDigest& D, const FKorvathSurfaceSample& S)
{
    D.Add(S.Height);
    D.Add(S.Friction);
    D.Add(S.RollingResistance);
    D.Add(S.Reserved);
    D.Add(S.Normal);
    D.Add(S.Velocity);
    D.Add(S.AngularVelocity);
    D.Add(SourceWord(S.Source));
    D.Add(std::int64_t{S.SurfaceKind});
}

void AddResult(FDigest& D, const FKorvathWheelContactResult& R)
{
    AddSample(D, R.Surface);
    D.Add(R.ContactPoint);
    D.Add(R.ContactNormal);
    D.Add(R.Depth);
    D.Add(R.DepthGradientLength);
    D.Add(R.DepthSquared);
    for (const FKorvathTreadZoneContact& Z : R.Zones)
    {
        AddSample(D, Z.Sample);
        D.Add(Z.Centroid);
        D.Add(Z.Normal);
        D.Add(Z.SamplePoint);
        D.Add(Z.Depth);
        D.Add(Z.Fraction);
        D.Add(Z.DepthSquared);
    }
    D.Add(std::int64_t{R.ActiveZones});
    D.Add(std::uint64_t{R.HasSource ? 1u : 0u});
    D.Add(R.DepthGradient);
    D.Add(R.DepthRotationGradient);
    D.Add(R.ContactMoment);
    D.Add(R.CamberFactor);
    D.Add(static_cast<std::uint64_t>(R.Patches.size()));
    for (const FKorvathSurfacePatch& P : R.Patches)
    {
        AddSample(D, P.Sample);
        D.Add(P.Centroid);
        D.Add(P.SamplePoint);
        D.Add(P.Force);
        D.Add(P.Moment);
        D.Add(P.Share);
        D.Add(P.Weight);
    }
}

void AddCounters(FDigest& D, const FKorvathMeshContactCounters& C)
{
    for (std::uint64_t Count : {C.Calls, C.Misses, C.Restores, C.TerrainFacets, C.SceneFacets, C.PlannedNodes,
                                C.ActiveLineNodes, C.ExactCalls})
    {
        D.Add(Count);
    }
}

struct FPlace
{
    FKorvathCourseVector Center;
    FKorvathCourseVector Axis;
    FKorvathCourseVector Step; // m per call along the road
    std::vector<FKorvathContactTriangle> Triangles;
};

std::vector<FKorvathContactTriangle> Gather(double MinX, double MinY, double MaxX, double MaxY, FDigest& Inputs)
{
    std::vector<FKorvathTriangleCandidate> Candidates;
    QueryCourseTrianglesInBox(ExhibitionCourseSurface(), MinX, MinY, MaxX, MaxY, -1e100, 1e100, Candidates);
    std::vector<FKorvathContactTriangle> Triangles;
    for (const FKorvathTriangleCandidate& Candidate : Candidates)
    {
        const FKorvathContactTriangle& C = Triangles.emplace_back(MakeCourseContactTriangle(Candidate));
        Inputs.Add(C.V0);
        Inputs.Add(C.V1);
        Inputs.Add(C.V2);
        Inputs.Add(C.Thickness);
        Inputs.Add(static_cast<std::uint64_t>(C.TriangleIndex));
    }
    return Triangles;
}

// A wheel Offset metres right of the centre line, Along metres round the loop, pressed 2 cm into the road, with
// its axis tilted by Camber (axis z) and the triangles of a region Margin metres beyond its footprint.
FPlace PlaceAt(double Along, double Offset, double Camber, double Margin, FDigest& Inputs)
{
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(GetExhibitionLayout(), 0, Along);
    FPlace Place;
    Place.Axis = {-Frame.Tangent.Y, Frame.Tangent.X, Camber};
    Place.Step = FKorvathCourseVector{Frame.Tangent.X, Frame.Tangent.Y, 0.0} * 0.0071;
    const double X = Frame.X + Offset * Place.Axis.X;
    const double Y = Frame.Y + Offset * Place.Axis.Y;
    const FKorvathSurfaceSample Ground = SampleCourseSurface(ExhibitionCourseSurface(), X, Y, Frame.Z + 1.0);
    Place.Center = {X, Y, Ground.Height + Radius - 0.02};
    const FKorvathWheelShape Shape =
        MakeWheelShape(Place.Center, Place.Axis * (1.0 / Length(Place.Axis)), Radius, Width);
    const double Hx = TyreSupportExtent(Shape, Shape.Axis.X) + Margin;
    const double Hy = TyreSupportExtent(Shape, Shape.Axis.Y) + Margin;
    Place.Triangles = Gather(X - Hx, Y - Hy, X + Hx, Y + Hy, Inputs);
    return Place;
}

FKorvathSurfaceSample FlatBase()
{
    FKorvathSurfaceSample Base = MakePhysicsSurfaceSample();
    Base.Height = 0.0;
    return Base;
}

void Solve(FDigest& D, const FPlace& Place, const FKorvathCourseVector& Center, FKorvathMeshContactCache& Cache,
           FKorvathMeshContactCounters& Counters)
{
    FKorvathCourseVector Axis = Place.Axis;
    FKorvathWheelContactResult Result;
    SolveWheelMeshContact(Result, Center, Axis, Radius, Width, FlatBase(), Place.Triangles, Cell, &Cache, &Counters,
                          nullptr, nullptr);
    AddResult(D, Result);
    D.Add(Axis);
}

// A raised box of sourced triangles (static scene geometry) under the start of the drive.
void AddSceneBox(std::vector<FKorvathContactTriangle>& Out, const FKorvathCourseVector& At, FDigest& Inputs)
{
    const double H = 0.06;
    const FKorvathCourseVector C{At.X, At.Y, At.Z - Radius + 0.02};
    const FKorvathCourseVector Corners[4] = {{C.X - 0.3, C.Y - 0.3, C.Z + H},
                                             {C.X + 0.3, C.Y - 0.3, C.Z + H},
                                             {C.X + 0.3, C.Y + 0.3, C.Z + H},
                                             {C.X - 0.3, C.Y + 0.3, C.Z + H}};
    for (int K = 0; K < 2; ++K)
    {
        FKorvathContactTriangle& T = Out.emplace_back();
        T.V0 = Corners[0];
        T.V1 = Corners[K + 1];
        T.V2 = Corners[K + 2];
        T.Thickness = 0.3;
        T.Sample = MakePhysicsSurfaceSample();
        T.Sample.Friction = 0.7;
        T.Sample.RollingResistance = 0.03;
        T.Sample.Source = SceneSource;
        T.SamplePoint = Corners[0];
        Inputs.Add(T.V0);
        Inputs.Add(T.V1);
        Inputs.Add(T.V2);
    }
}

// Places and calls as the mesh contact benchmark runs them, longer, with and without camber.
void RunDirectScenarios(FDigest& D, FDigest& Inputs)
{
    for (const double Along : {20.0, 150.0, 300.0})
    {
        for (const double Camber : {0.0, 0.06})
        {
            const FPlace Place = PlaceAt(Along, 0.8, Camber, 0.4, Inputs);
            FKorvathMeshContactCache Cache;
            FKorvathMeshContactCounters Counters;
            for (int Call = 0; Call < 200; ++Call)
            {
                Solve(D, Place, Place.Center + Place.Step * static_cast<double>(Call % 100), Cache, Counters);
            }
            for (int Call = 0; Call < 4; ++Call)
            {
                Solve(D, Place, Place.Center, Cache, Counters);
            }
            AddCounters(D, Counters);
        }
    }
    {
        std::vector<FPlace> Places;
        for (int K = 0; K < 24; ++K)
        {
            Places.push_back(PlaceAt(7.3 * K, 0.8, 0.0, 0.16, Inputs));
        }
        FKorvathMeshContactCache Cache;
        FKorvathMeshContactCounters Counters;
        for (int Round = 0; Round < 2; ++Round)
        {
            for (const FPlace& Place : Places)
            {
                Solve(D, Place, Place.Center, Cache, Counters);
            }
        }
        // Back and forth over the last few places: the history restores them.
        for (int Call = 0; Call < 12; ++Call)
        {
            const FPlace& Place = Places[Places.size() - 1 - static_cast<std::size_t>(Call % 3)];
            Solve(D, Place, Place.Center, Cache, Counters);
        }
        AddCounters(D, Counters);
    }
    // Over a bent stretch the sourced set goes through the cell-result cache; over a flat one it does not.
    bool bCellCacheUsed = false;
    for (const double Along : {20.0, 60.0})
    {
        FPlace Place = PlaceAt(Along, 0.8, 0.0, 0.4, Inputs);
        AddSceneBox(Place.Triangles, Place.Center + Place.Step * 40.0, Inputs);
        FKorvathMeshContactCache Cache;
        FKorvathMeshContactCounters Counters;
        for (int Call = 0; Call < 160; ++Call)
        {
            Solve(D, Place, Place.Center + Place.Step * static_cast<double>(Call % 80), Cache, Counters);
        }
        AddCounters(D, Counters);
        bCellCacheUsed = bCellCacheUsed || Cache.CellCache != nullptr;
    }
    EXPECT_TRUE(bCellCacheUsed) << "no sourced drive used the cell-result cache";
}

// A wheel driven round part of the loop through the region dispatcher, as the vehicle model calls it.
void RunDispatchScenario(FDigest& D)
{
    FKorvathRegionContactContext Context;
    FKorvathMeshContactCounters Counters;
    const std::vector<FKorvathContactTriangle> Gathered;
    for (int Call = 0; Call < 900; ++Call)
    {
        const double Along = 10.0 + 0.011 * Call;
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(GetExhibitionLayout(), 0, Along);
        const FKorvathCourseVector Axis{-Frame.Tangent.Y, Frame.Tangent.X, 0.02};
        const double X = Frame.X + 0.8 * Axis.X;
        const double Y = Frame.Y + 0.8 * Axis.Y;
        const FKorvathSurfaceSample Ground = SampleCourseSurface(ExhibitionCourseSurface(), X, Y, Frame.Z + 1.0);
        const FKorvathCourseVector Center{X, Y, Ground.Height + Radius - 0.015};
        FKorvathWheelContactResult Result;
        SolveWheelContact(Context, Result, &ExhibitionCourseSurface(), Center, Axis, Radius, Width, Gathered,
                          &Counters);
        AddResult(D, Result);
    }
    AddCounters(D, Counters);
    EXPECT_GT(Context.CreaseResults, 0u) << "the drive never took the crease path";
    EXPECT_GT(Context.NoCreaseCalls, 0u) << "the drive never took the region path";
}
} // namespace

TEST(KorvathMeshContact, ExhibitionRunsKeepTheirPinnedDigest)
{
    if (!UseAvxQuadrature())
    {
        GTEST_SKIP() << "the digests are pinned for the 256-bit quadrature build";
    }
    GetTyreProfileTable();
    FDigest Inputs;
    FDigest Results;
    RunDirectScenarios(Results, Inputs);
    RunDispatchScenario(Results);
    EXPECT_EQ(Inputs.Value, 0xdce5cd0bb15ac824ull) << std::hex << "the course's triangles changed: " << Inputs.Value;
    EXPECT_EQ(Results.Value, 0xd91dce1fdc7900aaull) << std::hex << "results: " << Results.Value;
}
