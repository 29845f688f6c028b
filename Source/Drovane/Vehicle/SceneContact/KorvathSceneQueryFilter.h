// The filter every scene query of the vehicle runs with: it skips the chassis itself and shapes that take no
// part in queries, and, for the wheel boxes, the environment's own collision copies of the course (the road
// proxies at the origin and the floor 10 cm below it), which the wheels meet through the exact course surface.
#pragma once

#include "Engine/Physics/PhysicsQuery.h"

#include <cstdint>
#include <unordered_set>

class FKorvathSceneQueryFilter : public IPhysicsQueryFilter
{
public:
    FKorvathSceneQueryFilter(const FPhysicsBody* InIgnoredBody, const std::unordered_set<std::uint64_t>* InRoadProxyIds,
                             std::uint64_t InFloorBodyId, bool bInReportTouch)
        : IgnoredBody(InIgnoredBody), RoadProxyIds(InRoadProxyIds), FloorBodyId(InFloorBodyId),
          bReportTouch(bInReportTouch)
    {
    }

    bool SkipsBody(const FPhysicsBody& Body) const override { return &Body == IgnoredBody; }
    EQueryHitType PreFilter(const FPhysicsShape& Shape, const FPhysicsBody& Body) const override;
    EQueryHitType PostFilter(const FPhysicsShape&, const FPhysicsBody&) const override { return EQueryHitType::Block; }

    // True for a body that does not move: static, a simulated body the solver holds static, or a kinematic one
    // (or one held kinematic) whose velocities are all within 1e-9.
    static bool IsStationary(const FPhysicsBody& Body);

    const FPhysicsBody* IgnoredBody = nullptr;                       // the chassis's own body
    const std::unordered_set<std::uint64_t>* RoadProxyIds = nullptr; // null: no road-proxy exclusion
    std::uint64_t FloorBodyId = 0;                                   // 0 = no floor
    bool bReportTouch = false; // accepted shapes are touches (true) or blocks (false)
};
