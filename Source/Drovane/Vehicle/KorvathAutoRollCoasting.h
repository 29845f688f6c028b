// The judgement of a coasting automatic roll: the speeds at the moments that matter, what the driveline did while
// the kit flew, how far the jump went and how the vehicle cleared an obstacle in its path.
#pragma once

#include "Drovane/Vehicle/KorvathAutoRollSample.h"
#include "Engine/Core/Json.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct FKorvathAutoRollCoastRun
{
    std::string_view Name;
    double TargetSpeedMps = 0.0;    // m/s, negative in reverse
    double ReleaseSeconds = -1.0;   // s, when the approach reached its speed; -1 never
    double StartSeconds = -1.0;     // s, the manoeuvre's start; -1 never
    double TouchdownSeconds = -1.0; // s, its first ground contact; -1 never
    double EndSeconds = -1.0;       // s, when it ended; -1 not yet
    std::int32_t ObstacleOverlapSamples = 0;
    double ObstacleMinimumClearanceM = 0.0; // m, of the overlap frames; meaningless without them
    bool bObstaclePassed = false;
    std::int32_t ObstacleHits = 0;
};

// The "coasting" object in its key order, its own "passed" last; bPassed is that verdict.
FJsonObject BuildAutoRollCoasting(const FKorvathAutoRollCoastRun& Run,
                                  const std::vector<FKorvathAutoRollSample>& Samples, bool& bPassed);
