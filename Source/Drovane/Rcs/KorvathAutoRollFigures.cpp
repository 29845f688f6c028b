/*
 * Gathers masses, inertias, nozzle layout and present thrust from the configuration, the kit's
 * settings and the working pressure. Mass properties come first, the pressure share then scales
 * the vertical thrust. Nothing is kept between calls, so a changed load or pressure shows in the
 * next result.
 */
#include "Drovane/Rcs/KorvathAutoRollFigures.h"

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <algorithm>
#include <cmath>

FKorvathAutoRollFigures ComputeAutoRollFigures(const FKorvathVehicleConfiguration& Configuration,
                                               const FKorvathRcsSettings& Settings, const FKorvathRcsState& Working)
{
    const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);
    FKorvathAutoRollFigures Figures;
    Figures.BodyMassKg = Mass.MassKg;
    Figures.MassKg = Mass.MassKg + 4.0 * Configuration.UnsprungMass;
    Figures.RollTensorEntry = Mass.InertiaTensor.Rows[0].X;
    Figures.RollInertia =
        Figures.RollTensorEntry + Configuration.FrontAxleRollInertia + Configuration.RearAxleRollInertia;
    Figures.PitchInertia = Mass.InertiaTensor.Rows[1].Y;
    Figures.CenterOfMass = Mass.CenterOfMass;
    const double Span = Settings.RegulatorPressureBar - Settings.CutoffPressureBar;
    // Thrust rises linearly from the cutoff to the regulator pressure: with 2 and 10 bar, 6 bar
    // gives 0.5. A span of zero or less gives no thrust instead of a division by zero.
    const double Fraction = Span > 0.0 ? (Working.PressureBar - Settings.CutoffPressureBar) / Span : 0.0;
    // A pressure that is not a number gives no thrust, so the planner refuses rather than plan on it.
    Figures.PressureFraction = std::isfinite(Fraction) ? std::clamp(Fraction, 0.0, 1.0) : 0.0;
    Figures.VerticalThrustN = Figures.PressureFraction * Settings.VerticalThrustN;
    Figures.Layout = ComputeRcsNozzleLayout(Configuration);
    return Figures;
}
