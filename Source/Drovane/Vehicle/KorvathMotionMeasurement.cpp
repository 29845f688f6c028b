/*
 * Turns successive chassis velocities into raw, filtered and peak accelerations, sums nozzle
 * forces into banks, and formats and judges the recording. UpdateMotionMeasurement keeps its state
 * in the measurement between calls, so steps must arrive in order; after a refused step, the next
 * accepted one only supplies a new reference velocity. Recorded samples feed BuildMotionCsv and
 * GetPeakRawMagnitudeG, while a run passes exactly when DescribeMotionRunFailure returns no text.
 */
#include "Drovane/Vehicle/KorvathMotionMeasurement.h"

#include "Engine/Core/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>

namespace
{
bool AllFinite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

double Dot(const FKorvathCourseVector& Axis, const double (&V)[3])
{
    return Axis.X * V[0] + Axis.Y * V[1] + Axis.Z * V[2];
}

// Filtered values, peaks and hold timers are left standing, so the filter resumes from its old
// value once a velocity difference is available again.
void BreakHistory(FKorvathMotionMeasurement& M)
{
    M.Snapshot.InvalidSamples += 1;
    M.Snapshot.bValid = false;
    M.bHasPreviousVelocity = false;
}

void AppendNumbers(std::string& Out, std::initializer_list<double> Values)
{
    char Buffer[512];
    for (const double Value : Values)
    {
        // snprintf returns the length the full text would have had, hence the smaller of that and
        // 511 characters below. The comma leads each number, so rows end without one.
        const int Length = std::snprintf(Buffer, sizeof(Buffer), ",%.9f", Value);
        if (Length > 0)
        {
            // "%.9f" of a huge finite number runs past the buffer; it is cut there rather than overflowing it.
            Out.append(Buffer, std::min(static_cast<std::size_t>(Length), sizeof(Buffer) - 1));
        }
    }
}

void AppendTriple(std::string& Out, const double (&V)[3])
{
    AppendNumbers(Out, {V[0], V[1], V[2]});
}

void AppendTriple(std::string& Out, const FKorvathCourseVector& V)
{
    AppendNumbers(Out, {V.X, V.Y, V.Z});
}
} // namespace

void UpdateMotionMeasurement(FKorvathMotionMeasurement& M, double Dt, const FKorvathChassisState& Chassis)
{
    if (Dt == 0.0 || std::isnan(Dt))
    {
        return;
    }
    const FKorvathMatrix3& R = Chassis.Rotation;
    const FKorvathCourseVector& V = Chassis.LinearVelocity;
    if (Dt < 0.0 || Dt > FKorvathMotionMeasurement::LongestStep || !AllFinite(V) || !AllFinite(R.Rows[0]) ||
        !AllFinite(R.Rows[1]) || !AllFinite(R.Rows[2]))
    {
        BreakHistory(M);
        return;
    }

    FKorvathMotionSnapshot& S = M.Snapshot;
    // The step counts as accepted even if it only restores the reference velocity; one whose
    // difference proves not finite raises both AcceptedSteps and InvalidSamples.
    S.MeasuredSeconds += Dt;
    S.AcceptedSteps += 1;
    S.LastVerticalVelocity = V.Z;
    const double Velocity[3] = {V.X, V.Y, V.Z};
    if (!M.bHasPreviousVelocity)
    {
        std::copy(std::begin(Velocity), std::end(Velocity), M.PreviousVelocity);
        M.bHasPreviousVelocity = true;
        S.bValid = false;
        return;
    }

    bool bFinite = true;
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        S.RawWorldAcceleration[Axis] = (Velocity[Axis] - M.PreviousVelocity[Axis]) / Dt;
        M.PreviousVelocity[Axis] = Velocity[Axis];
        bFinite = bFinite && std::isfinite(S.RawWorldAcceleration[Axis]);
    }
    // Finite velocities can still overflow when divided by a tiny Dt. Leaving before the filter
    // matters, since an infinity blended into it would never decay.
    if (!bFinite)
    {
        BreakHistory(M);
        return;
    }

    // The exponential form makes the filter's response to a constant input independent of the step
    // length. A Dt of 0.009 s gives 1 - exp(-0.2), about 0.18; the longest step of 0.25 s gives
    // about 0.996, so the filter cannot overshoot.
    const double K = 1.0 - std::exp(-Dt / FKorvathMotionMeasurement::FilterSeconds);
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        S.FilteredWorldAcceleration[Axis] += (S.RawWorldAcceleration[Axis] - S.FilteredWorldAcceleration[Axis]) * K;
    }
    // The rotation's rows are the body's forward, right and up axes in world coordinates.
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        S.RawLocalAcceleration[Axis] = Dot(R.Rows[Axis], S.RawWorldAcceleration);
        S.FilteredLocalAcceleration[Axis] = Dot(R.Rows[Axis], S.FilteredWorldAcceleration);
    }
    S.bValid = true;

    for (int Axis = 0; Axis < 3; ++Axis)
    {
        M.PeakHoldTimers[Axis] += Dt;
        const double Raw = S.RawLocalAcceleration[Axis];
        // A held peak of -8 outlasts raw values of 3 until its timer reaches 1.25 s, when the
        // smaller 3 takes over. A larger magnitude replaces it at once; both cases restart the
        // hold.
        if (M.PeakHoldTimers[Axis] >= FKorvathMotionMeasurement::PeakHoldSeconds ||
            std::abs(Raw) > std::abs(S.PeakLocalAcceleration[Axis]))
        {
            S.PeakLocalAcceleration[Axis] = Raw;
            M.PeakHoldTimers[Axis] = 0.0;
        }
    }
}

std::array<FKorvathThrustBank, 4> ComputeThrustBanks(const FKorvathRcsSettings& Settings,
                                                     const std::array<double, 8>& NozzleForcesN)
{
    std::array<FKorvathThrustBank, 4> Banks = {};
    if (!Settings.Installed)
    {
        return Banks;
    }
    // NaN, infinite and negative forces count as zero, so one unusable reading still leaves the
    // bank's other nozzle in the sum.
    const auto Counted = [](double Force) { return std::isfinite(Force) && Force > 0.0 ? Force : 0.0; };
    for (std::size_t Bank = 0; Bank < Banks.size(); ++Bank)
    {
        // Banks 0 to 3 start at nozzles 0, 1, 4 and 5, and each adds the nozzle two further on.
        const std::size_t First = Bank < 2 ? Bank : Bank + 2;
        FKorvathThrustBank& Out = Banks[Bank];
        Out.ForceN = Counted(NozzleForcesN[First]) + Counted(NozzleForcesN[First + 2]);
        Out.RatedN = 2.0 * (Bank < 2 ? Settings.VerticalThrustN : Settings.HorizontalThrustN);
        // The floor of 1 N prevents a division by zero when the rating is zero; 300 and 500 N
        // against a rated 2000 N give 0.4.
        Out.Fraction = std::clamp(Out.ForceN / std::max(Out.RatedN, 1.0), 0.0, 1.0);
    }
    return Banks;
}

std::string BuildMotionCsv(const std::vector<FKorvathMotionSample>& Samples)
{
    // The column order must match the row loop below: 30 fixed columns, 8 nozzles and 4 banks of 3
    // make the 50 of KorvathMotionCsvColumns.
    std::string Out = "time_s,dt_s,valid,vx,vy,vz,raw_ax,raw_ay,raw_az,world_ax,world_ay,world_az,local_ax,local_ay,"
                      "local_az,raw_local_ax,raw_local_ay,raw_local_az,peak_x,peak_y,peak_z,fx,fy,fz,rx,ry,rz,ux,uy,uz";
    for (int Nozzle = 0; Nozzle < 8; ++Nozzle)
    {
        Out += ",nozzle" + std::to_string(Nozzle) + "_n";
    }
    for (int Bank = 0; Bank < 4; ++Bank)
    {
        const std::string Prefix = ",bank" + std::to_string(Bank);
        Out += Prefix + "_n" + Prefix + "_rated" + Prefix + "_fraction";
    }
    Out += "\r\n";

    Out.reserve(Out.size() + Samples.size() * 700);
    char Leading[512];
    for (const FKorvathMotionSample& Sample : Samples)
    {
        const FKorvathMotionSnapshot& M = Sample.Motion;
        const int Length = std::snprintf(Leading, sizeof(Leading), "%.9f,%.9f,%d", Sample.SimulatedTime,
                                         Sample.DeltaTime, M.bValid ? 1 : 0);
        if (Length > 0)
        {
            Out.append(Leading, std::min(static_cast<std::size_t>(Length), sizeof(Leading) - 1));
        }
        AppendTriple(Out, Sample.Chassis.LinearVelocity);
        AppendTriple(Out, M.RawWorldAcceleration);
        AppendTriple(Out, M.FilteredWorldAcceleration);
        AppendTriple(Out, M.FilteredLocalAcceleration);
        AppendTriple(Out, M.RawLocalAcceleration);
        AppendTriple(Out, M.PeakLocalAcceleration);
        for (const FKorvathCourseVector& Axis : Sample.Chassis.Rotation.Rows)
        {
            AppendTriple(Out, Axis);
        }
        for (const double Force : Sample.NozzleForcesN)
        {
            AppendNumbers(Out, {Force});
        }
        for (const FKorvathThrustBank& Bank : Sample.Banks)
        {
            AppendNumbers(Out, {Bank.ForceN, Bank.RatedN, Bank.Fraction});
        }
        Out += "\r\n";
    }
    return Out;
}

double GetPeakRawMagnitudeG(const std::vector<FKorvathMotionSample>& Samples)
{
    double Peak = 0.0;
    for (const FKorvathMotionSample& Sample : Samples)
    {
        const double* A = Sample.Motion.RawWorldAcceleration;
        Peak = std::max(Peak, std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]));
    }
    return Peak / 9.81;
}

std::string GetMotionCsvPath(const std::string& ReportPath)
{
    return FPaths::Combine(FPaths::GetPath(ReportPath), FPaths::GetBaseFilename(ReportPath) + "_Motion.csv");
}

bool IsMotionRunPassing(const FKorvathMotionVerdictInputs& Inputs)
{
    return DescribeMotionRunFailure(Inputs).empty();
}

std::string DescribeMotionRunFailure(const FKorvathMotionVerdictInputs& Inputs)
{
    // Checks run in order and only the first failure is reported. Both minimum counts are strict:
    // 500 samples fail and 501 pass, 30 HUD frames fail and 31 pass.
    if (!Inputs.bCsvSaved)
    {
        return "the motion CSV could not be written";
    }
    if (Inputs.SampleCount <= 500)
    {
        return "the motion record holds " + std::to_string(Inputs.SampleCount) + " samples, more than 500 needed";
    }
    if (Inputs.InvalidSamples != 0)
    {
        return "the motion measurement refused " + std::to_string(Inputs.InvalidSamples) + " samples";
    }
    if (!Inputs.bGameHud)
    {
        return "no game HUD drew the motion panel";
    }
    if (Inputs.HudFrames <= 30)
    {
        return "the HUD drew the motion panel in " + std::to_string(Inputs.HudFrames) +
               " frames, more than 30 needed (a run without rendering draws none)";
    }
    if (Inputs.HudOverlapFrames != 0)
    {
        return "the motion panel overlapped other panels in " + std::to_string(Inputs.HudOverlapFrames) + " frames";
    }
    return {};
}
