/*
 * Combines the course's answer for a point with a downward ray into the physics scene, working in
 * metres and converting to centimetres for each engine call. A wheel query first tries to prove
 * from the query boxes that a ray could not change the answer, and casts only when that fails; the
 * chassis sample casts without trying. The boxes are shared state: their bounds and overlap
 * results must be in place before a query, and the course top found on demand is cached in them.
 * The verification sweep overwrites box 0 while it runs, so queries for real wheels must not be
 * mixed with it.
 */
#include "Drovane/Vehicle/SceneContact/KorvathSceneGroundQueries.h"

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
// The body's surface velocity at a world point (cm) in m/s, and its spin; static bodies leave the sample's own.
void TakeBodyMotion(const FPhysicsBody& Body, const FVector& Point, FKorvathSurfaceSample& Sample)
{
    if (Body.GetParticleType() == EParticleType::Static)
    {
        return;
    }
    const FVector V = Body.GetVelocityAtPoint(Point);
    const FVector& W = Body.GetW();
    // Linear velocity goes from cm/s to m/s; the spin below contains no length and is copied
    // unscaled.
    Sample.Velocity = {V.X * 0.01, V.Y * 0.01, V.Z * 0.01};
    Sample.AngularVelocity = {W.X, W.Y, W.Z};
}

std::optional<FPhysicsQueryHit> CastDown(const FPhysicsScene& Scene, const IPhysicsQueryFilter& Filter, double X,
                                         double Y, double Top, double Length)
{
    // Written as a negated comparison so that a NaN length is rejected along with zero and
    // negative ones.
    if (!(Length > 0.0) || !std::isfinite(Length) || !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Top))
    {
        return std::nullopt;
    }
    std::optional<FPhysicsQueryHit> Hit =
        Scene.Raycast(FVector(X * 100.0, Y * 100.0, Top * 100.0), FVector(0.0, 0.0, -1.0), Length * 100.0, Filter);
    // Callers dereference the body of a returned hit without checking it, so a hit without a body
    // counts as a miss.
    if (Hit && (Hit->HitType != EQueryHitType::Block || Hit->Body == nullptr))
    {
        return std::nullopt;
    }
    return Hit;
}

bool SameGround(const FKorvathSurfaceSample& A, const FKorvathSurfaceSample& B)
{
    // Exact equality works because a ray that finds nothing returns an unchanged copy of the
    // sample, so even a tiny difference means the ray replaced it.
    return A.Height == B.Height && A.Normal == B.Normal && A.Friction == B.Friction &&
           A.RollingResistance == B.RollingResistance && A.SurfaceKind == B.SurfaceKind && A.Source == B.Source &&
           A.Velocity == B.Velocity && A.Reserved == B.Reserved;
}
} // namespace

double GetSceneShapeFriction(const FPhysicsBody& Body, std::int32_t ShapeIndex)
{
    if (ShapeIndex < 0 || ShapeIndex >= Body.GetShapeCount())
    {
        return KorvathSceneBodyFriction;
    }
    const double Friction = Body.GetShape(ShapeIndex).Material.Friction;
    // The finite test has to come first, since clamping would pass a NaN through. A friction of
    // 3.7 becomes 3.0, while NaN or infinity gives 0.85.
    return std::isfinite(Friction) ? std::clamp(Friction, 0.0, 3.0) : KorvathSceneBodyFriction;
}

FKorvathSceneGroundQueries::FKorvathSceneGroundQueries(const FPhysicsScene& InScene,
                                                       const IPhysicsQueryFilter& InRayFilter,
                                                       const FKorvathCourseSurface* InCourse,
                                                       std::array<FKorvathWheelQueryBox, 4>& InBoxes, double InRadius,
                                                       const FKorvathSceneQueryOptions& InOptions,
                                                       FKorvathSceneQueryCounters& InCounters)
    : Scene(InScene), RayFilter(InRayFilter), Course(InCourse), Boxes(InBoxes), Radius(InRadius), Options(InOptions),
      Counters(InCounters)
{
}

void FKorvathSceneGroundQueries::CountRegionQuery()
{
    Counters.RegionQueries += 1;
    StepRegionQueries += 1;
}

double FKorvathSceneGroundQueries::CourseTopOf(std::size_t BoxIndex)
{
    FKorvathWheelQueryBox& Held = Boxes[BoxIndex];
    // NaN marks a top not yet computed, so the course is searched once per box. Course must not be
    // null here. The bounds grow by 0.2 mm, the same margin as the small square tested in
    // QuerySceneGround.
    if (std::isnan(Held.CourseTop))
    {
        Held.CourseTop =
            GetMaxSurfaceHeightInBox(*Course, Held.MinX / 100.0 - 2e-4, Held.MinY / 100.0 - 2e-4,
                                     Held.MaxX / 100.0 + 2e-4, Held.MaxY / 100.0 + 2e-4, Held.MaxZ / 100.0);
    }
    return Held.CourseTop;
}

FKorvathSurfaceSample FKorvathSceneGroundQueries::CastGroundRay(const FKorvathCourseVector& Point, double Top,
                                                                const FKorvathSurfaceSample& Sample) const
{
    // The ray ends at the course or 1.5 radii below the point, whichever is higher. With Point.Z
    // 10.0, Radius 0.3 and course height 9.8, the limits are 9.55 and 9.8, so from Top 10.1 the
    // ray is 0.3 m long.
    const double Floor = std::max(Point.Z - 1.5 * Radius, Sample.Height);
    const std::optional<FPhysicsQueryHit> Hit = CastDown(Scene, RayFilter, Point.X, Point.Y, Top, Top - Floor);
    if (!Hit)
    {
        return Sample;
    }
    const double HitHeight = Hit->Position.Z * 0.01;
    // A hit counts only if its face is less than about 84 degrees from level, lies at least 1 mm
    // below the ray's start and rises more than 2 mm above the course. The negated forms also turn
    // away NaN.
    if (!(Hit->Normal.Z >= 0.1) || !(Hit->Distance * 0.01 >= 0.001) || !(HitHeight > Sample.Height + 0.002))
    {
        return Sample;
    }
    // Starting from a copy keeps the fields not set below, including the course's velocity when
    // the body is static.
    FKorvathSurfaceSample Out = Sample;
    Out.Height = HitHeight;
    Out.Normal = {Hit->Normal.X, Hit->Normal.Y, Hit->Normal.Z};
    Out.Friction = GetSceneShapeFriction(*Hit->Body, Hit->ShapeIndex);
    Out.RollingResistance = KorvathSceneBodyRollingResistance;
    Out.SurfaceKind = 0;
    Out.Source = Hit->Body;
    TakeBodyMotion(*Hit->Body, Hit->Position, Out);
    return Out;
}

FKorvathSurfaceSample FKorvathSceneGroundQueries::QuerySceneGround(const FKorvathCourseVector& Point, double Top,
                                                                   const FKorvathSurfaceSample& Sample, bool bCourseHit,
                                                                   std::int32_t WheelIndex)
{
    const double Floor = std::max(Point.Z - 1.5 * Radius, Sample.Height);
    if (Top <= Floor + 0.001)
    {
        return Sample;
    }
    if (!Options.bReference)
    {
        constexpr std::size_t None = 4;
        std::size_t Taken = None;
        const std::int32_t First = std::max(WheelIndex, 0);
        for (std::int32_t Step = 0; Step < 4 && Taken == None; ++Step)
        {
            // Wraps round so that every box is tried once: wheel 2 looks at boxes 2, 3, 0 and 1.
            const std::size_t Index = static_cast<std::size_t>((First + Step) % 4);
            const FKorvathWheelQueryBox& Box = Boxes[Index];
            const double X = 100.0 * Point.X;
            const double Y = 100.0 * Point.Y;
            // The box must have found no body and must enclose the whole ray, from Top down to
            // Floor, with 0.01 cm to spare at the bottom; otherwise a body could sit on the part
            // outside it.
            if (Box.bNoSceneHits && 100.0 * Top >= Box.HeightThreshold && 100.0 * Top <= Box.MaxZ &&
                100.0 * Floor - 0.01 >= Box.MinZ && Box.MinX <= X && X <= Box.MaxX && Box.MinY <= Y && Y <= Box.MaxY)
            {
                Taken = Index;
            }
        }
        if (Taken != None && Course != nullptr)
        {
            // H is the lowest height at which a hit would count, capped at Top. An empty box is
            // not enough to skip: one of the three course tests must hold too. For a sample at 1.2
            // and Top 1.5, H is 1.202, so a course top of 1.201 allows the skip. The order puts
            // the flag and the cached top before the local search.
            const double H = std::min(Sample.Height + 0.002, Top);
            const bool bSkip =
                bCourseHit || H >= CourseTopOf(Taken) ||
                IsAboveSurfaceInBox(*Course, Point.X - 2e-4, Point.Y - 2e-4, Point.X + 2e-4, Point.Y + 2e-4, H, Top);
            if (bSkip)
            {
                Counters.Skipped += 1;
                StepSkipped += 1;
                if (Options.bVerify)
                {
                    // This ray is left out of the ray counts and its result is only compared, so
                    // turning verification on does not change the ground returned.
                    const FKorvathSurfaceSample Reference = CastGroundRay(Point, Top, Sample);
                    Counters.Compared += 1;
                    if (!SameGround(Reference, Sample))
                    {
                        Counters.ComparisonFailures += 1;
                    }
                }
                return Sample;
            }
        }
    }
    Counters.Rays += 1;
    StepRays += 1;
    return CastGroundRay(Point, Top, Sample);
}

FKorvathSurfaceSample FKorvathSceneGroundQueries::SampleTrackSurface(double X, double Y, double Top)
{
    FKorvathSurfaceSample Base;
    if (Course != nullptr)
    {
        Base = SampleCourseSurface(*Course, X, Y, Top);
    }
    else
    {
        Base.Height = 0.0;
        Base.Friction = 0.95;
        Base.RollingResistance = 0.014;
        Base.Normal = {0.0, 0.0, 1.0};
    }
    // The 1 mm minimum keeps the length positive when Top is at or below the course, where
    // CastDown would otherwise refuse to cast.
    const std::optional<FPhysicsQueryHit> Hit =
        CastDown(Scene, RayFilter, X, Y, Top, std::max(Top - Base.Height, 0.001));
    Counters.Rays += 1;
    StepRays += 1;
    if (Hit && Hit->Normal.Z > 0.1 && Hit->Position.Z * 0.01 > Base.Height + 0.001)
    {
        Base.Height = Hit->Position.Z * 0.01;
        Base.Normal = {Hit->Normal.X, Hit->Normal.Y, Hit->Normal.Z};
        // The body's motion goes into a copy so that only its linear velocity is taken over; spin,
        // friction and source stay those of the base.
        FKorvathSurfaceSample Moving = Base;
        TakeBodyMotion(*Hit->Body, Hit->Position, Moving);
        Base.Velocity = Moving.Velocity;
    }
    return Base;
}

void FKorvathSceneGroundQueries::RunVerificationSweep(const IPhysicsQueryFilter& VerificationFilter,
                                                      const FGroundFilter& Filter)
{
    // Without a filter or without course triangles there is nothing to check against.
    if (Course == nullptr || Course->TopTriangles.empty() || !Filter)
    {
        return;
    }
    static constexpr double Offsets[6] = {-0.34, -0.1, -0.001, 0.001, 0.1, 0.6}; // m
    const std::vector<FKorvathCourseTriangle>& Triangles = Course->TopTriangles;
    // Box 0 is lent to the test columns because the shortcut reads its boxes from this array.
    FKorvathWheelQueryBox Saved = std::move(Boxes[0]);
    std::vector<FPhysicsQueryHit> Hits;
    for (int Sample = 0; Sample < 32; ++Sample)
    {
        // The lifetime counter makes each step continue where the last one stopped. As 7919 is
        // prime, the stride reaches every triangle unless their number is a multiple of it; with
        // 1000 triangles, samples 1 and 2 take triangles 919 and 838.
        const std::uint64_t N = Counters.SweepSamples;
        Counters.SweepSamples += 1;
        const FKorvathCourseTriangle& Triangle = Triangles[static_cast<std::size_t>((7919u * N) % Triangles.size())];
        FKorvathCourseVector Point = N % 3 == 0 ? Triangle.V0 : (Triangle.V0 + Triangle.V1 + Triangle.V2) * (1.0 / 3.0);
        // The offset changes every three samples, so each one meets a corner and two centroids.
        // Sample 7 is a centroid with offset index 2, 1 mm below the surface.
        const double H = Point.Z + Offsets[(N / 3) % 6];
        const FKorvathSurfaceSample CourseSample = SampleCourseSurface(*Course, Point.X, Point.Y, H);
        // Uses the same lowered point height that is passed to Filter below, so the column is
        // built around the floor QuerySceneGround derives for that point.
        const double Floor = std::max(H - 0.025 - 1.5 * Radius, CourseSample.Height);
        if (!(H > Floor + 0.001))
        {
            continue;
        }
        FKorvathWheelQueryBox& Column = Boxes[0];
        Column = FKorvathWheelQueryBox();
        Column.MinX = 100.0 * Point.X - 1.0;
        Column.MaxX = 100.0 * Point.X + 1.0;
        Column.MinY = 100.0 * Point.Y - 1.0;
        Column.MaxY = 100.0 * Point.Y + 1.0;
        Column.MinZ = 100.0 * Floor - 1.0;
        Column.MaxZ = 100.0 * H + 1.0;
        Column.HeightThreshold = 100.0 * H;
        // Being far above any course, this value stops CourseTopOf from computing one and makes
        // its test fail, leaving the skip to the local surface test.
        Column.CourseTop = 1e100;
        Column.bValid = true;
        Hits.clear();
        const FVector Center((Column.MinX + Column.MaxX) * 0.5, (Column.MinY + Column.MaxY) * 0.5,
                             (Column.MinZ + Column.MaxZ) * 0.5);
        const FVector Half((Column.MaxX - Column.MinX) * 0.5, (Column.MaxY - Column.MinY) * 0.5,
                           (Column.MaxZ - Column.MinZ) * 0.5);
        Scene.OverlapBox(Center, Half, FQuat::Identity, VerificationFilter, Hits);
        CountRegionQuery();
        Column.bNoSceneHits = Hits.empty();
        Point.Z = H - 0.025;
        // The returned sample is dropped; what matters is the comparison counted inside the query
        // when verification is on.
        Filter(Point, H, CourseSample);
    }
    Boxes[0] = std::move(Saved);
}
