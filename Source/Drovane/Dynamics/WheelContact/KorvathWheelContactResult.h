// One wheel's contact answer, shared by both contact solvers, the substep and the tyre forces, with the
// routines that grow and finish its per-surface patch list.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchIntegral.h"
#include "Drovane/Dynamics/WheelContact/KorvathPhysicsSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathSurfacePatch.h"
#include "Drovane/Dynamics/WheelContact/KorvathTreadZoneContact.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Written by one solve on one thread and handed over whole; the result owns its patch list.
struct FKorvathWheelContactResult
{
    // Fraction-weighted ground under the tyre: friction, rolling resistance, reserved value and velocities
    // summed over the zones; Source and SurfaceKind of the largest zone; Height = ContactPoint.Z;
    // Normal = ContactNormal.
    FKorvathSurfaceSample Surface = MakePhysicsSurfaceSample();
    FKorvathCourseVector ContactPoint;                 // m, world, fraction-weighted
    FKorvathCourseVector ContactNormal{0.0, 0.0, 1.0}; // unit, out of the ground
    double Depth = 0.0;                                // m, [0, 0.3 r]: equivalent flat-ground penetration
    double DepthGradientLength = 1.0;                  // length of DepthGradient, at least 1e-9
    double DepthSquared = 0.0; // m^2: Depth^2 up to 0.3 r, beyond it 0.6 r d - 0.09 r^2 of the uncapped depth d
    std::array<FKorvathTreadZoneContact, 3> Zones; // toward -Axis, middle, toward +Axis
    std::int32_t ActiveZones = 0;                  // [0, 3]: zones with a positive fraction
    bool HasSource = false;                        // some contributing sample had a non-null Source
    FKorvathCourseVector DepthGradient;            // d Depth / d centre translation
    FKorvathCourseVector DepthRotationGradient;    // m/rad: d Depth / d small rotation about the centre
    // Moment of a unit contact force about the contact point:
    // -DepthRotationGradient / DepthGradientLength - (ContactPoint - centre) x ContactNormal.
    FKorvathCourseVector ContactMoment;
    double CamberFactor = 1.0;                 // sqrt(max(1 - (Axis . ContactNormal)^2, 0))
    std::vector<FKorvathSurfacePatch> Patches; // one per distinct surface Source, in insertion order
};

// Restores every default; the patch list is emptied but keeps its storage.
void ResetWheelContactResult(FKorvathWheelContactResult& Result);

// The patch whose sample has the same Source (first match in insertion order); when none, a default patch with
// Sample and SamplePoint is appended. The reference stays valid until the next append.
FKorvathSurfacePatch& FindOrAddSurfacePatch(FKorvathWheelContactResult& Result, const FKorvathSurfaceSample& Sample,
                                            const FKorvathCourseVector& SamplePoint);

// The same search, answering the patch's position in Result.Patches.
std::size_t FindOrAddSampleSurfacePatch(FKorvathWheelContactResult& Result, const FKorvathSurfaceSample& Sample,
                                        const FKorvathCourseVector& SamplePoint);

// Adds Contribution into Accumulator and its push into the sample's patch: Force -= CenterGradient,
// Moment += -RotationGradient - Center x CenterGradient, Centroid += max(Weight, 0) ContactPoint.
void AccumulateContactSample(FKorvathPatchIntegral& Accumulator, FKorvathWheelContactResult& Result,
                             const FKorvathCourseVector& Center, const FKorvathPatchIntegral& Contribution,
                             const FKorvathSurfaceSample& Sample, const FKorvathCourseVector& SamplePoint,
                             const FKorvathCourseVector& ContactPoint, double Weight);

// Finishes the patches of a sampled-ground solve once DepthGradient and DepthRotationGradient are known:
// scales Force and Moment by Scale (penetration units to depth units), turns Centroid into the mean point,
// carries each sample's velocity there and spreads the residual so that the forces add up to -DepthGradient.
void FinishHeightFieldSurfacePatches(FKorvathWheelContactResult& Result, const FKorvathCourseVector& Center,
                                     double Scale);
