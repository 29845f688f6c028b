/*
 * Gives the vehicle settings that have not been saved and later records what must survive a
 * travel. ApplyUnsavedSettings goes through the vehicle's ordinary operations, notes the air and
 * energy left and moves the audit on to the phase that uses them; SnapshotCarriedSettings stores
 * the values that each later arrival is compared with.
 */
#include "Drovane/Audit/KorvathTrackAudit.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

namespace
{
constexpr std::uint8_t RcsUsePhase = 5;
} // namespace

void UKorvathTrackAudit::ApplyUnsavedSettings(AKorvathVehicle& Held)
{
    FKorvathVehicleConfiguration Configuration = Held.GetConfigurationSnapshot();
    Configuration.SpringRate = 51000.0;
    Check(Held.ApplyConfiguration(Configuration, false), "Apply unsaved vehicle setting through normal API");

    FKorvathRcsSettings Rcs = Held.GetRcsSettings();
    Rcs.Installed = true;
    // With recharging off, used air is not topped up again, which would hide the consumption the
    // audit looks for.
    Rcs.AutoRecharge = false;
    Rcs.FastRecharge = false;
    Check(Held.ApplyRcsSettings(Rcs), "Install RCS through the ordinary settings operation");

    FKorvathDrivingProfile Profile = Held.DrivingProfile;
    Profile.ThrottleExponent = 1.17;
    Profile.RumbleGain = 0.0;
    Profile.FfbEnabled = false;
    Held.ApplyDrivingProfile(Profile);

    FKorvathRcsAppearance Appearance = Held.RcsAppearance;
    Appearance.Density = 2.25f;
    Held.ApplyRcsAppearance(Appearance);

    Held.SetGlassLightTransmission(0.43f);
    Held.AnalogClutch = true;
    Held.SetHeadlights(false);

    // The references are read after the RCS settings are applied, as those may change the tank,
    // and before the next phase draws on it.
    const FKorvathRcsState State = Held.GetRcsState();
    ReferenceAirKg = State.AirKg;
    ReferenceEnergyKwh = State.EnergyKwh;
    Held.SetAutomationControls(true, 0.0, 0.25);
    SetPhase(RcsUsePhase);
}

void UKorvathTrackAudit::SnapshotCarriedSettings(AKorvathVehicle& Held)
{
    CarriedSnapshot.Configuration = Held.GetConfigurationSnapshot();
    CarriedSnapshot.RcsSettings = Held.GetRcsSettings();
    CarriedSnapshot.RcsState = Held.GetRcsState();
    CarriedSnapshot.DrivingProfile = Held.DrivingProfile;
    CarriedSnapshot.RcsAppearance = Held.RcsAppearance;
    CarriedSnapshot.GlassLightTransmission = Held.GlassLightTransmission;
    CarriedSnapshot.AnalogClutch = Held.AnalogClutch;
    CarriedSnapshot.HeadlightsOn = Held.HeadlightsOn;
    // From here on CheckArrival compares each arrival with this snapshot.
    bCarriedSnapshotTaken = true;
}
