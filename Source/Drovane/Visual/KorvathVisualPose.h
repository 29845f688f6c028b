// Pose values of the visible vehicle's moving parts that follow from the vehicle state alone.
#pragma once

// Degrees: the steering wheel's roll for a road-wheel angle (rad) through the steering ratio, evaluated through the
// design ratio of 13.2 so that the default ratio gives exactly the design wheel's turn.
inline double GetSteeringWheelRollDegrees(double RoadWheelAngle, double SteeringRatio)
{
    return RoadWheelAngle * 13.2 * 57.29577951308232 * SteeringRatio * (1.0 / 13.2);
}

// Degrees of pitch of a wheel's spin root for its spin angle (rad); the factor is 180 / pi in single precision.
inline double GetSpinRootPitchDegrees(double SpinAngle)
{
    return -SpinAngle * 57.29577791868204;
}
