// One requested trial of the obstacle-course audit: a stage trial over one course section, or a run at the jump
// gap with or without the thrusters.
#pragma once

#include <cstdint>
#include <string>

struct FKorvathObstacleTrial
{
    std::string Name;                    // "Stage%d" in the All mode, else the mode as typed
    std::int32_t Sector = 0;             // course section 0..15 the trial exercises; 8 for the gap trials
    bool bGap = false;                   // approach, jump gap and landing instead of a section drive
    bool bRcs = false;                   // the gap trial flies over the gap on the thrusters
    double RequiredRouteProgressM = 0.0; // m of route to cover; a stage trial's limits are set again when it begins
    double TargetSpeedMps = 1.2;         // m/s
    double TimeoutSeconds = 30.0;        // s on the audit clock
};
