// What the vehicle model asks of the world around its wheels during one step, beyond its bound course surface:
// the ground under sample points, the triangles a wheel's contact is solved against, which wheels stand where
// those could not be made, and who may run the wheel contacts as parallel jobs. The owner passes one to each Step.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelJobFunction.h"

#include <cstdint>
#include <vector>

struct FKorvathMeshContactCounters;

// The services a ground offers for one step; the model asks once at the start of every step.
struct FKorvathWheelGroundOffer
{
    bool bSamples = false;   // SampleGround sees every ground sample (so no patch of the test area counts as uniform)
    bool bTriangles = false; // GatherContactTriangles supplies the wheels' triangles; without a course bound each
                             // wheel is then solved against them over flat base ground at z = 0
    bool bWheelJobs = false; // RunWheelJobs may run the four contacts as jobs; only used with a course bound
    FKorvathMeshContactCounters* Counters = nullptr; // the contact solvers add their counts into it; null: none
};

// Threads: the model makes every call on the thread that runs Step, one call at a time, also while wheel jobs run
// on other threads (a job reads only the course surface and the triangles gathered before the jobs started). The
// wheel index of a call is 0-3: front left, front right, rear left, rear right. A call answers as a ground with
// nothing beyond the course would, so a ground overrides only the services its offer names.
class IKorvathWheelGround
{
public:
    virtual ~IKorvathWheelGround() = default;

    virtual FKorvathWheelGroundOffer GetOffer() const = 0;

    // The ground at Point (m, world) under wheel WheelIndex, Base being the course's (or the test area's) answer
    // with tops at most HeightLimit (m); bCourseHit: the course's answer holds over a small square around the point.
    virtual FKorvathSurfaceSample SampleGround(std::int32_t WheelIndex, const FKorvathCourseVector& Point,
                                               double HeightLimit, const FKorvathSurfaceSample& Base, bool bCourseHit)
    {
        return Base;
    }

    // Appends the triangles for wheel WheelIndex at Center (m, world) spinning about Axis (world), tyre Radius and
    // Width (m).
    virtual void GatherContactTriangles(std::int32_t WheelIndex, const FKorvathCourseVector& Center,
                                        const FKorvathCourseVector& Axis, double Radius, double Width,
                                        std::vector<FKorvathContactTriangle>& Triangles)
    {
    }

    // True: wheel WheelIndex stands where its triangles are incomplete, so its contact samples the ground instead.
    virtual bool IsRegionUnsupported(std::int32_t WheelIndex) { return false; }

    // Runs Job(JobRecord, Wheel) for wheels 0-3, possibly on other threads, and returns when every job it started
    // has finished; a wheel it leaves is solved on the calling thread afterwards.
    virtual void RunWheelJobs(FKorvathWheelJobFunction Job, void* JobRecord) {}
};
