/*
 * Carries engine torque to the wheels for one substep and advances the engine speed against it.
 * UpdateDriveLine settles the gear first, because the overall ratio, the wheel speed seen at the
 * engine and the clutch torque follow from it. The clutch or converter torque then loads the
 * engine and, through the ratio, drives the axles, whose shares SplitAxleTorque divides between
 * left and right. Wheel speeds are read but not written, so the wheels respond only once the
 * caller applies the returned torques.
 */
#include "Drovane/Dynamics/Vehicle/KorvathDriveLine.h"

#include <algorithm>
#include <cmath>

namespace
{
using KorvathMath::Clamp;
using KorvathMath::Pi;

constexpr double StallSpeed = 47.12388980384689; // rad/s, 450 rpm
} // namespace

double EngineFullLoadTorque(double EngineRpm, double Throttle, const FKorvathVehicleConfiguration& Configuration)
{
    static constexpr double Rpm[8] = {0.0, 850.0, 1500.0, 2400.0, 3200.0, 4200.0, 5000.0, 5800.0};
    static constexpr double Factor[8] = {0.40, 0.52, 0.78, 0.96, 1.00, 0.94, 0.84, 0.69};
    // Maps the speed onto the table's own range: with MaxRpm 4000, 2000 rpm becomes 2900, which
    // lies 0.625 of the way from 2400 to 3200 and gives 0.96 + 0.04 x 0.625 = 0.985.
    const double R = Clamp(EngineRpm / Configuration.MaxRpm * 5800.0, 0.0, 5800.0);
    double F = Factor[7];
    for (int K = 0; K < 7; ++K)
    {
        if (R <= Rpm[K + 1])
        {
            const double T = (R - Rpm[K]) / (Rpm[K + 1] - Rpm[K]);
            F = Factor[K] + (Factor[K + 1] - Factor[K]) * T;
            break;
        }
    }
    return F * Configuration.PeakTorque * Clamp(Throttle, 0.0, 1.0);
}

FKorvathAxleTorqueSplit SplitAxleTorque(double T, double LeftSpeed, double RightSpeed, bool bLocked, bool bLimitedSlip)
{
    double Gain = 25.0;
    double Bound = 0.0;
    if (bLocked)
    {
        Gain = 600.0;
        Bound = 2500.0;
    }
    else if (bLimitedSlip)
    {
        Bound = 30.0 + 0.3 * std::abs(T);
    }
    // The bias leaves the sum at T. With limited slip and T = 1000 N m the bound is 330 N m,
    // reached at a difference of 13.2 rad/s; an open differential has bound 0 and halves the
    // torque.
    const double Bias = Clamp(Gain * (RightSpeed - LeftSpeed), -Bound, Bound);
    return {T / 2.0 + Bias, T / 2.0 - Bias};
}

FKorvathDriveLineOutput UpdateDriveLine(double H, const FKorvathVehicleConfiguration& C, FKorvathVehicleState& S,
                                        const FKorvathDriverInput& Input)
{
    FKorvathDriveLineOutput Out;
    const double We = S.EngineSpeed;
    const double Rpm = We * 30.0 / Pi;
    Out.EngineSpeedBefore = We;
    const double Wfl = S.Wheels[0].AngularSpeed;
    const double Wfr = S.Wheels[1].AngularSpeed;
    const double Wrl = S.Wheels[2].AngularSpeed;
    const double Wrr = S.Wheels[3].AngularSpeed;
    const bool bInhibited = Input.bDriveInhibited;

    S.ShiftTimer = std::max(0.0, S.ShiftTimer - H);

    if (C.Automatic && !bInhibited && S.Gear >= 1 && S.ShiftTimer <= 0.0)
    {
        if (Rpm > 2500.0 + 2600.0 * Input.Throttle && S.Gear < 6)
        {
            ++S.Gear;
            S.ShiftTimer = 0.3;
        }
        else if (Rpm < 1100.0 + 650.0 * Input.Throttle && S.Gear >= 2)
        {
            --S.Gear;
            S.ShiftTimer = 0.3;
        }
    }

    double G = 0.0;
    if (S.Gear >= 1)
    {
        G = C.Gears[static_cast<std::size_t>(std::min(S.Gear, 6) - 1)];
    }
    else if (S.Gear == -1)
    {
        G = -C.ReverseRatio;
    }
    // A zero ratio means no connection: in neutral or with the drive inhibited, the clutch and
    // converter branches below are skipped.
    const double E = bInhibited ? 0.0 : G * (C.LowRange ? C.LowRangeRatio : 1.0) * C.FinalDrive;

    const double Wf = (Wfl + Wfr) / 2.0;
    const double Wr = (Wrl + Wrr) / 2.0;
    const double Wd = C.FourWheelDrive ? (Wf + Wr) / 2.0 : (C.TwoWheelDriveAxle == 1 ? Wf : Wr);
    const double Wl = E * Wd;

    double Throttle = Input.Throttle;
    if (S.bEngineRunning)
    {
        // The idle governor adds 0.25 throttle at 100 rpm below idle and reaches its cap at 152
        // rpm below. The limiter has to follow it to have the last word.
        Throttle = std::max(Throttle, Clamp((C.IdleRpm - Rpm) * 0.0025, 0.0, 0.38));
    }
    if (Rpm >= C.MaxRpm)
    {
        Throttle = 0.0;
    }

    const double Te = S.bEngineRunning ? EngineFullLoadTorque(Rpm, Throttle, C) : 0.0;
    S.bConverterLocked = false;
    S.ConverterSpeedRatio = 0.0;

    const double Tf = 12.0 + 0.08 * We + 0.025 * (1.0 - Input.Throttle) * We;

    double Clutch = Input.ClutchEngagement;
    if (C.AssistedClutch && !C.Automatic)
    {
        Clutch = S.Gear == 0 ? 0.0 : Clamp((Rpm - 700.0) / 600.0, 0.0, 1.0);
    }
    if (S.ShiftTimer > 0.0 || bInhibited)
    {
        Clutch = 0.0;
    }

    double Tp = 0.0;
    double Tt = 0.0;
    bool bLocked = false;
    if (C.Automatic)
    {
        Clutch = 0.0;
        if (E != 0.0 && S.bEngineRunning)
        {
            const double Sr = Clamp(Wl / std::max(We, 1.0), 0.0, 1.2);
            S.ConverterSpeedRatio = Sr;
            bLocked = S.Gear >= 3 && Sr > 0.87 && Input.Throttle < 0.75 && S.ShiftTimer <= 0.0;
            S.bConverterLocked = bLocked;
            if (bLocked)
            {
                Clutch = 1.0;
            }
            else
            {
                // Multiplying by the absolute value keeps the sign, so wheels that overrun the
                // engine (Sr > 1) push it. At We = 200 and Sr = 0.5 the engine side takes 120 N m
                // and the output side gets about 172 N m.
                Tp = Clamp(0.012 * We * We * (1.0 - Sr) * std::abs(1.0 - Sr), -C.ClutchCapacity, C.ClutchCapacity);
                const double Tr = Sr >= 1.0 ? 1.0 : 2.05 - 1.05 * Clamp(Sr / 0.85, 0.0, 1.0);
                Tt = Tr * Tp;
            }
        }
    }

    if (E != 0.0 && Clutch > 0.0 && (!C.Automatic || bLocked))
    {
        const double N = C.FourWheelDrive ? 4.0 : 2.0;
        // The torque that brings both sides to one speed at the end of the step, solved from We +
        // H (Te - Tf - Tc) / EngineInertia = Wl + H Tc E^2 / (WheelInertia N). Where it exceeds
        // Limit, the clutch slips.
        const double Tc = ((Te - Tf) * H / C.EngineInertia + (We - Wl)) /
                          (H * (E * E / (C.WheelInertia * N) + 1.0 / C.EngineInertia));
        const double Limit = Clutch * C.ClutchCapacity;
        Tp = Tt = Clamp(Tc, -Limit, Limit);
    }
    S.AppliedClutch = Clutch;

    double WeNext = std::max(0.0, We + H * (Te - Tf - Tp) / C.EngineInertia);
    if (S.bEngineRunning && WeNext < StallSpeed && !C.Automatic && !C.AssistedClutch)
    {
        S.bEngineRunning = false;
        WeNext = 0.0;
    }
    if (!S.bEngineRunning)
    {
        WeNext = std::max(0.0, WeNext - 20.0 * H);
    }
    S.EngineSpeed = WeNext;
    S.EngineRpm = WeNext * 30.0 / Pi;
    S.EngineTorque = Te;
    S.EnginePower = Te * S.EngineRpm * Pi / 30000.0;
    Out.EngineSpeedAfter = WeNext;

    // Losses oppose the flow of power: when driving, the wheels get less than Tt x E; on overrun
    // they have to supply more, hence the inverse.
    const double Eta = Tt * Wl >= 0.0 ? C.Efficiency : 1.0 / C.Efficiency;
    const double Tw = Eta * Tt * E;
    Out.TotalWheelTorque = Tw;

    double Front = 0.0;
    double Rear = 0.0;
    if (C.FourWheelDrive)
    {
        const double Coupling = Clamp(400.0 * (Wr - Wf), -1800.0, 1800.0);
        Front = Tw / 2.0 + Coupling;
        Rear = Tw / 2.0 - Coupling;
    }
    else if (C.TwoWheelDriveAxle == 1)
    {
        Front = Tw;
    }
    else
    {
        Rear = Tw;
    }
    // An undriven axle arrives with zero torque, but a locked or limited-slip differential still
    // couples its two wheels through the bias.
    const FKorvathAxleTorqueSplit FrontSplit = SplitAxleTorque(Front, Wfl, Wfr, C.FrontLock, C.LimitedSlip);
    const FKorvathAxleTorqueSplit RearSplit = SplitAxleTorque(Rear, Wrl, Wrr, C.RearLock, C.LimitedSlip);
    Out.WheelTorques[0] = FrontSplit.Left;
    Out.WheelTorques[1] = FrontSplit.Right;
    Out.WheelTorques[2] = RearSplit.Left;
    Out.WheelTorques[3] = RearSplit.Right;
    return Out;
}
