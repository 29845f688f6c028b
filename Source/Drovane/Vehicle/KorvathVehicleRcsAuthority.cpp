// The thrust-authority sub-family of the RCS self-tests: the settings each variant flies or expects, the audit of
// every commanded step against the independent split model, the save that must leave the session's tank alone, and
// the "rcsPitchAuthority" report.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
// Chooses the thruster settings for each scenario of the family, audits the steps as they run and
// reports the result. The variant step must come first, because it compares the settings as loaded
// before editing those it was given. The audit and the save check then collect their findings in
// RcsAuthority, and the report joins them with the flight record in RcsTest. The scenarios named
// here are about files and loading, so the report does not ask them for a flight or a landing.
bool IsGroundedAuthorityName(std::string_view Name)
{
    for (const std::string_view Scenario :
         {"RcsAuthoritySave", "RcsAuthorityReload", "RcsAuthorityLegacy", "RcsAuthorityInvalid", "RcsAuthorityRanges"})
    {
        if (IsScenario(Name, Scenario))
        {
            return true;
        }
    }
    return false;
}
} // namespace

void AKorvathVehicle::ApplyRcsAuthorityVariant(FKorvathRcsSettings& Settings)
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "RcsAuthority"))
    {
        return;
    }
    // The loading checks look at Rcs.json as it was read, before any edit of the set-up.
    const FKorvathRcsSettings Loaded = GetRcsSettings();
    if (IsScenario(Name, "RcsAuthorityReload"))
    {
        // These are the two values RcsAuthoritySave sets. The comparison is exact, so 0.63 must
        // come back from the file as the very same double.
        RcsAuthority.bLoaded = Loaded.PitchAuthority == 0.63 && !Loaded.PitchInertiaCompensation;
    }
    if (IsScenario(Name, "RcsAuthorityLegacy") || IsScenario(Name, "RcsAuthorityInvalid"))
    {
        // Both scenarios must end up with full authority and the compensation on.
        RcsAuthority.bLoaded = Loaded.PitchAuthority == 1.0 && Loaded.PitchInertiaCompensation;
    }
    if (IsScenario(Name, "RcsAuthorityLegacy"))
    {
        // Adds to the result of the check just above, so the order of these two blocks matters. It
        // shows that other values came through the loading as well.
        RcsAuthority.bLoaded = RcsAuthority.bLoaded && Loaded.AngularResponse == 4.25 &&
                               Loaded.AirCapacityKg == 100.0 && Loaded.ModeButton == 0;
    }
    if (IsScenario(Name, "RcsAuthorityRanges"))
    {
        RcsAuthority.bLoaded = Loaded.PitchAuthority == 2.0;
    }
    if (IsScenario(Name, "RcsAuthorityZero"))
    {
        // From here on only the caller's settings change; Loaded is a separate copy and the checks
        // on it are finished.
        Settings.PitchAuthority = 0.0;
    }
    if (IsScenario(Name, "RcsAuthorityHalf"))
    {
        Settings.PitchAuthority = 0.5;
    }
    if (IsScenario(Name, "RcsAuthorityDouble"))
    {
        Settings.PitchAuthority = 2.0;
    }
    if (IsScenario(Name, "RcsAuthoritySave"))
    {
        Settings.PitchInertiaCompensation = false;
        Settings.PitchAuthority = 0.63;
    }
    if (IsScenario(Name, "RcsAuthorityLowPressure"))
    {
        Settings.RegulatorPressureBar = 300.0;
    }
    if (IsScenario(Name, "RcsAuthorityFlow"))
    {
        Settings.MaximumFlowKgS = 50.0;
    }
}

// Hands the audit pointers to the live configuration, settings, state and command, so nothing is
// copied in each step. They are borrowed for this call only, and none of them may change while it
// runs.
void AKorvathVehicle::AuditRcsAuthorityStep(double DeltaTime)
{
    if (!IsFamily(TestProfile, "RcsAuthority"))
    {
        return;
    }
    FKorvathRcsAuthorityStep Step;
    Step.Configuration = &Model.Configuration;
    Step.Settings = &RcsSystem.Settings;
    Step.State = &RcsSystem.State;
    Step.Command = &RcsFlightCommand;
    Step.Dt = DeltaTime;
    AuditKorvathRcsAuthorityStep(RcsAuthority, Step);
}

// Meant to be called repeatedly: it waits for 7 s of simulated time and stops after the first save
// that passes. A save that fails, or that finds the tank changed, leaves the flag false, so the
// next call tries again.
void AKorvathVehicle::SaveRcsAuthorityConfiguration(const FKorvathVehicleState& Snapshot)
{
    if (!IsScenario(TestProfile, "RcsAuthoritySave") || Snapshot.SimulatedTime < 7.0 ||
        RcsAuthority.bSavedPreservingState)
    {
        return;
    }
    // The file is written with the lock released, so the physics step never waits on the disk; the tank is read
    // on both sides of the save instead. The thrusters' clock keeps running meanwhile, so it only must not go back.
    const FKorvathRcsState Before = GetRcsState();
    const bool bSaved = SaveRcsConfiguration();
    const FKorvathRcsState After = GetRcsState();
    // Air and energy must match exactly, so any consumption between the two reads fails the
    // attempt. The clock may advance, for example from 7.00 to 7.02 s.
    RcsAuthority.bSavedPreservingState = bSaved && Before.AirKg == After.AirKg && Before.EnergyKwh == After.EnergyKwh &&
                                         Before.bArmed == After.bArmed &&
                                         After.SimulatedSeconds >= Before.SimulatedSeconds;
}

// Combines the audit with the conditions of the present scenario, writes every figure whether it
// passed or not, and can only lower bPassed.
void AKorvathVehicle::WriteRcsPitchAuthorityReport(FJsonObject& Report, bool& bPassed) const
{
    const std::string& Name = TestProfile;
    FKorvathRcsAuthorityAudit Audit;
    FKorvathRcsTestRecord Flight;
    {
        // Both records are copied under one lock, so the audit and the flight figures belong to
        // the same moment.
        FScopeLock Lock(VehicleLock);
        Audit = RcsAuthority;
        Flight = RcsTest;
    }
    // Every scenario needs these: no failed step, errors per newton below 1e-8, and exactly zero
    // force on the opposite bank, with no tolerance.
    bool bAuthorityPassed = Audit.Failures == 0 && Audit.MaximumRollErrorPerN < 1e-8 &&
                            Audit.MaximumPitchErrorPerN < 1e-8 && Audit.OppositeBankForceN == 0.0;
    if (!IsGroundedAuthorityName(Name))
    {
        // A flying scenario must prove that it flew: enough audited and airborne samples, a rise
        // of more than 0.2 and a landing slower than 3 m/s. Without this, a vehicle that never
        // left the ground could pass with no errors.
        bAuthorityPassed = bAuthorityPassed && Audit.Samples > 20 && Flight.PeakHeight - Flight.InitialHeight > 0.2 &&
                           Flight.AirborneSamples > 30 && Flight.bLanded && Flight.LandingVerticalSpeedMps < 3.0;
    }
    if (IsScenario(Name, "RcsAuthoritySave"))
    {
        bAuthorityPassed = bAuthorityPassed && Audit.bSavedPreservingState;
    }
    if (IsScenario(Name, "RcsAuthorityReload") || IsScenario(Name, "RcsAuthorityLegacy") ||
        IsScenario(Name, "RcsAuthorityInvalid") || IsScenario(Name, "RcsAuthorityRanges"))
    {
        // Only these four scenarios set bLoaded, so only they are judged by it.
        bAuthorityPassed = bAuthorityPassed && Audit.bLoaded;
    }
    if (IsScenario(Name, "RcsAuthorityDiagonal") || IsScenario(Name, "RcsAuthorityDiagonalFull") ||
        IsScenario(Name, "RcsAuthorityDouble"))
    {
        // These scenarios must have met the limit at least once; otherwise the run would say
        // nothing about how limited steps behave.
        bAuthorityPassed = bAuthorityPassed && Audit.LimitedSamples > 0;
    }

    FJsonObject Out;
    Out.SetIntegerField("samples", Audit.Samples);
    Out.SetIntegerField("failures", Audit.Failures);
    Out.SetIntegerField("limitedSamples", Audit.LimitedSamples);
    Out.SetNumberField("maximumPitchErrorPerN", Audit.MaximumPitchErrorPerN);
    Out.SetNumberField("maximumRollErrorPerN", Audit.MaximumRollErrorPerN);
    Out.SetNumberField("oppositeBankForceN", Audit.OppositeBankForceN);
    Out.SetBoolField("loaded", Audit.bLoaded);
    Out.SetBoolField("savedPreservingSession", Audit.bSavedPreservingState);
    Out.SetStringField("source", "Shared input router, actual Chaos forces, independent moment and inertia audit");
    Out.SetBoolField("passed", bAuthorityPassed);
    Report.SetObjectField("rcsPitchAuthority", std::move(Out));
    bPassed = bPassed && bAuthorityPassed;
}
