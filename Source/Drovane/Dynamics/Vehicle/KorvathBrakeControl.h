// Steering actuator and Ackermann split, the brake-pressure channel with its assists (grade estimate,
// brake-force distribution, hill-start hold, hill-descent control) and the per-wheel brake with ABS and fade.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

// Moves the road-wheel Angle (rad) towards Command x MaxAngle as a critically damped follower with
// response time ResponseSeconds, its Rate (rad/s) limited to MaxRate. Nothing happens for a step H that is
// not finite and positive.
void UpdateSteeringActuator(double& Angle, double& Rate, double Command, double MaxAngle, double MaxRate,
                            double ResponseSeconds, double H);

// Steering ratio and road-wheel angle of one substep (Input clamped).
void UpdateSteering(double H, const FKorvathVehicleConfiguration& Configuration, FKorvathVehicleState& State,
                    const FKorvathDriverInput& Input);

// The Ackermann angle (rad) of the front wheel on Side (-1 left, +1 right) for the road-wheel angle given.
double AckermannSteerAngle(double SteeringAngle, double Wheelbase, double Track, double Side);

// The brake channel of one substep: grade, balance, hill hold, hill descent and the lagged pressure.
// WheelTorque is the drive line's total wheel torque (N m), Mass the vehicle mass (kg).
void UpdateBrakeAssist(double H, const FKorvathVehicleConfiguration& Configuration, FKorvathVehicleState& State,
                       const FKorvathChassisState& Chassis, const FKorvathDriverInput& Input, double WheelTorque,
                       double Mass);

// ABS, fade and brake torque of wheel WheelIndex before its wheel-speed solve; Vx is the wheel's
// longitudinal contact velocity (m/s).
void UpdateWheelBrake(double H, const FKorvathVehicleConfiguration& Configuration, FKorvathVehicleState& State,
                      int WheelIndex, double Vx, double Handbrake);

// Brake heating after the wheel-speed solve with the new wheel speed NewSpeed (rad/s).
void UpdateBrakeTemperature(double H, const FKorvathVehicleConfiguration& Configuration, FKorvathWheelState& Wheel,
                            double NewSpeed, double Vx);
