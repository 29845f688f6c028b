/*
 * Decides whether two vehicle states match by building comparisons from the bottom up: numbers
 * into vectors, vectors into matrices, then axles and wheels, and finally the whole vehicle. The
 * helpers in the unnamed namespace are visible only here, while the wheel and vehicle comparisons
 * can be called from other code. Nothing is modified or remembered between calls, so their order
 * does not matter. The field lists are written out by hand: a field added to one of the state
 * structs takes part only once it is added to its list here.
 */
#include "Drovane/Vehicle/KorvathVehicleStateEquality.h"

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"

namespace
{
// Equality means that neither value is less than the other, with no tolerance: 1.0 and 1.0 + 1e-15
// differ, while 0.0 and -0.0 match. Both orderings are false for NaN, so Same(NaN, 5.0) is true.
// The relation is therefore not transitive: 1 matches NaN and NaN matches 2, yet 1 does not match
// 2.
bool Same(double A, double B)
{
    return !(A < B) && !(A > B);
}

// A NaN component drops out and the others still decide: (NaN, 1, 2) matches (7, 1, 2) but not (7,
// 1, 3).
bool Same(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return Same(A.X, B.X) && Same(A.Y, B.Y) && Same(A.Z, B.Z);
}

bool Same(const FKorvathMatrix3& A, const FKorvathMatrix3& B)
{
    return Same(A.Rows[0], B.Rows[0]) && Same(A.Rows[1], B.Rows[1]) && Same(A.Rows[2], B.Rows[2]);
}

// Results such as BarForce and ConstraintError count as much as the pose, so two axles standing in
// the same place can still be unequal.
bool AxleStatesEqual(const FKorvathAxleState& A, const FKorvathAxleState& B)
{
    return Same(A.Heave, B.Heave) && Same(A.HeaveRate, B.HeaveRate) && Same(A.Roll, B.Roll) &&
           Same(A.RollRate, B.RollRate) && Same(A.BarEngagement, B.BarEngagement) && Same(A.AxleMass, B.AxleMass) &&
           Same(A.RollInertia, B.RollInertia) && Same(A.ConstraintError, B.ConstraintError) &&
           Same(A.BarForce, B.BarForce) && Same(A.AxleCenter, B.AxleCenter) && Same(A.AxleRotation, B.AxleRotation);
}
} // namespace

// Numbers go through Same, but the flags, ActiveZones and SurfaceKind use ==, where the leniency
// towards NaN does not apply.
bool WheelStatesEqual(const FKorvathWheelState& A, const FKorvathWheelState& B)
{
    return Same(A.Compression, B.Compression) && Same(A.CompressionRate, B.CompressionRate) &&
           Same(A.AngularSpeed, B.AngularSpeed) && Same(A.RotationAngle, B.RotationAngle) && Same(A.Load, B.Load) &&
           Same(A.SpringForce, B.SpringForce) && Same(A.RollingRadius, B.RollingRadius) &&
           Same(A.LongitudinalForce, B.LongitudinalForce) && Same(A.LateralForce, B.LateralForce) &&
           Same(A.SlipRatio, B.SlipRatio) && Same(A.SlipAngle, B.SlipAngle) && Same(A.SteerAngle, B.SteerAngle) &&
           Same(A.TireTemperature, B.TireTemperature) && Same(A.TireWear, B.TireWear) && Same(A.Pressure, B.Pressure) &&
           Same(A.FootprintArea, B.FootprintArea) && Same(A.DriveTorque, B.DriveTorque) &&
           Same(A.BrakeTorque, B.BrakeTorque) && Same(A.TireDeflection, B.TireDeflection) &&
           Same(A.SoilSink, B.SoilSink) && Same(A.DeflectionEnergy, B.DeflectionEnergy) &&
           Same(A.BrakeTemperature, B.BrakeTemperature) && Same(A.BrakeFade, B.BrakeFade) &&
           Same(A.AbsPressureFactor, B.AbsPressureFactor) && A.bAbsActive == B.bAbsActive &&
           A.ActiveZones == B.ActiveZones && A.bHasSource == B.bHasSource &&
           Same(A.BodyContactPoint, B.BodyContactPoint) && Same(A.BodyContactForce, B.BodyContactForce) &&
           Same(A.LocalPosition, B.LocalPosition) && Same(A.ForwardAxis, B.ForwardAxis) && Same(A.UpAxis, B.UpAxis) &&
           Same(A.WorldPosition, B.WorldPosition) && Same(A.ContactPoint, B.ContactPoint) &&
           Same(A.ContactNormal, B.ContactNormal) && A.bInContact == B.bInContact && A.SurfaceKind == B.SurfaceKind;
}

bool VehicleStatesEqual(const FKorvathVehicleState& A, const FKorvathVehicleState& B)
{
    // The wheels come first, so one differing wheel ends the comparison before the axles and the
    // vehicle's own fields are looked at.
    for (int I = 0; I < 4; ++I)
    {
        if (!WheelStatesEqual(A.Wheels[I], B.Wheels[I]))
        {
            return false;
        }
    }
    // Counters and PhysicsStepMs are part of the result: two states with the same motion but a
    // different StepCount are unequal.
    return AxleStatesEqual(A.Axles[0], B.Axles[0]) && AxleStatesEqual(A.Axles[1], B.Axles[1]) &&
           Same(A.EngineSpeed, B.EngineSpeed) && Same(A.EngineRpm, B.EngineRpm) &&
           Same(A.EngineTorque, B.EngineTorque) && Same(A.EnginePower, B.EnginePower) && Same(A.Speed, B.Speed) &&
           Same(A.SteeringAngle, B.SteeringAngle) && Same(A.AppliedClutch, B.AppliedClutch) &&
           Same(A.ConverterSpeedRatio, B.ConverterSpeedRatio) && Same(A.ShiftTimer, B.ShiftTimer) &&
           Same(A.SteeringAngleRate, B.SteeringAngleRate) && Same(A.SteeringRatio, B.SteeringRatio) &&
           Same(A.SimulatedTime, B.SimulatedTime) && Same(A.SubstepDistance, B.SubstepDistance) &&
           Same(A.TravelledDistance, B.TravelledDistance) && A.Gear == B.Gear && A.bEngineRunning == B.bEngineRunning &&
           A.bConverterLocked == B.bConverterLocked && A.StepCount == B.StepCount &&
           A.RejectedStepCount == B.RejectedStepCount && A.NumericalFaultCount == B.NumericalFaultCount &&
           Same(A.PhysicsStepMs, B.PhysicsStepMs) && Same(A.VehicleMass, B.VehicleMass) &&
           Same(A.CenterOfGravity, B.CenterOfGravity) && Same(A.BrakePressure, B.BrakePressure) &&
           Same(A.BrakeBalance, B.BrakeBalance) && Same(A.Grade, B.Grade) && Same(A.AssistBrake, B.AssistBrake) &&
           Same(A.HillHoldRemaining, B.HillHoldRemaining) && Same(A.HillHoldPressure, B.HillHoldPressure) &&
           Same(A.DescentIntegral, B.DescentIntegral) && A.bHillHoldArmed == B.bHillHoldArmed &&
           A.bHillHoldActive == B.bHillHoldActive && A.bHillDescentActive == B.bHillDescentActive;
}
