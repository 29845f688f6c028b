// The obstacle course's fixture, barrier, guide, setback, crossing and jump-gap measurements: what the builders
// placed, compared with the course model and probed against the collision scene. Changes nothing.
#pragma once

#include "Engine/Core/Json.h"

#include <cstdint>
#include <vector>

class AKorvathEnvironment;
struct FKorvathCourseSurface;

struct FKorvathObstacleFixtureReport
{
    double BarrierMaximumGroundClearanceCm = 0.0; // cm, largest gap under a barrier foot's probe points
    std::int32_t BarrierGroundProbeCount = 0;     // 8 per foot
    std::int32_t BarrierGroundingFailures = 0;    // probes that missed or found more than 0.1 cm of gap
    std::int32_t StripedBarrierFeet = 0;
    std::int32_t EdgeGuideCount = 0; // expected guide positions
    // Misaligned guides plus the difference between the guides placed and expected.
    std::int32_t EdgeGuideAlignmentFailures = 0;
    // Misplaced lamps plus the difference between the lamps placed and the guides expected.
    std::int32_t EdgeGuideLampFailures = 0;
    std::int32_t BridgeTSupports = 0;
    std::int32_t BridgePortalSupports = 0;
    std::int32_t NarrowPassageBarrierCount = 0;
    std::int32_t RoadsideBarriers = 0;
    std::int32_t GuardrailInstances = 0;
    double MinimumColumnLaneSetbackM = 1e30; // m; 1e30 without lamps
    double MeanColumnLaneSetbackM = 0.0;     // m; 0 without lamps
    std::int32_t CrossingCount = 0;
    std::vector<FJsonValue> CrossingClearance; // one object per crossing, in the course model's order
    std::int32_t GapFixturesInSpan = 0;
    std::int32_t GapCollisionProbes = 3;
    std::int32_t GapCollisionHits = 0;
    std::int32_t UnderpassClearanceProbes = 3;
    std::int32_t UnderpassObstructions = 0;
};

FKorvathObstacleFixtureReport MeasureKorvathObstacleFixtures(const AKorvathEnvironment& Environment,
                                                             const FKorvathCourseSurface& Model);
