// Ground under a wheel sample point from the physics scene: a downward ray that finds scene bodies above the
// course, the shortcut that skips the ray where a wheel's query box proved no body is there, the probe under the
// chassis, and a sweep that checks the shortcut against real rays. One instance lives for one physics step, on
// the physics thread inside the vehicle lock.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneQueryCounters.h"
#include "Drovane/Vehicle/SceneContact/KorvathWheelQueryBox.h"

#include <array>
#include <cstdint>
#include <functional>

struct FKorvathCourseSurface;
class FPhysicsBody;
class FPhysicsScene;
class IPhysicsQueryFilter;

// A wheel on a scene body: the friction taken when the body's shape has no usable material friction, and the
// rolling resistance of bare ground.
inline constexpr double KorvathSceneBodyFriction = 0.85;
inline constexpr double KorvathSceneBodyRollingResistance = 0.016;

// The material friction of Body's shape ShapeIndex held to [0, 3]; KorvathSceneBodyFriction for a shape index out
// of range or a friction that is not a number.
double GetSceneShapeFriction(const FPhysicsBody& Body, std::int32_t ShapeIndex);

// The three query switches read at BeginPlay.
struct FKorvathSceneQueryOptions
{
    bool bVerify = false;      // KorvathVerifySceneQueries: check every skipped ray against a real one
    bool bReference = false;   // KorvathReferenceSceneQueries: never skip a ray
    bool bVerifySweep = false; // KorvathVerifySceneSweep: with bVerify, 32 sweep samples per step
};

class FKorvathSceneGroundQueries
{
public:
    using FGroundFilter = std::function<FKorvathSurfaceSample(const FKorvathCourseVector& Point, double HeightLimit,
                                                              const FKorvathSurfaceSample& Base)>;

    // Course may be null (off-course). Boxes are read at each query; Counters are the actor's lifetime counters, to
    // which this step's counts are added as they happen. Radius is the tyre's (m).
    FKorvathSceneGroundQueries(const FPhysicsScene& Scene, const IPhysicsQueryFilter& RayFilter,
                               const FKorvathCourseSurface* Course, std::array<FKorvathWheelQueryBox, 4>& Boxes,
                               double Radius, const FKorvathSceneQueryOptions& Options,
                               FKorvathSceneQueryCounters& Counters);

    // The ground for a sample point (m) with tops at most Top (m), Sample being the course's answer there;
    // bCourseHit says that answer holds over a small square around the point. The shortcut looks for a box holding
    // the point from the box of wheel WheelIndex on (from box 0 for a negative index), the likeliest to hold it.
    FKorvathSurfaceSample QuerySceneGround(const FKorvathCourseVector& Point, double Top,
                                           const FKorvathSurfaceSample& Sample, bool bCourseHit,
                                           std::int32_t WheelIndex);
    // Sample replaced by the scene body a downward ray meets above it, if any.
    FKorvathSurfaceSample CastGroundRay(const FKorvathCourseVector& Point, double Top,
                                        const FKorvathSurfaceSample& Sample) const;
    // The course (or flat default ground) under (X, Y) improved by one scene ray; for the chassis ground probe.
    FKorvathSurfaceSample SampleTrackSurface(double X, double Y, double Top);
    // 32 course points checked against the shortcut through Filter (the scene's ground query without the course
    // hit flag); box 0 is borrowed for a 2 cm column and restored afterwards. Does nothing without a course, with
    // an empty one or without a filter.
    void RunVerificationSweep(const IPhysicsQueryFilter& VerificationFilter, const FGroundFilter& Filter);

    // Counts one box overlap run against the scene.
    void CountRegionQuery();

    // This step's counts, for the profiler.
    std::uint64_t GetStepRays() const { return StepRays; }
    std::uint64_t GetStepSkipped() const { return StepSkipped; }
    std::uint64_t GetStepRegionQueries() const { return StepRegionQueries; }

private:
    // CourseTop of Boxes[BoxIndex], found from the course on the first query that needs it.
    double CourseTopOf(std::size_t BoxIndex);

    const FPhysicsScene& Scene;
    const IPhysicsQueryFilter& RayFilter;
    const FKorvathCourseSurface* Course;
    std::array<FKorvathWheelQueryBox, 4>& Boxes;
    double Radius;
    FKorvathSceneQueryOptions Options;
    FKorvathSceneQueryCounters& Counters;
    std::uint64_t StepRays = 0;
    std::uint64_t StepSkipped = 0;
    std::uint64_t StepRegionQueries = 0;
};
