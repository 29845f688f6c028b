// What the vehicle keeps while an automatic-roll self-test runs: the coasting approach, the samples of every physics
// step, the screenshots of the phases, the body-hit marks around the roll and how an obstacle in the path was
// cleared. Each field says which thread writes it; the physics-side fields are guarded by the vehicle lock.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Vehicle/KorvathAutoRollSample.h"
#include "Engine/Core/Json.h"

#include <cstdint>
#include <vector>

struct FKorvathAutoRollTestRecord
{
    double CoastTargetSpeedMps = 0.0;  // m/s, negative in reverse; set-up writes, physics reads
    double CoastReleaseSeconds = -1.0; // s, the approach reached its speed; -1 until then; physics; lock
    FKorvathCourseVector CoastDirection{1.0, 0.0, 0.0}; // unit, world plan direction the obstacle faces; game
    std::uint32_t CaptureMask = 0;                      // bit n-1 once phase n was photographed; game
    std::vector<FJsonValue> Captures;                   // {"phase", "progressDegrees", "path"} per screenshot; game
    double ForbiddenForceN = 0.0;                // N, largest force of a nozzle outside its phase's mask; physics; lock
    double InitialAirKg = -1.0;                  // kg in the tank before the first step; -1 before it; physics; lock
    std::int32_t RollStartHits = -1;             // body hits when phase 2 was first seen; -1 unset; game
    std::int32_t RollEndHits = -1;               // body hits when the roll was first complete; -1 unset; game
    std::int32_t ObstacleOverlapSamples = 0;     // frames with the vehicle over the obstacle; game
    double ObstacleMinimumClearanceM = 1e9;      // m, smallest clearance over it; game
    bool bObstaclePassed = false;                // game
    bool bObstaclePlaced = false;                // game
    std::vector<FKorvathAutoRollSample> Samples; // physics appends; lock
};
