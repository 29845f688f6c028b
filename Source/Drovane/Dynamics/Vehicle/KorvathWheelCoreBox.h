// The collision core of each wheel at the static ride height: a box that depends on the configuration only,
// not on the live suspension, so that the wheel collision is rebuilt only when the geometry changes.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cstdint>

struct FKorvathWheelCoreBox
{
    FKorvathCourseVector Center;     // m, body coordinates (x forward, y right, z up)
    FKorvathCourseVector HalfExtent; // m, half sizes along body x, y, z
};

// Pure: the box of wheel 0..3 (FL, FR, RL, RR). The RCS masses do not move it.
FKorvathWheelCoreBox ComputeWheelCoreBox(const FKorvathVehicleConfiguration& Configuration, std::int32_t WheelIndex);

// True when any wheel's box differs between A and B (exact comparison).
bool WheelCoreBoxesDiffer(const FKorvathVehicleConfiguration& A, const FKorvathVehicleConfiguration& B);
