// A digest of the vehicle model's whole state for the tests that pin long drives bit for bit: FNV-1a over the
// bits of every field but the caller's wall-clock step time.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"

#include <bit>
#include <cstdint>

namespace VehicleStateDigest
{
// FNV-1a over 64-bit words.
struct FDigest
{
    // The 64-bit FNV offset basis. A digest that was fed nothing keeps this value.
    std::uint64_t Value = 0xcbf29ce484222325ull;

    // Takes the low byte first by shifting, so the result does not depend on the machine's byte
    // order. The product wraps modulo 2^64, which unsigned arithmetic defines.
    void Add(std::uint64_t Word)
    {
        for (int Byte = 0; Byte < 8; ++Byte)
        {
            Value = (Value ^ ((Word >> (8 * Byte)) & 0xFFu)) * 0x100000001b3ull;
        }
    }
    // Hashes the bit pattern, not the value: 0.0 and -0.0 compare equal but give different
    // digests.
    void Add(double Number) { Add(std::bit_cast<std::uint64_t>(Number)); }
    void Add(std::int64_t Number) { Add(static_cast<std::uint64_t>(Number)); }
    // Sign extension comes first, so -1 is hashed as eight 0xFF bytes, the same as a 64-bit -1.
    void Add(std::int32_t Number) { Add(std::int64_t{Number}); }
    // A flag takes a full word of eight bytes, like a number.
    void Add(bool bFlag) { Add(std::uint64_t{bFlag ? 1u : 0u}); }
    void Add(const FKorvathCourseVector& V)
    {
        Add(V.X);
        Add(V.Y);
        Add(V.Z);
    }
    void Add(const FKorvathMatrix3& M)
    {
        for (const FKorvathCourseVector& Row : M.Rows)
        {
            Add(Row);
        }
    }
};

// The order of the fields is part of the digest. Moving, adding or removing an entry changes
// pinned values even when the simulation has not changed.
inline void AddWheel(FDigest& D, const FKorvathWheelState& W)
{
    for (const double Value :
         {W.Compression,      W.CompressionRate,  W.AngularSpeed,      W.RotationAngle,     W.Load,
          W.SpringForce,      W.RollingRadius,    W.LongitudinalForce, W.LateralForce,      W.SlipRatio,
          W.SlipAngle,        W.SteerAngle,       W.TireTemperature,   W.TireWear,          W.Pressure,
          W.FootprintArea,    W.DriveTorque,      W.BrakeTorque,       W.TireDeflection,    W.SoilSink,
          W.DeflectionEnergy, W.BrakeTemperature, W.BrakeFade,         W.AbsPressureFactor, W.BodyContactForce})
    {
        D.Add(Value);
    }
    // The braces build a temporary list of copies, which lives until the loop ends, so the
    // reference stays valid.
    for (const FKorvathCourseVector& V : {W.BodyContactPoint, W.LocalPosition, W.ForwardAxis, W.UpAxis, W.WorldPosition,
                                          W.ContactPoint, W.ContactNormal})
    {
        D.Add(V);
    }
    D.Add(W.bAbsActive);
    // The type of the field picks the Add overload.
    D.Add(W.ActiveZones);
    D.Add(W.bHasSource);
    D.Add(W.bInContact);
    D.Add(W.SurfaceKind);
}

inline void AddAxle(FDigest& D, const FKorvathAxleState& A)
{
    for (const double Value : {A.Heave, A.HeaveRate, A.Roll, A.RollRate, A.BarEngagement, A.AxleMass, A.RollInertia,
                               A.ConstraintError, A.BarForce})
    {
        D.Add(Value);
    }
    D.Add(A.AxleCenter);
    D.Add(A.AxleRotation);
}

// Feeds wheels, axles and then the vehicle's own fields into one running value. A field that is
// not listed here or in the two helpers can change without the digest noticing.
inline void AddState(FDigest& D, const FKorvathVehicleState& S)
{
    for (const FKorvathWheelState& W : S.Wheels)
    {
        AddWheel(D, W);
    }
    for (const FKorvathAxleState& A : S.Axles)
    {
        AddAxle(D, A);
    }
    for (const double Value :
         {S.EngineSpeed,    S.EngineRpm,     S.EngineTorque,        S.EnginePower,       S.Speed,
          S.SteeringAngle,  S.AppliedClutch, S.ConverterSpeedRatio, S.ShiftTimer,        S.SteeringAngleRate,
          S.SteeringRatio,  S.SimulatedTime, S.SubstepDistance,     S.VehicleMass,       S.BrakePressure,
          S.BrakeBalance,   S.Grade,         S.AssistBrake,         S.HillHoldRemaining, S.HillHoldPressure,
          S.DescentIntegral})
    {
        D.Add(Value);
    }
    D.Add(S.CenterOfGravity);
    D.Add(S.Gear);
    for (const bool bFlag :
         {S.bEngineRunning, S.bConverterLocked, S.bHillHoldArmed, S.bHillHoldActive, S.bHillDescentActive})
    {
        D.Add(bFlag);
    }
    for (const std::uint64_t Count : {S.StepCount, S.RejectedStepCount, S.NumericalFaultCount})
    {
        D.Add(Count);
    }
}

} // namespace VehicleStateDigest
