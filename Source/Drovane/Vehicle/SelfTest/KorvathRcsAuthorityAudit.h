// The independent model the thrust-authority self-tests hold the thrusters against: the plain vertical split of a
// stick deflection worked out afresh, the angular acceleration any four vertical nozzle values give, and the audit of
// one physics step of what the thrusters actually commanded.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Rcs/KorvathRcsDirectSplit.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cstdint>

// What the audit found over the run; the per-newton figures are angular accelerations (rad/s2) per newton of
// nozzle force.
struct FKorvathRcsAuthorityAudit
{
    std::int32_t Samples = 0;           // audited steps
    std::int32_t Failures = 0;          // broken rules summed over those steps
    std::int32_t LimitedSamples = 0;    // steps at the pitch limit, not judged on pitch
    double MaximumPitchErrorPerN = 0.0; // rad/s2 per N
    double MaximumRollErrorPerN = 0.0;  // rad/s2 per N
    double OppositeBankForceN = 0.0;    // N, the largest force of a nozzle that full roll should have closed
    bool bLoaded = false;               // the loaded Rcs.json held what the scenario expects
    bool bSavedPreservingState = false; // the save went through and left the tank and flight as they were
};

// One step as the audit sees it: the thrusters' working state after the step and what they were asked.
struct FKorvathRcsAuthorityStep
{
    const FKorvathVehicleConfiguration* Configuration = nullptr; // the model's, carrying the kit's masses
    const FKorvathRcsSettings* Settings = nullptr;
    const FKorvathRcsState* State = nullptr;           // the working state the step left
    const FKorvathRcsFlightCommand* Command = nullptr; // the published command of the step
    double Dt = 0.0;                                   // s
};

// The plain split of Collective over the four vertical nozzles for a roll input X in [-1, 1], with the correction
// for an off-centre mass fading out at full deflection, normalised to at most 1 each and 4 x Collective in all.
FKorvathRcsVerticalFractions ComputeAuditVerticalSplit(double Collective, const FKorvathMassProperties& Mass,
                                                       const FKorvathRcsNozzleLayout& Layout, double X);

// The angular acceleration (rad/s2, body axes) that Values, taken as newtons along the vertical nozzles' thrust
// directions, give the body; zero for a singular inertia tensor.
FKorvathCourseVector ComputeVerticalSplitAngularAcceleration(const FKorvathRcsNozzleLayout& Layout,
                                                             const FKorvathMassProperties& Mass,
                                                             const FKorvathRcsVerticalFractions& Values);

// Audits one step with a roll or pitch command: targets in range, the bank that full roll closes closed, the total
// within the collective, the roll acceleration that of the plain split, and the pitch acceleration added by the
// split the authority's share of the roll acceleration the same deflection gives. Steps without a stick command are
// not counted.
void AuditKorvathRcsAuthorityStep(FKorvathRcsAuthorityAudit& Audit, const FKorvathRcsAuthorityStep& Step);
