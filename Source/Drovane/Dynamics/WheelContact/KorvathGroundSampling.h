// Ground under a plan point as the vehicle model sees it: the bound course surface or, with none bound,
// the built-in test area, with the step's wheel ground, when it samples, consulted on top.
#pragma once

#include "Drovane/Course/KorvathSurfaceSample.h"

#include <cstddef>
#include <cstdint>

struct FKorvathCourseSurface;
struct FKorvathSurfaceSampleCache;
class IKorvathWheelGround;

// What one contact solve hands to SampleGround; the solve owns the cache and the height limit.
struct FKorvathGroundSampleContext
{
    const FKorvathCourseSurface* World = nullptr; // the bound course surface; null: the built-in test area
    IKorvathWheelGround* Ground = nullptr;        // asked about every sample when given
    std::int32_t WheelIndex = 0;                  // the wheel whose contact samples, as Ground is told
    const double* HeightLimit = nullptr;          // m, world z: highest ground top a course query may report
    FKorvathSurfaceSampleCache* Cache = nullptr;  // lets consecutive samples of one solve reuse the last cell
};

// Resets one record to the physics-side default ground: height 0, friction 0.95, rolling 0.014, normal up.
// Differs on purpose from the course model's own default (MakeDefaultSurfaceSample).
void ResetPhysicsSurfaceSample(FKorvathSurfaceSample& Sample);

// Fills Count records with the physics-side default ground.
void FillPhysicsSurfaceSamples(FKorvathSurfaceSample* Samples, std::size_t Count);

// The ground at the world point's x and y; z is only passed on to the wheel ground. Safe to call from several
// threads at once as long as each caller has its own cache and no wheel ground is given.
FKorvathSurfaceSample SampleGround(const FKorvathGroundSampleContext& Context, const FKorvathCourseVector& Point);

// Whether SampleGround would answer one and the same record at every point of the closed plan box
// [MinX, MaxX] x [MinY, MaxY] (m); Sample then receives it. Only the built-in test area without a wheel ground is
// ever proven uniform (flat ground of one material, the normal's difference stencil included); false proves nothing.
bool SampleUniformGround(const FKorvathGroundSampleContext& Context, double MinX, double MaxX, double MinY, double MaxY,
                         FKorvathSurfaceSample& Sample);

// Height of the built-in test area (m): the relief triangulated on a 0.5 m grid; -10000 outside
// x in [-90, 150], y in [-65, 65] and for a NaN coordinate.
double TestAreaHeight(double X, double Y);

// The analytic relief of the test area (m): humps, a ridge and corrugations on an otherwise flat plane.
double ProceduralGroundHeight(double X, double Y);
