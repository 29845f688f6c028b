// The phases of the obstacle-course audit, in the order a run passes through them. The number goes to the report
// as "phaseId"; the name is what the profiler is told in its course mode.
#pragma once

#include <cstdint>
#include <string_view>

enum class EKorvathObstacleAuditPhase : std::uint8_t
{
    Boot = 0,          // wait for the start screen, open its selector, choose the obstacle course
    Arrival = 1,       // wait for the obstacle map's vehicle
    WorldSettle = 2,   // brake held for 2 s, then night
    Night = 3,         // static map checks and the night capture
    Overview = 4,      // overview capture
    CloseOverview = 5, // close overview capture
    Details = 6,       // six detail captures, one per dwell
    Recover = 7,       // never entered; a tick in it ends the run
    Settle = 8,        // the recovered vehicle comes to rest
    Resettle = 9,      // the configured vehicle comes to rest
    Drive = 10,        // a stage trial drives its sector
    GapApproach = 11,  // a gap trial accelerates toward the gap
    GapFlight = 12,    // thrusters over the gap
    GapFall = 13,      // unpowered run into the gap
    Landing = 14,      // landing on the far platform
    Between = 15,      // 1 s before the next trial
    Done = 16,         // 1 s before the end of the run
};

// "Boot" .. "Done"; "Unknown" for a value outside the list.
inline std::string_view GetObstacleAuditPhaseName(EKorvathObstacleAuditPhase Phase)
{
    constexpr std::string_view Names[] = {"Boot",    "Arrival",     "WorldSettle", "Night",       "Overview",
                                          "CloseOverview", "Details", "Recover",   "Settle",      "Resettle",
                                          "Drive",   "GapApproach", "GapFlight",   "GapFall",     "Landing",
                                          "Between", "Done"};
    const auto Index = static_cast<std::uint8_t>(Phase);
    return Index < std::size(Names) ? Names[Index] : std::string_view("Unknown");
}

// The phases in which a trial drives: Drive to Landing.
inline bool IsObstacleAuditDrivingPhase(EKorvathObstacleAuditPhase Phase)
{
    return Phase >= EKorvathObstacleAuditPhase::Drive && Phase <= EKorvathObstacleAuditPhase::Landing;
}
