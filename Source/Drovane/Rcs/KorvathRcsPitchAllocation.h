// The vertical split that gives a stick's pitch the same angular acceleration as the same deflection gives in roll,
// whatever the vehicle's pitch and roll inertia: a small linear programme over the four nozzle fractions, solved
// by visiting the vertices of its feasible region. No state, no allocation; physics thread.
#pragma once

#include "Drovane/Rcs/KorvathRcsDirectSplit.h"

#include <array>

// The feasible region of a split: 0 <= f_i <= Upper_i, sum f_i <= SumLimit, RollRow . f = RollValue. The rows are
// normalised so that their largest entry has magnitude 1, which keeps the search's tolerances scale-free.
struct FKorvathRcsAllocationProblem
{
    FKorvathRcsVerticalFractions Upper = {1.0, 1.0, 1.0, 1.0}; // largest fraction of each nozzle
    double SumLimit = 4.0;                                     // largest total of the four fractions
    FKorvathRcsVerticalFractions RollRow = {};                 // roll acceleration per unit fraction, normalised
    double RollValue = 0.0;                                    // the roll every split keeps, same scale
    FKorvathRcsVerticalFractions PitchRow = {};                // pitch acceleration per unit fraction, normalised
};

struct FKorvathRcsPitchRange
{
    double Least = 0.0;    // normalised pitch
    double Greatest = 0.0; // normalised pitch
};

// The two ends of the segment of splits that reach a pitch with the greatest total thrust (one point when the
// best split is unique); Total is -1 when no split reaches the pitch.
struct FKorvathRcsBestSplits
{
    FKorvathRcsVerticalFractions First = {};
    FKorvathRcsVerticalFractions Second = {};
    double Total = -1.0;
};

// What the compensated split gives; the figures are rad/s2 per newton of one nozzle's full thrust.
struct FKorvathRcsPitchAllocation
{
    FKorvathRcsVerticalFractions Fractions = {};
    double Reference = 0.0; // roll acceleration the deflection gives about the roll axis
    double Requested = 0.0; // pitch acceleration asked for on top of the roll-only split
    double Allocated = 0.0; // pitch acceleration obtained on top of the roll-only split
    double RollError = 0.0; // roll acceleration lost against the roll-only split (magnitude)
    bool bPitchLimited = false;
    bool bSaturated = false;
};

// The angular acceleration (rad/s2, body axes: x roll, y pitch) that one newton of each vertical nozzle's thrust
// gives the body; all zero for a singular inertia tensor.
std::array<FKorvathCourseVector, RcsVerticalNozzleCount>
ComputeRcsVerticalAccelerations(const FKorvathMassProperties& Mass, const FKorvathRcsNozzleLayout& Layout);

// The least and greatest normalised pitch over the region's vertices, both starting at Start.
FKorvathRcsPitchRange FindRcsPitchRange(const FKorvathRcsAllocationProblem& Problem, double Start);

// The splits of the region with PitchRow . f = Pitch that have the greatest total.
FKorvathRcsBestSplits FindRcsPitchAllocation(const FKorvathRcsAllocationProblem& Problem, double Pitch);

// Collective in (0, 1], Roll -1..1, Pitch -1..1 (already inverted when the pilot asked for it), Authority the gain
// of pitch over roll. Keeps the roll-only split's roll acceleration and adds Authority times the roll acceleration
// of a roll deflection of |Pitch|, as far as the nozzles reach; of the splits with the greatest total thrust it
// takes the one nearest the roll-only split.
FKorvathRcsPitchAllocation SolveRcsPitchCompensated(double Collective, double Roll, double Pitch, double Authority,
                                                    const FKorvathMassProperties& Mass,
                                                    const FKorvathRcsNozzleLayout& Layout);
