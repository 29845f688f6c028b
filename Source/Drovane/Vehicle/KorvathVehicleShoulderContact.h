// Where a wheel stands on scene geometry, as the physics self-tests read it from the published state.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"

struct FKorvathSceneSupport
{
    bool bOnScene = false;       // some contact came from a scene body
    double LoadN = 0.0;          // N, the part of the load those bodies carry
    FKorvathCourseVector PointM; // m, world: their weighted contact point
    // m: the point's distance from the tyre's mid-plane, along the axle (Right, a unit world vector).
    double AxialOffsetM = 0.0;
};

inline FKorvathSceneSupport GetSceneSupport(const FKorvathWheelState& Wheel, const FKorvathCourseVector& Right)
{
    FKorvathSceneSupport Out;
    Out.bOnScene = Wheel.bHasSource;
    Out.LoadN = Wheel.BodyContactForce;
    Out.PointM = Wheel.BodyContactPoint;
    const FKorvathCourseVector& P = Wheel.BodyContactPoint;
    const FKorvathCourseVector& W = Wheel.WorldPosition;
    const double Along = (P.X - W.X) * Right.X + (P.Y - W.Y) * Right.Y + (P.Z - W.Z) * Right.Z;
    Out.AxialOffsetM = Along < 0.0 ? -Along : Along;
    return Out;
}
