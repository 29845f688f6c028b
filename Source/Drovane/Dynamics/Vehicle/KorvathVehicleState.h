// The vehicle model's live state: per wheel, per axle and for the whole vehicle; published as the state
// snapshot after every physics step. Wheels run FL, FR, RL, RR; axles front, rear.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMatrix3.h"

#include <cstdint>

struct FKorvathWheelState
{
    double Compression = 0.0;       // m, positive = compressed: axle heave + side x Track/2 x sin(roll)
    double CompressionRate = 0.0;   // m/s
    double AngularSpeed = 0.0;      // rad/s, wheel spin
    double RotationAngle = 0.0;     // rad, [-pi, pi]
    double Load = 0.0;              // N, tyre normal load
    double SpringForce = 0.0;       // N, spring + damper + anti-roll bar share at this corner
    double RollingRadius = 0.435;   // m, effective rolling radius
    double LongitudinalForce = 0.0; // N, in the contact plane
    double LateralForce = 0.0;      // N, in the contact plane
    double SlipRatio = 0.0;
    double SlipAngle = 0.0;         // rad
    double SteerAngle = 0.0;        // rad, Ackermann angle; 0 at the rear
    double TireTemperature = 20.0;  // C
    double TireWear = 0.0;          // [0, 1]
    double Pressure = 2.2;          // bar gauge, hot
    double FootprintArea = 0.0;     // m2
    double DriveTorque = 0.0;       // N m
    double BrakeTorque = 0.0;       // N m
    double TireDeflection = 0.0;    // m, penetration less soil sinkage
    double SoilSink = 0.0;          // m
    double DeflectionEnergy = 0.0;  // J
    double BrakeTemperature = 20.0; // C
    double BrakeFade = 1.0;         // brake torque factor, [0.35, 1]
    double AbsPressureFactor = 1.0; // ABS modulation, [0.18, 1]
    bool bAbsActive = false;
    std::int32_t ActiveZones = 0;                         // tread zones in contact
    bool bHasSource = false;                              // some contact came from a body rather than course geometry
    FKorvathCourseVector BodyContactPoint;                // m, world: weighted contact point on movable bodies
    double BodyContactForce = 0.0;                        // N, vertical force on movable bodies
    FKorvathCourseVector LocalPosition;                   // m, wheel centre in body coordinates
    FKorvathCourseVector ForwardAxis = {1.0, 0.0, 0.0};   // steered heading, body coordinates
    FKorvathCourseVector UpAxis = {0.0, 0.0, 1.0};        // axle up axis, body coordinates
    FKorvathCourseVector WorldPosition;                   // m, wheel centre, world
    FKorvathCourseVector ContactPoint;                    // m, world
    FKorvathCourseVector ContactNormal = {0.0, 0.0, 1.0}; // unit, world
    bool bInContact = false;                              // Load above 1 N
    std::int32_t SurfaceKind = 0;                         // surface kind code of the contact
};

struct FKorvathAxleState
{
    double Heave = 0.0;              // m, spring compression at the axle centre, positive towards the body
    double HeaveRate = 0.0;          // m/s
    double Roll = 0.0;               // rad, relative to the body
    double RollRate = 0.0;           // rad/s
    double BarEngagement = 1.0;      // anti-roll bar engagement, [0, 1]
    double AxleMass = 95.0;          // kg, 2 x UnsprungMass
    double RollInertia = 55.0;       // kg m2
    double ConstraintError = 0.0;    // m, largest link-length residual of the last linkage solve
    double BarForce = 0.0;           // N
    FKorvathCourseVector AxleCenter; // m, body coordinates
    FKorvathMatrix3 AxleRotation;    // rows: the axle's forward, lateral and up axes in body coordinates
};

struct FKorvathVehicleState
{
    FKorvathWheelState Wheels[4];
    FKorvathAxleState Axles[2];
    double EngineSpeed = 850.0 * KorvathMath::Pi / 30.0; // rad/s, crankshaft
    double EngineRpm = 850.0;                            // rpm
    double EngineTorque = 0.0;                           // N m, 0 when stopped or at the limiter
    double EnginePower = 0.0;                            // kW
    double Speed = 0.0;                                  // m/s along the body forward axis, signed
    double SteeringAngle = 0.0;                          // rad, road-wheel angle before the Ackermann split
    double AppliedClutch = 0.0;                          // [0, 1] used by the last substep
    double ConverterSpeedRatio = 0.0;                    // [0, 1.2], 0 when not computed
    double ShiftTimer = 0.0;                             // s left of the current shift
    double SteeringAngleRate = 0.0;                      // rad/s
    double SteeringRatio = 13.2;                         // 13.2, or the device ratio in [2, 40]
    double SimulatedTime = 0.0;                          // s, sum of all substep lengths
    double SubstepDistance = 0.0;                        // m, speed x the last substep's length
    double TravelledDistance = 0.0;                      // m, path length of the chassis: every SubstepDistance summed
    std::int32_t Gear = 1;                               // -1 reverse, 0 neutral, 1..6
    bool bEngineRunning = true;
    bool bConverterLocked = false;
    std::uint64_t StepCount = 0;           // completed steps
    std::uint64_t RejectedStepCount = 0;   // steps refused for their length (not a fault)
    std::uint64_t NumericalFaultCount = 0; // steps whose result was not finite and reset the model
    double PhysicsStepMs = 0.0;            // ms, written by the caller's physics step
    double VehicleMass = 1850.0;           // kg
    FKorvathCourseVector CenterOfGravity;  // m, body coordinates
    double BrakePressure = 0.0;            // lagged brake command, [0, 1]
    double BrakeBalance = 0.64;            // live front share of the brake torque
    double Grade = 0.0;                    // rad, filtered slope along the heading, positive nose up
    double AssistBrake = 0.0;              // brake command of hill hold / hill descent, [0, 1]
    double HillHoldRemaining = 0.0;        // s
    double HillHoldPressure = 0.0;         // [0, 1]
    double DescentIntegral = 0.0;          // integral term of hill-descent control
    bool bHillHoldArmed = false;
    bool bHillHoldActive = false;
    bool bHillDescentActive = false;
};
