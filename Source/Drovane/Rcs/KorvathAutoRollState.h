// The automatic airborne roll: its phase and the planning and stepping entry points. Manoeuvres are not planned
// yet: every start request is rejected, so the phase stays at rest.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"

#include <cstdint>

struct FKorvathGroundProbe;
struct FKorvathRcsState;
struct FKorvathRcsSystem;
struct FKorvathVehicleModel;

// Why a start request was not planned.
enum class EKorvathAutoRollRejection : std::int32_t
{
    None = 0,
    NotAvailable = 1, // the planner is not part of this build
};

struct FKorvathAutoRollState
{
    bool bActive = false;   // a manoeuvre runs
    std::int32_t Phase = 0; // 0 at rest, 1..11 rolling, 12 landed, 13 ended
    double EndTime = 0.0;   // s of simulated time at which the last manoeuvre ended
    EKorvathAutoRollRejection LastRejection = EKorvathAutoRollRejection::None;

    bool IsRunning() const { return Phase >= 1 && Phase <= 11; }
    void End(double SimulatedTime)
    {
        bActive = false;
        Phase = 13;
        EndTime = SimulatedTime;
    }

    EKorvathAutoRollRejection Start(bool bFlying, const FKorvathVehicleModel& Model, const FKorvathRcsSystem& Rcs,
                                    const FKorvathRcsState& Working, const FKorvathChassisState& Chassis,
                                    std::int32_t SupportedWheels, double SimulatedTime,
                                    const FKorvathGroundProbe& Probe);
    FKorvathRcsFlightCommand Step(const FKorvathRcsFlightCommand& Command, double Dt, double SimulatedTime);
};
