/*
 * Flies a vehicle on its thrusters through one full roll in a closed loop and records what
 * happened. GetInput reads the chassis and moves Phase forward from 0 to 6, while RecordSample
 * accumulates the roll angle, the wheel contacts and the landing. The two depend on each other:
 * ContinuousRoll and SupportsAtLastSample, written by RecordSample, decide the next phase changes
 * in GetInput. Both must therefore run for each physics step, in time order. The collected samples
 * are turned into CSV text at the end.
 */
#include "Drovane/Vehicle/SelfTest/KorvathRcsRoll360State.h"

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double Gravity = 9.81; // m/s2
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double FullTurnDegrees = 360.0;
constexpr double BrakingTargetDegrees = 361.0; // the roll aims one degree past the full turn

void AppendFormat(std::string& Out, const char* Format, double A, double B, double C)
{
    char Buffer[128];
    const int Length = std::snprintf(Buffer, sizeof(Buffer), Format, A, B, C);
    // snprintf returns the length it wanted to write, or a negative value on failure; the clamp
    // turns these into at most 127 and at least 0 characters, so the append stays inside Buffer.
    Out.append(Buffer, static_cast<std::size_t>(std::clamp(Length, 0, static_cast<int>(sizeof(Buffer)) - 1)));
}

void AppendVector(std::string& Out, const FKorvathCourseVector& V)
{
    AppendFormat(Out, ",%.9f,%.9f,%.9f", V.X, V.Y, V.Z);
}

void AppendTriple(std::string& Out, const std::array<double, 3>& V)
{
    AppendFormat(Out, ",%.9f,%.9f,%.9f", V[0], V[1], V[2]);
}
} // namespace

// The phase tests are separate ifs, so one call can pass through several phases, and the input
// returned belongs to the last one reached.
FKorvathRcsFlightInput FKorvathRcsRoll360State::GetInput(const FKorvathChassisState& Chassis,
                                                         const FKorvathVehicleConfiguration& Configuration,
                                                         const FKorvathRcsSettings& Settings,
                                                         const FKorvathRcsState& Rcs, double T)
{
    FKorvathRcsFlightInput Input;
    if (T < 5.5)
    {
        // Refreshed on each call until 5.5 s, so the last resting height becomes the zero for the
        // turn height and the landing.
        StartHeight = Chassis.Position.Z;
        return Input;
    }
    // Landed: one toggle disarms the kit; a second would arm it again, so none follows.
    if (Phase == 6)
    {
        Input.ToggleRequested = Rcs.bArmed && !bDisarmRequested;
        bDisarmRequested = bDisarmRequested || Input.ToggleRequested;
        return Input;
    }
    // Tested ahead of the flight phases, so a kit that drops out in mid-flight is asked for again
    // before the manoeuvre goes on.
    if (!Rcs.bArmed)
    {
        Input.ToggleRequested = true;
        return Input;
    }
    if (T < 6.0)
    {
        return Input;
    }
    if (Phase == 0)
    {
        Phase = 1;
    }
    const FKorvathCourseVector& Forward = Chassis.Rotation.Rows[0];
    const FKorvathCourseVector& Right = Chassis.Rotation.Rows[1];
    const FKorvathCourseVector& Up = Chassis.Rotation.Rows[2];
    if (Phase == 1)
    {
        Input.Trigger = 1.0;
        if (T >= LaunchSeconds + 6.0 && SupportsAtLastSample == 0)
        {
            StartSeconds = T;
            Phase = 2;
            AirAtStartKg = Rcs.AirKg;
            // Seeds the angle with the present attitude; otherwise the first difference in
            // RecordSample would count existing tilt as roll.
            LastRollAngle = std::atan2(Right.Z, Up.Z) * DegreesPerRadian;
            ContinuousRoll = 0.0;
            SpinIntegral = 0.0;
            bRolling = true;
        }
        else
        {
            return Input;
        }
    }

    const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Configuration);
    const double D = static_cast<double>(Direction);
    // Roll rate in rad/s, positive in the test's direction for either sign of D, like
    // ContinuousRoll.
    const double Q = -D * Dot(Forward, Chassis.AngularVelocity);
    const double Ixx = Mass.InertiaTensor.Rows[0].X;
    // Angular acceleration (rad/s2) of two fully open vertical nozzles at the first nozzle's
    // lateral arm; zero without a usable inertia.
    const double F = Ixx > 0.0 ? 2.0 * std::abs(Layout.Nozzles[0].Position.Y) * Settings.VerticalThrustN / Ixx : 0.0;
    // F * B / 2 is the roll acceleration counted on: all of F for a pure roll, three quarters of
    // it when pitch is mixed in.
    const double B = bCombined ? 1.5 : 2.0;
    if (Phase == 2 && ContinuousRoll >= 95.0)
    {
        Phase = 3;
    }
    if (Phase == 3)
    {
        const double Remaining = (BrakingTargetDegrees - ContinuousRoll) / DegreesPerRadian;
        // Stopping angle Q * Q / (2a) with a = F * B / 2, plus the angle turned during one and a
        // half valve times. For example, F = 10, B = 2, Q = 4 and ValveSeconds = 0.05 give 0.8 +
        // 0.3 = 1.1 rad, so braking starts about 63 degrees before the target.
        const double Braking = (F * B > 0.0 ? Q * Q / (F * B) : 0.0) + std::max(Q, 0.0) * Settings.ValveSeconds * 1.5;
        if (Remaining <= Braking)
        {
            Phase = 4;
        }
    }
    // The 410-degree bound hands over to the landing controller even if the spin has not died
    // down.
    if (Phase == 4 && (Q < 0.12 || ContinuousRoll > 410.0))
    {
        Phase = 5;
    }
    if (Phase == 2 || Phase == 4)
    {
        Input.Trigger = 1.0;
        Input.Roll = Phase == 2 ? D : -D;
        // The second, opposite pitch window can only act while braking, because the coast returns
        // a neutral input.
        if (bCombined && ContinuousRoll > 15.0)
        {
            if (ContinuousRoll < 90.0)
            {
                Input.Pitch = 0.3;
            }
            else if (ContinuousRoll > 275.0 && ContinuousRoll < 345.0)
            {
                Input.Pitch = -0.3;
            }
        }
        return Input;
    }
    if (Phase != 5)
    {
        return Input;
    }
    if (SupportsAtLastSample >= 2 && T > StartSeconds + 0.8)
    {
        // The flag is set together with the toggle, so later calls, which stop at the phase 6
        // branch, send no second one even while Rcs.bArmed still reads true.
        Phase = 6;
        Input.ToggleRequested = true;
        bDisarmRequested = true;
        return Input;
    }
    const double G = Settings.VerticalThrustN;
    const double J = std::max(Up.Z, 0.3);
    const double K = 4.0 * Configuration.UnsprungMass + Mass.MassKg;
    // Net upward acceleration at full thrust, with the tilt loss floored at 0.3 and the four
    // wheels' mass included.
    const double A = 4.0 * G * J / K - Gravity;
    const double H = std::max(std::max(Chassis.Position.Z - StartHeight, 0.0) - 0.1, 0.0);
    // Descends at 65% of the speed that full thrust could still stop within H, capped at 6 m/s.
    // With A = 5 and H = 2 that is 0.65 * sqrt(20), about 2.9 m/s.
    const double TargetDescent = -std::min(0.65 * std::sqrt(2.0 * std::max(A, 1.0) * H), 6.0);
    const double Acceleration =
        std::clamp((TargetDescent - Chassis.LinearVelocity.Z) * 5.0, -Gravity, std::max(A, 0.0));
    // Inverts the formula for A: an acceleration of -Gravity gives 0, and A itself gives 1.
    Input.Trigger = std::clamp((Acceleration + Gravity) * K * 0.25 / (J * G), 0.0, 1.0);
    const double HalfAuthority = F * B / 2.0;
    // Spring and damper on the roll angle: 0.314 per degree is 18 per radian, so both terms are
    // rad/s2, and dividing by HalfAuthority makes them a stick fraction. At rest 10 degrees short,
    // with HalfAuthority 10, the stick is 0.314.
    Input.Roll =
        HalfAuthority > 0.0
            ? D * std::clamp(((BrakingTargetDegrees - ContinuousRoll) * 0.3141592653589793 - 7.0 * Q) / HalfAuthority,
                             -1.0, 1.0)
            : 0.0;
    Input.Pitch = std::clamp(1.5 * Dot(Right, Chassis.AngularVelocity) + 4.0 * Forward.Z, -0.6, 0.6);
    return Input;
}

void FKorvathRcsRoll360State::RecordSample(const FKorvathChassisState& Chassis, const FKorvathRcsFlightCommand& Command,
                                           const FKorvathRcsState& Rcs, double T, double Dt, std::int32_t Supports)
{
    const FKorvathCourseVector& Forward = Chassis.Rotation.Rows[0];
    const FKorvathCourseVector& Right = Chassis.Rotation.Rows[1];
    const FKorvathCourseVector& Up = Chassis.Rotation.Rows[2];
    const double D = static_cast<double>(Direction);
    if (bRolling)
    {
        const double Angle = std::atan2(Right.Z, Up.Z) * DegreesPerRadian;
        // The remainder takes the shorter way round, so a step from 179 to -179 degrees counts as
        // 2, not 358. This holds only while the body turns less than 180 degrees between samples.
        ContinuousRoll -= D * std::remainder(Angle - LastRollAngle, FullTurnDegrees);
        LastRollAngle = Angle;
        // Integrates the body rate separately from the attitude angle, which gives a second
        // measure to compare with ContinuousRoll.
        SpinIntegral -= D * Dot(Forward, Chassis.AngularVelocity) * Dt * DegreesPerRadian;
        PeakContinuousRoll = std::max(PeakContinuousRoll, ContinuousRoll);
        if (!bCompletedInAir)
        {
            MinimumTurnHeightM = std::min(MinimumTurnHeightM, Chassis.Position.Z - StartHeight);
            MaximumTurnPitchDegrees = std::max(
                MaximumTurnPitchDegrees, std::abs(std::asin(std::clamp(Forward.Z, -1.0, 1.0))) * DegreesPerRadian);
            SupportedTurnSamples += Supports > 0 ? 1 : 0;
            for (std::int32_t Quarter = 0; Quarter < 4; ++Quarter)
            {
                if (ContinuousRoll >= 90.0 * (Quarter + 1))
                {
                    QuarterMask |= 1 << Quarter;
                }
            }
            // Passing 360 degrees with a wheel in contact does not complete the turn; completing
            // it freezes the turn measures above.
            if (ContinuousRoll >= FullTurnDegrees && Supports == 0)
            {
                CompleteSeconds = T;
                bCompletedInAir = true;
                AirAtCompleteKg = Rcs.AirKg;
            }
        }
    }
    if (T >= 6.0 && Supports == 0 && AirborneStartSeconds < 0.0)
    {
        AirborneStartSeconds = T;
    }
    // Takes only the first touchdown after being airborne, so a bounce leaves the landing figures
    // alone.
    if (AirborneStartSeconds >= 0.0 && SupportsAtLastSample == 0 && Supports > 0 && LandingSeconds < 0.0)
    {
        LandingSeconds = T;
        LandingSpeedMps = std::abs(Chassis.LinearVelocity.Z);
        AirAtLandingKg = Rcs.AirKg;
    }
    // Must follow the touchdown test, which needs the previous step's count.
    SupportsAtLastSample = Supports;
    FKorvathRcsRoll360Sample& Sample = Samples.emplace_back();
    Sample.Time = T;
    Sample.ContinuousRoll = ContinuousRoll;
    Sample.SpinIntegral = SpinIntegral;
    Sample.Phase = Phase;
    Sample.Supports = Supports;
    Sample.Chassis = Chassis;
    Sample.Command = Command;
    Sample.Rcs = Rcs;
}

// Header and row fields are written separately and must keep the same order; the armed column
// holds the command's Flying flag, not Rcs.bArmed.
std::string BuildKorvathRcsRoll360Trace(const std::vector<FKorvathRcsRoll360Sample>& Samples)
{
    std::string Out = "time_s,phase,supports,continuous_roll_deg,spin_integral_deg,x_m,y_m,z_m,forward_x,forward_y,"
                      "forward_z,right_x,right_y,right_z,up_x,up_y,up_z,vx_mps,vy_mps,vz_mps,wx_radps,wy_radps,"
                      "wz_radps,armed,collective,roll_command,pitch_command,air_kg,consumed_kg,recharged_kg,"
                      "pressure_bar,energy_kwh,energy_used_kwh,impulse_ns,flow_kgps,force_x_n,force_y_n,force_z_n,"
                      "torque_x_nm,torque_y_nm,torque_z_nm";
    for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
    {
        char Buffer[96];
        std::snprintf(Buffer, sizeof(Buffer), ",nozzle%d_n,nozzle%d_target,nozzle%d_valve", Nozzle, Nozzle, Nozzle);
        Out += Buffer;
    }
    Out += "\r\n";
    Out.reserve(Out.size() + Samples.size() * 1200);
    char Buffer[256];
    for (const FKorvathRcsRoll360Sample& Sample : Samples)
    {
        std::snprintf(Buffer, sizeof(Buffer), "%.9f,%d,%d,%.9f,%.9f", Sample.Time, Sample.Phase, Sample.Supports,
                      Sample.ContinuousRoll, Sample.SpinIntegral);
        Out += Buffer;
        const FKorvathChassisState& C = Sample.Chassis;
        AppendVector(Out, C.Position);
        AppendVector(Out, C.Rotation.Rows[0]);
        AppendVector(Out, C.Rotation.Rows[1]);
        AppendVector(Out, C.Rotation.Rows[2]);
        AppendVector(Out, C.LinearVelocity);
        AppendVector(Out, C.AngularVelocity);
        const FKorvathRcsState& R = Sample.Rcs;
        std::snprintf(Buffer, sizeof(Buffer), ",%d,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f",
                      Sample.Command.Flying ? 1 : 0, Sample.Command.Collective, Sample.Command.Roll,
                      Sample.Command.Pitch, R.AirKg, R.ConsumedKg, R.RechargedKg, R.PressureBar, R.EnergyKwh,
                      R.EnergyUsedKwh, R.ImpulseNs, R.FlowKgS);
        Out += Buffer;
        AppendTriple(Out, R.ForceN);
        AppendTriple(Out, R.TorqueNm);
        for (std::size_t Nozzle = 0; Nozzle < R.NozzleForcesN.size(); ++Nozzle)
        {
            AppendFormat(Out, ",%.9f,%.9f,%.9f", R.NozzleForcesN[Nozzle], R.NozzleTargets[Nozzle],
                         R.NozzleValves[Nozzle]);
        }
        Out += "\r\n";
    }
    return Out;
}
