/*
 * Splits the collective by stick position and mass offset, then lets NormalizeRcsVerticalFractions
 * bring the result within the limits while keeping the ratios between the nozzles.
 */
#include "Drovane/Rcs/KorvathRcsDirectSplit.h"

#include <algorithm>
#include <cmath>

void NormalizeRcsVerticalFractions(FKorvathRcsVerticalFractions& Fractions, double Collective, bool& bSaturated)
{
    const double Largest = *std::max_element(Fractions.begin(), Fractions.end());
    if (Largest > 1.0)
    {
        bSaturated = true;
    }
    // At least 1, so small fractions are not scaled up; thrust lost to a nozzle at its limit is
    // not made up by the others.
    const double Divisor = std::max(1.0, Largest);
    double Sum = 0.0;
    for (double& Fraction : Fractions)
    {
        Fraction /= Divisor;
        Sum += Fraction;
    }
    const double SumLimit = 4.0 * Collective;
    // Four zero fractions give a sum of 0, which is not above the limit, so the division by Sum is
    // not reached.
    if (Sum > SumLimit)
    {
        const double Scale = SumLimit / Sum;
        for (double& Fraction : Fractions)
        {
            Fraction *= Scale;
        }
    }
}

FKorvathRcsVerticalFractions SolveRcsDirectSplit(double Collective, double Roll, double Pitch,
                                                 const FKorvathMassProperties& Mass,
                                                 const FKorvathRcsNozzleLayout& Layout, bool& bSaturated)
{
    // The centre of mass as a fraction of the nozzle lever arms: front nozzles at +X, right nozzles at +Y.
    const double ForwardShift = Mass.CenterOfMass.X / Layout.Nozzles[0].Position.X;
    const double RightShift = Mass.CenterOfMass.Y / Layout.Nozzles[1].Position.Y;
    const double Correction = 1.0 - std::max(std::abs(Roll), std::abs(Pitch));
    // Collective 0.6 with Roll 1 and Pitch 0 gives 1.2 on nozzles 0 and 2 and 0 on the others;
    // normalising leaves 1 and 1, a sum of 2.
    FKorvathRcsVerticalFractions Fractions = {
        std::max(1.0 + Correction * (ForwardShift - RightShift), 0.0) * Collective * (1.0 + Roll) * (1.0 - Pitch),
        std::max(1.0 + Correction * (ForwardShift + RightShift), 0.0) * Collective * (1.0 - Roll) * (1.0 - Pitch),
        std::max(1.0 + Correction * (-ForwardShift - RightShift), 0.0) * Collective * (1.0 + Roll) * (1.0 + Pitch),
        std::max(1.0 + Correction * (-ForwardShift + RightShift), 0.0) * Collective * (1.0 - Roll) * (1.0 + Pitch),
    };
    NormalizeRcsVerticalFractions(Fractions, Collective, bSaturated);
    return Fractions;
}
