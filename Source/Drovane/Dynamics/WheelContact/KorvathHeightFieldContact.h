// Wheel contact against ground known only through point samples (the course surface or the built-in test
// ground): a 0.04 m sample grid under the footprint, corrected by the exact plane integral where the ground is
// one plane.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"

struct FKorvathGroundSampleContext;

// Fills Result for the tyre at Center (m, world) with radius Radius and width TireWidth (m). Axis is normalised
// in place (length floored at 1e-12). A non-finite or unreasonably far centre or axis leaves the defaults.
// Reads the process-wide tyre profile table and processor flag: build both before running wheels in parallel.
void SolveWheelHeightFieldContact(FKorvathWheelContactResult& Result, const FKorvathCourseVector& Center,
                                  FKorvathCourseVector& Axis, double Radius, double TireWidth,
                                  const FKorvathGroundSampleContext& Context);
