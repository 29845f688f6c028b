// The plain split of the collective over the four vertical nozzles by roll and pitch, and the normalisation every
// vertical split ends with.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"

#include <array>

// Thrust fractions of the vertical nozzles 0..3 (front left, front right, rear left, rear right), each 0..1.
using FKorvathRcsVerticalFractions = std::array<double, RcsVerticalNozzleCount>;

// Divides all four by the largest when it exceeds 1 (setting bSaturated), then scales them down so that they sum to
// at most 4 x Collective.
void NormalizeRcsVerticalFractions(FKorvathRcsVerticalFractions& Fractions, double Collective, bool& bSaturated);

// Collective 0..1, Roll and Pitch -1..1, already clamped. Positive roll loads the left nozzles, positive pitch the
// rear ones; the correction for an off-centre mass is full with the stick centred and gone at full deflection. Sets
// bSaturated when a fraction had to be cut back; never clears it.
FKorvathRcsVerticalFractions SolveRcsDirectSplit(double Collective, double Roll, double Pitch,
                                                 const FKorvathMassProperties& Mass,
                                                 const FKorvathRcsNozzleLayout& Layout, bool& bSaturated);
