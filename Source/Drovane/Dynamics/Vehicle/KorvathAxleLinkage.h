// Placement of a solid axle hung from the body on two radius arms and a track bar: for a heave and roll
// the linkage fixes the axle's fore-aft and lateral position and its yaw. All in body coordinates (m, rad).
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMatrix3.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cstdint>
#include <span>

struct FKorvathAxleLinkage
{
    FKorvathCourseVector Center;           // m, axle centre
    FKorvathMatrix3 Axes;                  // rows: forward, lateral, up of the axle
    FKorvathCourseVector CenterPerHeave;   // dCenter/dheave; z is 1
    FKorvathCourseVector CenterPerRoll;    // dCenter/droll; z is 0
    FKorvathCourseVector SpinPerHeave;     // axle angular velocity per unit heave rate: (0, 0, dyaw/dheave)
    FKorvathCourseVector SpinPerRoll;      // per unit roll rate: forward axis + (0, 0, dyaw/droll)
    FKorvathCourseVector ArmBodyPivots[2]; // m, body ends of the left and right radius arms
    FKorvathCourseVector ArmAxlePoints[2]; // m, axle ends of the left and right radius arms
    FKorvathCourseVector TrackBarBodyPivot;
    FKorvathCourseVector TrackBarAxlePoint;
    double Yaw = 0.0;             // rad
    double ConstraintError = 0.0; // m, largest |link length - its nominal length|
};

// Pure: solves the linkage of axle 0 (front) or 1 (rear) at heave Heave (m) and roll Roll (rad). Each thread
// remembers the latest pose per axle and the one at zero heave and roll, which a model step asks for again.
FKorvathAxleLinkage SolveAxleLinkage(const FKorvathVehicleConfiguration& Configuration, std::int32_t AxleIndex,
                                     double Heave, double Roll);

// One pose asked of SolveAxleLinkages.
struct FKorvathLinkageRequest
{
    std::int32_t AxleIndex = 0; // 0 front, 1 rear
    double Heave = 0.0;         // m
    double Roll = 0.0;          // rad
};

// Results[i] is what SolveAxleLinkage gives for Requests[i], bit for bit, and the poses are remembered as a call per
// request in order would leave them; the solves run side by side. Results holds at least as many as Requests.
void SolveAxleLinkages(const FKorvathVehicleConfiguration& Configuration,
                       std::span<const FKorvathLinkageRequest> Requests, std::span<FKorvathAxleLinkage> Results);

// Cramer's rule; a matrix with |det| below 1e-12 gives the zero vector.
FKorvathCourseVector Solve3x3(const FKorvathMatrix3& Matrix, const FKorvathCourseVector& RightHandSide);
