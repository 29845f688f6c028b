/*
 * Compares already measured values with fixed limits and keeps no state, so a result depends on
 * the arguments alone.
 */
#include "Drovane/Audit/KorvathObstacleMapCriteria.h"

#include <cmath>

namespace
{
constexpr std::int32_t RockKind = 3;
constexpr std::int32_t AmberKind = 10;
} // namespace

bool IsUsableJumpGap(bool bFound, double LengthM, double LandingLengthM)
{
    // A NaN length or landing fails its comparison, so such a gap is refused.
    return bFound && std::abs(LengthM - 10.0) < 0.001 && LandingLengthM > 8.0;
}

bool IsStoneBankCrossSection(std::int32_t LowEdgeKind, std::int32_t HighEdgeKind, double CrossfallDegrees)
{
    return LowEdgeKind == RockKind && HighEdgeKind == RockKind && std::abs(CrossfallDegrees - 30.0) < 0.65;
}

bool IsRecessedRut(std::int32_t RutKind, double DepthM)
{
    return RutKind == AmberKind && DepthM > 0.035;
}
