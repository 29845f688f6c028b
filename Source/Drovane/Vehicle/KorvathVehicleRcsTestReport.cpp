// The RCS family's end-of-run report: the "rcsValidation" object with its measurements, the camera's steadiness
// and the verdict of the family's pass rule, after the sub-families' own objects.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathAutoRollVerdict.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

#include <cmath>

using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
// Chooses the names that must also meet the flight limits in WriteRcsTestReport; any other name
// skips them. A listed name still faces its own scenario test, so RcsFastFlight has to pass as a
// flight and as a refill.
bool IsFlightName(std::string_view Name)
{
    if (IsFamily(Name, "RcsMix"))
    {
        return true;
    }
    for (const std::string_view Scenario :
         {"RcsFlight", "RcsFastFlight", "RcsRoll", "RcsPitch", "RcsLeft", "RcsRight", "RcsPause", "RcsYaw"})
    {
        if (IsScenario(Name, Scenario))
        {
            return true;
        }
    }
    return false;
}

// Euclidean length, so components of opposite sign cannot cancel: (3, -4, 0) gives 5, not -1.
double ForceMagnitude(const std::array<double, 3>& Force)
{
    return std::sqrt(Force[0] * Force[0] + Force[1] * Force[1] + Force[2] * Force[2]);
}

// The fast-recharge names judged on a refill; the save and reload names are judged on their files.
bool IsFastRefillName(std::string_view Name)
{
    // The two exclusions matter because the scenario chain asks this before it reaches the save
    // and reload branches; without them those names would be held to the refill conditions
    // instead.
    return IsFamily(Name, "RcsFast") && !IsScenario(Name, "RcsFastSave") && !IsScenario(Name, "RcsFastReload");
}
} // namespace

// Gathers the family's verdict in a local flag and joins it to bPassed by AND at the end, so a
// failure recorded earlier survives. The measurements are written whether or not the run passes.
// Names outside the family leave both arguments untouched.
void AKorvathVehicle::WriteRcsTestReport(FJsonObject& Report, bool& bPassed)
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Rcs"))
    {
        return;
    }
    const FKorvathRcsState State = GetRcsState();
    const FKorvathRcsSettings Settings = GetRcsSettings();
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    FKorvathRcsTestRecord Record;
    std::int32_t MassUpdates = 0;
    double MassError = 0.0;
    {
        // The record and the two mass figures are copied under one lock; the scope ends before the
        // report calls, which then work on the copies without holding it.
        FScopeLock Lock(VehicleLock);
        Record = RcsTest;
        MassUpdates = AppliedMassWriteCount;
        MassError = AppliedMassMaxError;
    }

    // Handed by reference to the sub-family reports, so what they decide carries into the checks
    // further down.
    bool bRcsPassed = true;
    if (IsFamily(Name, "RcsRoll360"))
    {
        WriteRcsRoll360Report(Report, bRcsPassed);
    }
    if (IsFamily(Name, "RcsAuthority"))
    {
        WriteRcsPitchAuthorityReport(Report, bRcsPassed);
    }
    FKorvathAutoRollPauseChecks Pause;
    // Stage 3 is taken as the finished pause sequence, the same value the RcsPause branch
    // requires.
    Pause.bSequenceComplete = Record.Stage == 3;
    Pause.Samples = Record.PauseSamples;
    Pause.PositionErrorM = Record.PausePositionErrorM;
    Pause.TimeErrorS = Record.PauseTimeErrorS;
    Pause.AirErrorKg = Record.PauseGasErrorKg;
    BuildAutoRollTestReport(Report, bRcsPassed, nullptr, &Pause);

    // Air at the start plus air recharged must equal air consumed plus air left. Starting with 20
    // kg, recharging 1, consuming 5 and ending with 16 gives 1 + 20 - 5 - 16 = 0.
    const double GasBalanceError = std::abs(State.RechargedKg + Record.InitialAirKg - State.ConsumedKg - State.AirKg);
    // Energy has no refill term: 2 kWh at the start with 0.5 used must leave 1.5.
    const double EnergyBalanceError = std::abs(Record.InitialEnergyKwh - State.EnergyUsedKwh - State.EnergyKwh);
    // A negative completion time means the recharge did not complete, and the duration is then
    // reported as -1 rather than as a misleading difference.
    const double RechargeDuration =
        Record.RechargeCompleteSeconds >= 0.0 ? Record.RechargeCompleteSeconds - Record.RechargeStartSeconds : -1.0;
    // Needs exactly eight materials and the shader flag; the loop then lets a single null entry
    // fail the whole set.
    bool bPlumeMaterialsValid = RcsVaporMaterials.size() == 8 && bRcsVolumeShaderReady;
    for (const UMaterialInstanceDynamic* Material : RcsVaporMaterials)
    {
        bPlumeMaterialsValid = bPlumeMaterialsValid && Material != nullptr;
    }
    const UKorvathSpringArm* Arm = SpringArm;
    // Without a spring arm the errors fall back to 0, which would satisfy the camera limits; the
    // sample count also falls to 0 and fails the "more than 30" test, so a missing arm cannot
    // pass.
    const double AnchorError = Arm != nullptr ? Arm->AnchorErrorMax : 0.0;
    const double YawError = Arm != nullptr ? Arm->YawErrorMax : 0.0;
    const double PitchError = Arm != nullptr ? Arm->PitchErrorMax : 0.0;
    const double CameraRoll = Arm != nullptr ? Arm->CameraRollMax : 0.0;
    const double YawTravel = Arm != nullptr ? Arm->YawTravel : 0.0;
    const std::int32_t CameraSamples = Arm != nullptr ? Arm->CameraSamples : 0;

    FJsonObject Out;
    Out.SetNumberField("peakHeightAboveInitialM", Record.PeakHeight - Record.InitialHeight);
    Out.SetIntegerField("airborneSamples", Record.AirborneSamples);
    Out.SetNumberField("airborneSeconds", Record.AirborneSeconds);
    Out.SetNumberField("peakRollDegrees", Record.PeakRollDegrees);
    Out.SetNumberField("peakPitchDegrees", Record.PeakPitchDegrees);
    Out.SetNumberField("lateralDisplacementM", Record.LateralDisplacementM);
    Out.SetNumberField("lateralImpulseNs", Record.LateralImpulseNs);
    Out.SetNumberField("landingVerticalSpeedMps", Record.LandingVerticalSpeedMps);
    Out.SetNumberField("gasBalanceErrorKg", GasBalanceError);
    Out.SetNumberField("energyBalanceErrorKwh", EnergyBalanceError);
    Out.SetNumberField("massErrorKg", MassError);
    Out.SetIntegerField("massUpdates", MassUpdates);
    Out.SetNumberField("initialAirKg", Record.InitialAirKg);
    Out.SetNumberField("initialEnergyKwh", Record.InitialEnergyKwh);
    Out.SetIntegerField("pauseSamples", Record.PauseSamples);
    Out.SetNumberField("pausePositionErrorM", Record.PausePositionErrorM);
    Out.SetNumberField("pauseTimeErrorS", Record.PauseTimeErrorS);
    Out.SetNumberField("pauseGasErrorKg", Record.PauseGasErrorKg);
    Out.SetNumberField("rechargeStartSeconds", Record.RechargeStartSeconds);
    Out.SetNumberField("rechargeCompleteSeconds", Record.RechargeCompleteSeconds);
    Out.SetNumberField("rechargeDurationSeconds", RechargeDuration);
    Out.SetNumberField("forbiddenRechargeKg", Record.ForbiddenRechargeKg);
    Out.SetIntegerField("mixSamples", Record.MixSamples);
    Out.SetNumberField("opposingBankMaxForceN", Record.OpposingBankPeakForceN);
    Out.SetNumberField("opposingBankMaxValve", Record.OpposingBankPeakValve);
    Out.SetNumberField("activeBankTargetError", Record.ActiveBankTargetError);
    Out.SetNumberField("peakAngularRateDegreesS", Record.PeakAngularRateDegreesS);
    Out.SetBoolField("landed", Record.bLanded);
    Out.SetBoolField("plumeMaterialsValid", bPlumeMaterialsValid);
    Out.SetBoolField("configurationSaved", Record.bConfigurationSaved);
    Out.SetBoolField("configurationReloaded", Record.bConfigurationReloaded);
    // Constant, whatever the outcome: the input here is scripted, so a pass says nothing about a
    // physical controller.
    Out.SetBoolField("physicalControllerValidated", false);
    Out.SetStringField("inputSource",
                       "Scripted pilot through the shared RCS control router; real Chaos forces and rendered scene");
    Out.SetNumberField("cameraAnchorErrorM", AnchorError);
    Out.SetNumberField("cameraYawErrorDegrees", YawError);
    Out.SetNumberField("cameraPitchErrorDegrees", PitchError);
    Out.SetNumberField("cameraRollDegrees", CameraRoll);
    Out.SetNumberField("cameraYawTravelDegrees", YawTravel);

    // The base checks: the kit as built, and the books of its air, energy, mass and impulse.
    const FJsonObject Rcs = BuildRcsReport();
    bool bMountsValid = false;
    bool bIntegrated = false;
    std::int32_t NozzleCount = 0;
    std::int32_t PlumeCount = 0;
    // A field missing from the kit report fails the check just as a wrong value does. The chain
    // stops at the first failure, leaving later outputs at their defaults, which is harmless as
    // they are read only here. The last term ties impulse to gas: at an exhaust velocity of 700,
    // 10 kg consumed must show 7000 N·s within 0.01.
    bRcsPassed = bRcsPassed && bPlumeMaterialsValid && Rcs.TryGetBoolField("mountsValid", bMountsValid) &&
                 bMountsValid && Rcs.TryGetBoolField("integratedNozzles", bIntegrated) && bIntegrated &&
                 Rcs.TryGetInt32Field("nozzleCount", NozzleCount) && NozzleCount == 8 &&
                 Rcs.TryGetInt32Field("plumeCount", PlumeCount) && PlumeCount == 8 && GasBalanceError < 1e-5 &&
                 EnergyBalanceError < 1e-8 && MassError < 1e-4 &&
                 std::abs(State.ImpulseNs - Settings.ExhaustVelocity * State.ConsumedKg) < 0.01;
    // The camera held its anchor and level.
    bRcsPassed = bRcsPassed && CameraSamples > 30 && AnchorError < 0.001 && YawError < 0.05 && PitchError < 0.01 &&
                 CameraRoll < 0.01;
    if (IsFlightName(Name))
    {
        // Consumption must lie strictly between 10 kg and the tank's capacity, so a flight that
        // burns a full tank's worth fails even if it lands gently.
        bRcsPassed = bRcsPassed && Record.PeakHeight - Record.InitialHeight > 0.2 && Record.AirborneSamples > 30 &&
                     Record.bLanded && Record.LandingVerticalSpeedMps < 3.0 && State.ConsumedKg > 10.0 &&
                     State.ConsumedKg < Settings.AirCapacityKg && MassUpdates > 20;
    }

    // Stays true for a name that matches no branch, which is then judged by the other checks
    // alone. Only the first matching branch runs, so the order counts where names could match more
    // than one.
    bool bScenario = true;
    const double Capacity = Settings.AirCapacityKg;
    if (IsScenario(Name, "RcsRoll"))
    {
        bScenario = Record.PeakRollDegrees > 2.0;
    }
    else if (IsScenario(Name, "RcsPitch"))
    {
        bScenario = Record.PeakPitchDegrees > 1.5;
    }
    else if (IsScenario(Name, "RcsLeft") || IsScenario(Name, "RcsRight"))
    {
        const bool bLeft = IsScenario(Name, "RcsLeft");
        // The impulse is signed, negative to the left: -250 N·s passes RcsLeft and fails RcsRight.
        // The displacement has to be positive for both sides.
        bScenario = (bLeft ? Record.LateralImpulseNs < -200.0 : Record.LateralImpulseNs > 200.0) &&
                    Record.LateralDisplacementM > 0.02;
    }
    else if (IsScenario(Name, "RcsEmpty"))
    {
        // The tank must be drained and the thrust gone with it; the consumption limit is a fixed
        // mass, not a share of Capacity.
        bScenario = State.AirKg < 0.001 && ForceMagnitude(State.ForceN) < 0.01 && State.ConsumedKg > 19.99;
    }
    else if (IsScenario(Name, "RcsRechargePartial"))
    {
        bScenario = State.RechargedKg > 0.2 && State.AirKg < Capacity && State.EnergyUsedKwh > 0.0;
    }
    else if (IsScenario(Name, "RcsRechargeFull"))
    {
        bScenario = std::abs(State.AirKg - Capacity) < 1e-6 && State.RechargedKg > 0.999 && State.EnergyUsedKwh > 0.0 &&
                    !State.bCharging;
    }
    else if (IsScenario(Name, "RcsRechargeNoEnergy"))
    {
        // Compared with exact zeros, since without energy not even a trace of air may be added.
        bScenario = State.RechargedKg == 0.0 && State.EnergyKwh == 0.0 && !State.bCharging;
    }
    else if (IsFastRefillName(Name))
    {
        // A fast refill must cost no energy, so the store has to equal its starting value exactly.
        bScenario = Settings.FastRecharge && Record.ForbiddenRechargeKg == 0.0 && State.EnergyUsedKwh == 0.0 &&
                    State.EnergyKwh == Record.InitialEnergyKwh;
        if (IsScenario(Name, "RcsFastArmed"))
        {
            // While armed no refill may happen, so the air must still be exactly the starting
            // amount.
            bScenario = bScenario && State.RechargedKg == 0.0 && State.AirKg == Record.InitialAirKg && State.bArmed;
        }
        else
        {
            const bool bFlight = IsScenario(Name, "RcsFastFlight");
            // A flight has to win back what it burned, the other runs what was missing at the
            // start. With a capacity of 20 kg, 15 kg at the start and 8 s for a full refill, 5 kg
            // should take 8 * 5 / 20 = 2 s, give or take 0.025 s.
            const double Refilled = bFlight ? State.ConsumedKg : Capacity - Record.InitialAirKg;
            bScenario = bScenario && Record.RechargeStartSeconds >= 0.0 && Record.RechargeCompleteSeconds >= 0.0 &&
                        std::abs(RechargeDuration - Settings.FastRechargeSeconds * Refilled / Capacity) < 0.025 &&
                        std::abs(State.AirKg - Capacity) < 1e-8 && State.RechargedKg > 0.0 && !State.bCharging;
            if (bFlight)
            {
                // The flight's refill may not begin before 9.49 s, and must return the consumed
                // mass.
                bScenario = bScenario && Record.RechargeStartSeconds >= 9.49 &&
                            std::abs(State.RechargedKg - State.ConsumedKg) < 1e-5;
            }
        }
        if (IsScenario(Name, "RcsFastLegacy"))
        {
            bScenario = bScenario && Record.bConfigurationReloaded;
        }
    }
    else if (IsScenario(Name, "RcsSave") || IsScenario(Name, "RcsFastSave"))
    {
        bScenario = Record.bConfigurationSaved;
    }
    else if (IsScenario(Name, "RcsReload") || IsScenario(Name, "RcsFastReload"))
    {
        // A reload must also leave the system disarmed.
        bScenario = Record.bConfigurationReloaded && !State.bArmed;
    }
    else if (IsScenario(Name, "RcsDisabled"))
    {
        // With the kit not installed, nothing of it may remain: no gas use, no cut apertures and
        // no equipment mass.
        bScenario = !Settings.Installed && State.ConsumedKg == 0.0 && RcsAperturesCut == 0 &&
                    Configuration.RcsEquipmentMass == 0.0;
    }
    else if (IsScenario(Name, "RcsYaw"))
    {
        bScenario = YawTravel > 20.0;
    }
    else if (IsScenario(Name, "RcsSide") || IsScenario(Name, "RcsRoof"))
    {
        const USceneComponent* Root = GetRootComponent();
        // The up vector's Z is 1 upright, 0 on the side and -1 on the roof. The limits allow about
        // 11 degrees off the side and 18 off the roof; a missing root counts as upright and fails
        // both.
        const double UpZ = Root != nullptr ? Root->GetUpVector().Z : 1.0;
        const bool bAtRest = IsScenario(Name, "RcsSide") ? std::abs(UpZ) < 0.2 : UpZ < -0.95;
        bScenario = bAtRest && FinalPeakSpeed < 0.15 && BodyHitCount >= 1 && State.ConsumedKg == 0.0;
    }
    else if (IsScenario(Name, "RcsPause"))
    {
        bScenario = Record.Stage == 3 && Record.PauseSamples > 5 && Record.PausePositionErrorM < 0.01 &&
                    Record.PauseTimeErrorS < 1e-6 && Record.PauseGasErrorKg < 1e-8;
    }
    // Stands outside the chain, so it adds to that result instead of replacing it. The opposing
    // bank is judged by its peaks against exact zero, so one recorded opening fails the run.
    if (IsFamily(Name, "RcsMix"))
    {
        bScenario = bScenario && Record.MixSamples > 20 && Record.OpposingBankPeakForceN == 0.0 &&
                    Record.OpposingBankPeakValve == 0.0 && Record.ActiveBankTargetError < 1e-10;
        if (IsScenario(Name, "RcsMixLegacySlow") || IsScenario(Name, "RcsMixLegacyFast"))
        {
            bScenario = bScenario && Record.bConfigurationReloaded;
        }
    }
    bRcsPassed = bRcsPassed && bScenario;
    // Set before Out is moved into the report, and after the last check, so the stored verdict is
    // the one that reaches bPassed.
    Out.SetBoolField("passed", bRcsPassed);
    Report.SetObjectField("rcsValidation", std::move(Out));
    bPassed = bPassed && bRcsPassed;
}
