/*
 * Derives two things from the recorded samples: the force on nozzles that should be idle, and a
 * CSV trace with one row per sample. Header and rows are built by separate code through the same
 * append helper, so a column added, moved or removed in one must be changed alike in the other.
 * The path of a phase's screenshot is formed here too.
 */
#include "Drovane/Vehicle/KorvathAutoRollSample.h"

#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Drovane/Vehicle/KorvathSideFilePath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// snprintf returns the length the full text would have needed, so the count is clamped to the 1023
// characters the buffer can hold. Longer text is cut instead of being read past the buffer, and a
// negative result appends nothing.
void AppendFormat(std::string& Out, const char* Format, auto... Values)
{
    char Buffer[1024];
    const int Length = std::snprintf(Buffer, sizeof(Buffer), Format, Values...);
    if (Length > 0)
    {
        Out.append(Buffer, static_cast<std::size_t>(std::min<int>(Length, sizeof(Buffer) - 1)));
    }
}

// Makes 72 columns: 21 for the motion and air supply, 24 for the nozzles, 10 for the controls, 12
// for the wheels and 5 for the terrain.
std::string BuildHeader()
{
    std::string Header = "time_s,phase,supports,continuous_roll_deg,x_m,y_m,z_m,vx_mps,vy_mps,vz_mps,right_z,up_z,"
                         "roll_rate_radps,armed,nozzle_control,air_kg,consumed_kg,recharged_kg,pressure_bar,impulse_ns,"
                         "flow_kgps";
    for (int Nozzle = 0; Nozzle < 8; ++Nozzle)
    {
        AppendFormat(Header, ",nozzle%d_n,nozzle%d_target,nozzle%d_valve", Nozzle, Nozzle, Nozzle);
    }
    Header += ",throttle,brake,handbrake,free_coast,gear,brake_pressure,assist_brake,forward_x,forward_y,forward_z";
    for (int Wheel = 0; Wheel < 4; ++Wheel)
    {
        AppendFormat(Header, ",wheel%d_omega,wheel%d_drive_nm,wheel%d_brake_nm", Wheel, Wheel, Wheel);
    }
    Header += ",terrain_z,terrain_highest,terrain_nx,terrain_ny,terrain_nz\r\n";
    return Header;
}
} // namespace

double GetAutoRollForbiddenForce(const FKorvathAutoRollSample& Sample)
{
    if (!Sample.Command.DirectNozzles)
    {
        return 0.0;
    }
    const std::uint32_t Mask = GetAutoRollNozzleMask(Sample.Phase);
    double Largest = 0.0;
    for (std::int32_t Nozzle = 0; Nozzle < 8; ++Nozzle)
    {
        if (!IsAutoRollNozzleInMask(Nozzle, Mask))
        {
            // The magnitude is taken so that a force of either sign counts.
            Largest = std::max(Largest, std::abs(Sample.Rcs.NozzleForcesN[static_cast<std::size_t>(Nozzle)]));
        }
    }
    return Largest;
}

std::string BuildAutoRollPhysicsCsv(const std::vector<FKorvathAutoRollSample>& Samples)
{
    std::string Out = BuildHeader();
    // Room for about 1100 characters a row, or some 15 for each of the 72 columns. It only spares
    // reallocations; longer rows still fit.
    Out.reserve(Out.size() + Samples.size() * 1100);
    for (const FKorvathAutoRollSample& S : Samples)
    {
        const FKorvathChassisState& C = S.Chassis;
        const FKorvathCourseVector& Forward = C.Rotation.Rows[0];
        // The roll rate is the part of the angular velocity along the chassis's forward axis, so
        // pitching and yawing do not enter it.
        const double RollRate = Dot(Forward, C.AngularVelocity);
        AppendFormat(
            Out, "%.9f,%d,%d,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%d,%d,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f",
            S.SimulatedSeconds, S.Phase, S.LoadedWheels, S.TravelDegrees, C.Position.X, C.Position.Y, C.Position.Z,
            C.LinearVelocity.X, C.LinearVelocity.Y, C.LinearVelocity.Z, C.Rotation.Rows[1].Z, C.Rotation.Rows[2].Z,
            RollRate, S.Command.Flying ? 1 : 0, S.Command.DirectNozzles ? 1 : 0, S.Rcs.AirKg, S.Rcs.ConsumedKg,
            S.Rcs.RechargedKg, S.Rcs.PressureBar, S.Rcs.ImpulseNs, S.Rcs.FlowKgS);
        for (std::size_t Nozzle = 0; Nozzle < 8; ++Nozzle)
        {
            AppendFormat(Out, ",%.9f,%.9f,%.9f", S.Rcs.NozzleForcesN[Nozzle], S.Rcs.NozzleTargets[Nozzle],
                         S.Rcs.NozzleValves[Nozzle]);
        }
        AppendFormat(Out, ",%.9f,%.9f,%.9f,%d,%d,%.9f,%.9f,%.9f,%.9f,%.9f", S.Controls.Throttle, S.Controls.Brake,
                     S.Controls.Handbrake, S.Controls.bDriveInhibited ? 1 : 0, S.Gear, S.BrakePressure, S.AssistBrake,
                     Forward.X, Forward.Y, Forward.Z);
        for (std::size_t Wheel = 0; Wheel < 4; ++Wheel)
        {
            AppendFormat(Out, ",%.9f,%.9f,%.9f", S.WheelOmegaRadS[Wheel], S.DriveTorqueNm[Wheel],
                         S.BrakeTorqueNm[Wheel]);
        }
        AppendFormat(Out, ",%.9f,%.9f,%.9f,%.9f,%.9f\r\n", S.Probe.CentreHeight, S.Probe.MaxHeight, S.Probe.Normal.X,
                     S.Probe.Normal.Y, S.Probe.Normal.Z);
    }
    return Out;
}

std::string GetAutoRollPhaseCapturePath(const std::string& ReportPath, std::int32_t Phase)
{
    char Suffix[32];
    // The width of two is a minimum: phase 7 gives "_Phase07.png" and phase 12 "_Phase12.png".
    std::snprintf(Suffix, sizeof(Suffix), "_Phase%02d.png", Phase);
    return GetSideFilePath(ReportPath, Suffix);
}
