// How far, how fast and for how long a stage trial of the obstacle course drives: fixed figures for the sections
// with a set length, and the rest of the section from the start point for the open ones.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"

#include <cstdint>

struct FKorvathSectorTrialLimits
{
    double RequiredRouteProgressM = 3.0; // m of route to cover
    double TargetSpeedMps = 1.2;         // m/s
    double TimeoutSeconds = 30.0;        // s on the audit clock
};

// Limits of a stage trial over course section Sector that starts StartStationM metres into the section (plan
// distance from the section's start), on the course whose centreline is Centerline.
FKorvathSectorTrialLimits ComputeSectorTrialLimits(const FKorvathCenterline& Centerline, std::int32_t Sector,
                                                   double StartStationM);
