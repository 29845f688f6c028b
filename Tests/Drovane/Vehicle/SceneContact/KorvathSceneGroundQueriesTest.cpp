#include "Drovane/Vehicle/SceneContact/KorvathSceneGroundQueries.h"

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneQueryFilter.h"
#include "Engine/Physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
constexpr double TyreRadius = 0.4; // m

FPhysicsBody* AddBody(FPhysicsScene& Scene, EParticleType Type, std::shared_ptr<const FImplicitObject> Geometry,
                      const FVector& Location, double Friction = 0.7)
{
    FPhysicsShape Shape;
    Shape.Geometry = std::move(Geometry);
    Shape.Material.Friction = Friction;
    FPhysicsBodySettings Settings;
    Settings.Type = Type;
    Settings.Transform = FTransform(Location);
    Settings.bEnableGravity = false;
    return Scene.CreateBody(Settings, {Shape});
}

std::shared_ptr<const FImplicitObject> Slab(double HalfX, double HalfY, double HalfZ)
{
    return FImplicitObject::MakeBox(FVector(-HalfX, -HalfY, -HalfZ), FVector(HalfX, HalfY, HalfZ));
}

const FKorvathCourseSurface& BasicCourse()
{
    static const FKorvathCourseSurface Surface = []
    {
        FKorvathCourseSurface Built;
        BuildCourseSurface(Built, GetBasicTestLayout());
        return Built;
    }();
    return Surface;
}

// A wheel box around (X, Y) (m) over the course at Ground (m) that found no bodies.
FKorvathWheelQueryBox EmptyBoxAround(const FKorvathCourseSurface& Course, double X, double Y, double Ground)
{
    FKorvathWheelQueryBox Box;
    Box.MinX = 100.0 * X - 50.0;
    Box.MaxX = 100.0 * X + 50.0;
    Box.MinY = 100.0 * Y - 50.0;
    Box.MaxY = 100.0 * Y + 50.0;
    Box.MinZ = 100.0 * Ground - 200.0;
    Box.MaxZ = 100.0 * Ground + 300.0;
    Box.HeightThreshold = 100.0 * Ground - 100.0;
    Box.bValid = true;
    Box.bNoSceneHits = true;
    Box.CourseTop = GetMaxSurfaceHeightInBox(Course, Box.MinX / 100.0, Box.MinY / 100.0, Box.MaxX / 100.0,
                                             Box.MaxY / 100.0, Box.MaxZ / 100.0);
    return Box;
}
} // namespace

// What a downward ray makes of the bodies under a sample point: a body's top replaces the course sample, with the
// shape's friction and the body's surface motion; walls, tops at most 2 mm above the sample and empty columns
// leave it as it was.
TEST(KorvathSceneGroundQueries, GroundRayTakesOnlyTopsWellAboveTheSample)
{
    FPhysicsScene Scene;
    const FPhysicsBody* Crate = AddBody(Scene, EParticleType::Static, Slab(50, 50, 25), FVector(0, 0, 25), 4.5);
    AddBody(Scene, EParticleType::Static, Slab(50, 50, 0.1), FVector(300, 0, 0.1));
    const std::vector<FVector> Wall = {{600, -50, 0}, {601, -50, 100}, {601, 50, 100}, {600, 50, 0}};
    AddBody(Scene, EParticleType::Static,
            FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Wall, std::vector<std::int32_t>{0, 1, 2, 0, 2, 3})),
            FVector());
    FPhysicsBody* Lift = AddBody(Scene, EParticleType::Kinematic, Slab(50, 50, 10), FVector(900, 0, 20));
    Lift->SetV(FVector(100, 0, 50));
    FPhysicsBody* Turntable = AddBody(Scene, EParticleType::Rigid, Slab(50, 50, 10), FVector(1200, 0, 20));
    Turntable->SetW(FVector(0, 0, 2));

    const FKorvathSceneQueryFilter Filter(nullptr, nullptr, 0, false);
    std::array<FKorvathWheelQueryBox, 4> Boxes;
    FKorvathSceneQueryCounters Counters;
    FKorvathSceneGroundQueries Queries(Scene, Filter, nullptr, Boxes, TyreRadius, {}, Counters);

    FKorvathSurfaceSample Course;
    Course.Friction = 1.0;
    Course.Normal = {0, 0, 1};
    struct FCase
    {
        const char* Name;
        double X; // m
        double Y; // m
        double Height;
        double Friction;
        FKorvathCourseVector Velocity;
        bool bFromBody;
    };
    const FCase Cases[] = {
        {"crate", 0.0, 0.0, 0.5, 3.0, {}, true},
        {"plate 2 mm up", 3.0, 0.0, 0.0, 1.0, {}, false},
        {"wall", 6.005, 0.0, 0.0, 1.0, {}, false},
        {"empty column", 20.0, 0.0, 0.0, 1.0, {}, false},
        {"moving lift", 9.0, 0.0, 0.3, 0.7, {1.0, 0.0, 0.5}, true},
        {"spinning turntable", 12.0, 0.25, 0.3, 0.7, {-0.5, 0.0, 0.0}, true},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathSurfaceSample Out = Queries.CastGroundRay({Case.X, Case.Y, 0.3}, 1.0, Course);
        EXPECT_NEAR(Out.Height, Case.Height, 1e-9) << Case.Name;
        EXPECT_NEAR(Out.Friction, Case.Friction, 1e-12) << Case.Name;
        EXPECT_EQ(Out.Source != nullptr, Case.bFromBody) << Case.Name;
        EXPECT_NEAR(Out.Velocity.X, Case.Velocity.X, 1e-9) << Case.Name;
        EXPECT_NEAR(Out.Velocity.Y, Case.Velocity.Y, 1e-9) << Case.Name;
        EXPECT_NEAR(Out.Velocity.Z, Case.Velocity.Z, 1e-9) << Case.Name;
    }
    EXPECT_EQ(Queries.CastGroundRay({0.0, 0.0, 0.3}, 1.0, Course).Source, Crate);
}

// The ray shortcut: a wheel box that found no bodies answers a query inside it from the course alone, found from
// the asking wheel's box by walking the boxes; the reference switch, a box that saw bodies, a top below the
// box's threshold or a point outside every box cast the ray instead. With verification on, a skipped query that a
// ray would have answered differently counts as a comparison failure.
TEST(KorvathSceneGroundQueries, ShortcutSkipsRaysOnlyWhereABoxProvedTheSceneEmpty)
{
    const FKorvathCourseSurface& Course = BasicCourse();
    const FKorvathRecoveryPoint& Point = GetCourseRecoveryPoints(GetBasicTestLayout()).front();
    bool bCourseHit = false;
    const FKorvathSurfaceSample CourseSample =
        SampleCourseSurface(Course, Point.X, Point.Y, Point.Z + 0.5, &bCourseHit);
    const double Ground = CourseSample.Height;
    const FKorvathCourseVector At{Point.X, Point.Y, Ground + 0.3};

    struct FCase
    {
        const char* Name;
        bool bReference;
        bool bVerify;
        bool bSceneHits;
        bool bCrateUnseen;  // a body stands at the point that the box did not report
        std::int32_t Wheel; // whose box the search starts from
        int BoxSlot;
        double Top;       // m above the ground
        double Threshold; // m above the ground: the box's threshold for tops
        FKorvathCourseVector Offset;
        std::uint64_t Rays;
        std::uint64_t Skipped;
        std::uint64_t Failures;
    };
    const FCase Cases[] = {
        {"empty box", false, false, false, false, -1, 0, 0.5, -1.0, {}, 0, 1, 0},
        {"box found by wrapping", false, false, false, false, 3, 1, 0.5, -1.0, {}, 0, 1, 0},
        {"reference queries", true, false, false, false, -1, 0, 0.5, -1.0, {}, 1, 0, 0},
        {"box saw bodies", false, false, true, false, -1, 0, 0.5, -1.0, {}, 1, 0, 0},
        {"top below the threshold", false, false, false, false, -1, 0, 0.5, 0.6, {}, 1, 0, 0},
        {"point outside the box", false, false, false, false, -1, 0, 0.5, -1.0, {2.0, 0.0, 0.0}, 1, 0, 0},
        {"verified, agreeing", false, true, false, false, -1, 0, 0.5, -1.0, {}, 0, 1, 0},
        {"verified, body unseen", false, true, false, true, -1, 0, 0.5, -1.0, {}, 0, 1, 1},
    };
    for (const FCase& Case : Cases)
    {
        FPhysicsScene Scene;
        if (Case.bCrateUnseen)
        {
            AddBody(Scene, EParticleType::Static, Slab(20, 20, 5), FVector(At.X * 100.0, At.Y * 100.0, At.Z * 100.0));
        }
        const FKorvathSceneQueryFilter Filter(nullptr, nullptr, 0, false);
        std::array<FKorvathWheelQueryBox, 4> Boxes;
        Boxes[static_cast<std::size_t>(Case.BoxSlot)] = EmptyBoxAround(Course, Point.X, Point.Y, Ground);
        Boxes[static_cast<std::size_t>(Case.BoxSlot)].bNoSceneHits = !Case.bSceneHits;
        Boxes[static_cast<std::size_t>(Case.BoxSlot)].HeightThreshold = 100.0 * (Ground + Case.Threshold);
        FKorvathSceneQueryOptions Options;
        Options.bReference = Case.bReference;
        Options.bVerify = Case.bVerify;
        FKorvathSceneQueryCounters Counters;
        FKorvathSceneGroundQueries Queries(Scene, Filter, &Course, Boxes, TyreRadius, Options, Counters);
        const FKorvathCourseVector Where = At + Case.Offset;
        const FKorvathSurfaceSample Out =
            Queries.QuerySceneGround(Where, Ground + Case.Top, CourseSample, false, Case.Wheel);
        EXPECT_EQ(Counters.Rays, Case.Rays) << Case.Name;
        EXPECT_EQ(Counters.Skipped, Case.Skipped) << Case.Name;
        EXPECT_EQ(Counters.Compared, Case.bVerify ? Case.Skipped : 0u) << Case.Name;
        EXPECT_EQ(Counters.ComparisonFailures, Case.Failures) << Case.Name;
        EXPECT_EQ(Queries.GetStepRays(), Case.Rays) << Case.Name;
        EXPECT_EQ(Queries.GetStepSkipped(), Case.Skipped) << Case.Name;
        if (Case.Skipped > 0)
        {
            EXPECT_EQ(Out.Height, CourseSample.Height) << Case.Name;
        }
    }
}

// The self-check sweep: 32 samples per call over the course triangles, each through the scene's ground query,
// with wheel box 0 restored afterwards; an empty course or a missing filter does nothing (and never throws).
TEST(KorvathSceneGroundQueries, VerificationSweepChecksTheShortcutAndRestoresBoxZero)
{
    FPhysicsScene Scene;
    const FKorvathSceneQueryFilter Filter(nullptr, nullptr, 0, false);
    const FKorvathCourseSurface& Course = BasicCourse();
    const FKorvathCourseSurface Empty;
    FKorvathSceneQueryOptions Options;
    Options.bVerify = true;
    Options.bVerifySweep = true;

    for (const FKorvathCourseSurface* Surface : {&Course, &Empty})
    {
        std::array<FKorvathWheelQueryBox, 4> Boxes;
        Boxes[0].MinX = 123.0;
        Boxes[0].Triangles.resize(3);
        FKorvathSceneQueryCounters Counters;
        FKorvathSceneGroundQueries Queries(Scene, Filter, Surface, Boxes, TyreRadius, Options, Counters);
        int Calls = 0;
        const FKorvathSceneGroundQueries::FGroundFilter Hook =
            [&](const FKorvathCourseVector& Point, double Limit, const FKorvathSurfaceSample& Base)
        {
            ++Calls;
            return Queries.QuerySceneGround(Point, Limit, Base, false, -1);
        };
        EXPECT_NO_THROW(Queries.RunVerificationSweep(Filter, nullptr));
        EXPECT_NO_THROW(Queries.RunVerificationSweep(Filter, Hook));
        EXPECT_EQ(Boxes[0].MinX, 123.0);
        EXPECT_EQ(Boxes[0].Triangles.size(), 3u);
        if (Surface == &Empty)
        {
            EXPECT_EQ(Counters.SweepSamples, 0u);
            EXPECT_EQ(Calls, 0);
            continue;
        }
        EXPECT_EQ(Counters.SweepSamples, 32u);
        EXPECT_GT(Calls, 0);
        EXPECT_EQ(Counters.RegionQueries, static_cast<std::uint64_t>(Calls));
        EXPECT_GT(Counters.Compared, 0u);
        EXPECT_EQ(Counters.ComparisonFailures, 0u);
    }
}

// The chassis probe's sample: the course (or, off-course, flat ground at 0 with friction 0.95) with any scene top
// more than 1 mm above it, whose height, normal and motion it takes while the friction stays the ground's; each
// probe counts one ray.
TEST(KorvathSceneGroundQueries, TrackSurfaceProbeTakesSceneTopsOverTheGround)
{
    FPhysicsScene Scene;
    FPhysicsBody* Lift = AddBody(Scene, EParticleType::Kinematic, Slab(50, 50, 10), FVector(0, 0, 30), 2.0);
    Lift->SetV(FVector(0, 0, 40));
    const FKorvathSceneQueryFilter Filter(nullptr, nullptr, 0, false);
    std::array<FKorvathWheelQueryBox, 4> Boxes;
    FKorvathSceneQueryCounters Counters;
    FKorvathSceneGroundQueries Queries(Scene, Filter, nullptr, Boxes, TyreRadius, {}, Counters);
    struct FCase
    {
        const char* Name;
        double X; // m
        double Height;
        double Friction;
        double VelocityZ; // m/s
    };
    const FCase Cases[] = {{"over the lift", 0.0, 0.4, 0.95, 0.4}, {"open ground", 5.0, 0.0, 0.95, 0.0}};
    for (const FCase& Case : Cases)
    {
        const FKorvathSurfaceSample Out = Queries.SampleTrackSurface(Case.X, 0.0, 1.0);
        EXPECT_NEAR(Out.Height, Case.Height, 1e-9) << Case.Name;
        EXPECT_EQ(Out.Friction, Case.Friction) << Case.Name;
        EXPECT_EQ(Out.RollingResistance, 0.014) << Case.Name;
        EXPECT_NEAR(Out.Velocity.Z, Case.VelocityZ, 1e-12) << Case.Name;
        EXPECT_EQ(Out.Normal, (FKorvathCourseVector{0.0, 0.0, 1.0})) << Case.Name;
    }
    EXPECT_EQ(Counters.Rays, 2u);
}
