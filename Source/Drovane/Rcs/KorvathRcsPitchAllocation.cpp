/*
 * Adds pitch to the roll-only split while holding that split's roll acceleration.
 * SolveRcsPitchCompensated takes the roll-only split as its baseline, turns the stick's pitch into
 * a wanted angular acceleration and describes the permitted splits as a region bounded by planes.
 * FindRcsPitchRange tells how much pitch that region can hold, and FindRcsPitchAllocation then
 * finds the splits with the largest total at the clamped target. Both searches intersect planes
 * through SolveVertex, because a linear quantity takes its extremes at the corners of such a
 * region.
 */
#include "Drovane/Rcs/KorvathRcsPitchAllocation.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"
#include "Drovane/Rcs/KorvathRcsLinear4.h"

#include <algorithm>
#include <cmath>

namespace
{
// The nine planes that bound the region: f_i = 0 (plane 2i), f_i = Upper_i (plane 2i + 1), sum f_i = SumLimit (8).
constexpr int PlaneCount = 9;
// A vertex may lie this far outside the region and still count (fractions and sums).
constexpr double VertexTolerance = 1e-8;

// The lower and upper bound of one nozzle never meet: a system holding both has two equal rows and no solution, so
// it is not solved at all.
bool BoundsOfOneNozzle(int First, int Second)
{
    // Planes 4 and 5 both halve to 2 and are the bounds of nozzle 2; planes 5 and 6 halve to 2 and
    // 3 and may be combined.
    return Second < PlaneCount - 1 && First / 2 == Second / 2;
}

void SetPlaneRow(const FKorvathRcsAllocationProblem& Problem, int Plane, std::array<double, 5>& Row)
{
    if (Plane == PlaneCount - 1)
    {
        Row = {1.0, 1.0, 1.0, 1.0, Problem.SumLimit};
        return;
    }
    // Plane 5 gives nozzle 2 and, being odd, its upper bound: the row 0, 0, 1, 0 with Upper[2] on
    // the right.
    const int Nozzle = Plane / 2;
    Row = {0.0, 0.0, 0.0, 0.0, Plane % 2 == 0 ? 0.0 : Problem.Upper[Nozzle]};
    Row[Nozzle] = 1.0;
}

void SetEqualityRow(const FKorvathRcsVerticalFractions& Coefficients, double Value, std::array<double, 5>& Row)
{
    Row = {Coefficients[0], Coefficients[1], Coefficients[2], Coefficients[3], Value};
}

double DotFractions(const FKorvathRcsVerticalFractions& A, const FKorvathRcsVerticalFractions& B)
{
    return A[0] * B[0] + A[1] * B[1] + A[2] * B[2] + A[3] * B[3];
}

double DistanceSquared(const FKorvathRcsVerticalFractions& A, const FKorvathRcsVerticalFractions& B)
{
    double Sum = 0.0;
    for (int Index = 0; Index < RcsVerticalNozzleCount; ++Index)
    {
        Sum += (A[Index] - B[Index]) * (A[Index] - B[Index]);
    }
    return Sum;
}

// Solves the system and, when its solution lies in the region, returns it clamped into the bounds.
bool SolveVertex(const FKorvathAugmentedMatrix4& System, const FKorvathRcsAllocationProblem& Problem,
                 FKorvathRcsVerticalFractions& Vertex)
{
    std::array<double, 4> Solution;
    if (!SolveLinear4(System, Solution))
    {
        return false;
    }
    double Sum = 0.0;
    for (int Index = 0; Index < RcsVerticalNozzleCount; ++Index)
    {
        const double Value = Solution[Index];
        const double Upper = Problem.Upper[Index];
        // The finite test is needed because a NaN would pass both comparisons. On failure Vertex
        // may be partly overwritten, so callers use it only after a true result.
        if (!std::isfinite(Value) || Value < -VertexTolerance || Value > Upper + VertexTolerance)
        {
            return false;
        }
        Vertex[Index] = std::clamp(Value, 0.0, Upper);
        Sum += Vertex[Index];
    }
    return Sum <= Problem.SumLimit + VertexTolerance;
}

double RollOf(const std::array<FKorvathCourseVector, RcsVerticalNozzleCount>& Accelerations,
              const FKorvathRcsVerticalFractions& Fractions)
{
    double Sum = 0.0;
    for (int Index = 0; Index < RcsVerticalNozzleCount; ++Index)
    {
        Sum += Fractions[Index] * Accelerations[Index].X;
    }
    return Sum;
}

double PitchOf(const std::array<FKorvathCourseVector, RcsVerticalNozzleCount>& Accelerations,
               const FKorvathRcsVerticalFractions& Fractions)
{
    double Sum = 0.0;
    for (int Index = 0; Index < RcsVerticalNozzleCount; ++Index)
    {
        Sum += Fractions[Index] * Accelerations[Index].Y;
    }
    return Sum;
}
} // namespace

std::array<FKorvathCourseVector, RcsVerticalNozzleCount>
ComputeRcsVerticalAccelerations(const FKorvathMassProperties& Mass, const FKorvathRcsNozzleLayout& Layout)
{
    std::array<FKorvathCourseVector, RcsVerticalNozzleCount> Accelerations;
    for (int Index = 0; Index < RcsVerticalNozzleCount; ++Index)
    {
        const FKorvathRcsNozzle& Nozzle = Layout.Nozzles[Index];
        // Torque of one newton about the centre of mass. A nozzle 2 m ahead of it pushing up gives
        // Y = -2, so front nozzles pitch negative and rear ones positive; the solve then yields
        // rad/s2 per newton.
        const FKorvathCourseVector TorquePerNewton = Cross(Nozzle.Position - Mass.CenterOfMass, Nozzle.ThrustDirection);
        Accelerations[Index] = Solve3x3(Mass.InertiaTensor, TorquePerNewton);
    }
    return Accelerations;
}

FKorvathRcsPitchRange FindRcsPitchRange(const FKorvathRcsAllocationProblem& Problem, double Start)
{
    // Starting from the baseline's own pitch keeps it inside the range even if no vertex is
    // accepted.
    FKorvathRcsPitchRange Range = {Start, Start};
    FKorvathAugmentedMatrix4 System;
    // The roll equality takes one of the four rows, so three planes are needed to fix a vertex.
    SetEqualityRow(Problem.RollRow, Problem.RollValue, System[0]);
    FKorvathRcsVerticalFractions Vertex;
    for (int First = 0; First < PlaneCount; ++First)
    {
        SetPlaneRow(Problem, First, System[1]);
        for (int Second = First + 1; Second < PlaneCount; ++Second)
        {
            if (BoundsOfOneNozzle(First, Second))
            {
                continue;
            }
            SetPlaneRow(Problem, Second, System[2]);
            for (int Third = Second + 1; Third < PlaneCount; ++Third)
            {
                // First and Third need no test: the bounds of one nozzle have consecutive numbers,
                // and Second lies between these two.
                if (BoundsOfOneNozzle(Second, Third))
                {
                    continue;
                }
                SetPlaneRow(Problem, Third, System[3]);
                if (SolveVertex(System, Problem, Vertex))
                {
                    const double Pitch = DotFractions(Problem.PitchRow, Vertex);
                    Range.Least = std::min(Range.Least, Pitch);
                    Range.Greatest = std::max(Range.Greatest, Pitch);
                }
            }
        }
    }
    return Range;
}

FKorvathRcsBestSplits FindRcsPitchAllocation(const FKorvathRcsAllocationProblem& Problem, double Pitch)
{
    FKorvathRcsBestSplits Best;
    FKorvathAugmentedMatrix4 System;
    SetEqualityRow(Problem.RollRow, Problem.RollValue, System[0]);
    // With roll and pitch both fixed, two planes are enough to fix a vertex.
    SetEqualityRow(Problem.PitchRow, Pitch, System[1]);
    FKorvathRcsVerticalFractions Vertex;
    for (int First = 0; First < PlaneCount; ++First)
    {
        SetPlaneRow(Problem, First, System[2]);
        for (int Second = First + 1; Second < PlaneCount; ++Second)
        {
            if (BoundsOfOneNozzle(First, Second))
            {
                continue;
            }
            SetPlaneRow(Problem, Second, System[3]);
            if (!SolveVertex(System, Problem, Vertex))
            {
                continue;
            }
            const double Total = Vertex[0] + Vertex[1] + Vertex[2] + Vertex[3];
            // A gain within the tolerance counts as a tie and leaves Best.Total alone, so rounding
            // cannot push the first of several equal vertices out.
            if (Total > Best.Total + VertexTolerance)
            {
                Best.First = Vertex;
                Best.Second = Vertex;
                Best.Total = Total;
            }
            else if (std::abs(Total - Best.Total) <= VertexTolerance)
            {
                // Of equally good vertices keep the two farthest apart: the ends of the best segment.
                const double Span = DistanceSquared(Best.First, Best.Second);
                // After a new best both ends coincide and Span is 0, so the next distinct tied
                // vertex becomes Second. The same corner reached through other planes has distance
                // 0 and changes nothing.
                if (DistanceSquared(Vertex, Best.First) > Span)
                {
                    Best.Second = Vertex;
                }
                else if (DistanceSquared(Vertex, Best.Second) > Span)
                {
                    Best.First = Vertex;
                }
            }
        }
    }
    return Best;
}

FKorvathRcsPitchAllocation SolveRcsPitchCompensated(double Collective, double Roll, double Pitch, double Authority,
                                                    const FKorvathMassProperties& Mass,
                                                    const FKorvathRcsNozzleLayout& Layout)
{
    FKorvathRcsPitchAllocation Result;
    // Pitch is passed as 0 here, since it is added afterwards by moving thrust within the limits
    // instead of scaling front and rear.
    const FKorvathRcsVerticalFractions Baseline =
        SolveRcsDirectSplit(Collective, Roll, 0.0, Mass, Layout, Result.bSaturated);
    Result.Fractions = Baseline;
    // The negated comparison also sends a NaN authority back with the roll-only split.
    if (std::abs(Pitch) < 1e-9 || !(Authority > 0.0))
    {
        return Result;
    }

    const std::array<FKorvathCourseVector, RcsVerticalNozzleCount> Accelerations =
        ComputeRcsVerticalAccelerations(Mass, Layout);
    double RollScale = 0.0;
    double PitchScale = 0.0;
    for (const FKorvathCourseVector& Acceleration : Accelerations)
    {
        RollScale = std::max(RollScale, std::abs(Acceleration.X));
        PitchScale = std::max(PitchScale, std::abs(Acceleration.Y));
    }
    // Both scales are divisors below. Without leverage in roll or pitch the baseline is kept and
    // the pitch reported as limited.
    if (!(RollScale >= 1e-12) || !(PitchScale >= 1e-12))
    {
        Result.bPitchLimited = true;
        return Result;
    }

    // The roll acceleration a roll deflection of |Pitch| gives, measured as half the swing between both signs.
    bool bIgnored = false;
    const double Deflection = std::abs(Pitch);
    const double RollPositive =
        RollOf(Accelerations, SolveRcsDirectSplit(Collective, Deflection, 0.0, Mass, Layout, bIgnored));
    const double RollNegative =
        RollOf(Accelerations, SolveRcsDirectSplit(Collective, -Deflection, 0.0, Mass, Layout, bIgnored));
    // Half the swing cancels the constant part of an off-centre mass: -2.5 and 3.5 give 3, just as
    // -3 and 3 do.
    Result.Reference = std::abs(RollPositive - RollNegative) / 2.0;
    // The size of Pitch is already in Reference, so only its sign is applied here. Reference 3
    // with Authority 0.8 and Pitch -0.5 requests -2.4.
    Result.Requested = (Pitch < 0.0 ? -1.0 : 1.0) * Authority * Result.Reference;

    const double BaselinePitch = PitchOf(Accelerations, Baseline);
    const double BaselineRoll = RollOf(Accelerations, Baseline);

    FKorvathRcsAllocationProblem Problem;
    // The same limit the normalisation applies, so adding pitch cannot draw more total thrust than
    // the collective allows.
    Problem.SumLimit = 4.0 * Collective;
    // At full roll one side is closed in the roll-only split and stays closed.
    if (Roll <= -1.0)
    {
        Problem.Upper[0] = Problem.Upper[2] = 0.0;
    }
    else if (Roll >= 1.0)
    {
        Problem.Upper[1] = Problem.Upper[3] = 0.0;
    }
    // Scaling makes the largest coefficient of each row 1 in magnitude, so the fixed pivot
    // threshold and tolerances work whatever the vehicle's inertia. Every roll or pitch value put
    // into the problem must be divided by the same scale.
    for (int Index = 0; Index < RcsVerticalNozzleCount; ++Index)
    {
        Problem.RollRow[Index] = Accelerations[Index].X / RollScale;
        Problem.PitchRow[Index] = Accelerations[Index].Y / PitchScale;
    }
    Problem.RollValue = BaselineRoll / RollScale;

    const double Start = BaselinePitch / PitchScale;
    const FKorvathRcsPitchRange Range = FindRcsPitchRange(Problem, Start);
    // The request is relative to the baseline, whose own pitch need not be zero. With Start 0.1, a
    // scaled request of 0.8 and a range up to 0.6, Wanted is 0.9 and Target becomes 0.6.
    const double Wanted = (BaselinePitch + Result.Requested) / PitchScale;
    double Target = Wanted;
    if (Target > Range.Greatest)
    {
        Target = Range.Greatest;
    }
    else if (Target < Range.Least)
    {
        Target = Range.Least;
    }
    if (std::abs(Target - Wanted) > 1e-8)
    {
        Result.bPitchLimited = true;
        Result.bSaturated = true;
    }

    // A target equal to the start keeps the baseline as it is. With Collective 0 the reference and
    // the request are 0, so the closed nozzles stay closed and no limit is reported.
    if (std::abs(Target - Start) > 1e-10)
    {
        const FKorvathRcsBestSplits Best = FindRcsPitchAllocation(Problem, Target);
        // Fractions of a vertex are clamped to at least 0, so a negative total means that no
        // vertex was accepted; the baseline then stays in Result.
        if (Best.Total < 0.0)
        {
            Result.bPitchLimited = true;
            Result.bSaturated = true;
        }
        else
        {
            // The best splits form a segment; take its point nearest the roll-only split.
            FKorvathRcsVerticalFractions Along;
            FKorvathRcsVerticalFractions FromFirst;
            for (int Index = 0; Index < RcsVerticalNozzleCount; ++Index)
            {
                Along[Index] = Best.Second[Index] - Best.First[Index];
                FromFirst[Index] = Baseline[Index] - Best.First[Index];
            }
            const double Length2 = DotFractions(Along, Along);
            // Projects the baseline onto the segment: a dot product of 0.03 over a squared length
            // of 0.04 gives 0.75. The clamp stays between the ends, where roll, pitch and total
            // hold; a segment of no length yields First.
            const double Lambda =
                Length2 > 1e-16 ? std::clamp(DotFractions(FromFirst, Along) / Length2, 0.0, 1.0) : 0.0;
            for (int Index = 0; Index < RcsVerticalNozzleCount; ++Index)
            {
                // Trims rounding only, as both ends already lie within the bounds.
                Result.Fractions[Index] =
                    std::clamp(Best.First[Index] + Lambda * Along[Index], 0.0, Problem.Upper[Index]);
            }
        }
    }

    // Measured from the baseline and without the scale, so it compares directly with Requested.
    Result.Allocated = PitchOf(Accelerations, Result.Fractions) - BaselinePitch;
    // Roll was held by an equality row, so this shows only what the solve, clamping and rounding
    // left over; it is 0 when the baseline was kept.
    Result.RollError = std::abs(RollOf(Accelerations, Result.Fractions) - BaselineRoll);
    return Result;
}
