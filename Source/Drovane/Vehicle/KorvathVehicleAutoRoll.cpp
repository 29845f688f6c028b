// What the game thread shows of the automatic roll: its one-line status and the announcements of its phases and
// refusals, both from copies taken under the vehicle lock.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"

// Checks cases in order of priority and returns the first that fits: flight neither active nor
// armed, roll running, last request refused, landed, cancelled, and finally the ready hint. A
// refusal is therefore hidden behind the recovery hint while flight is neither active nor armed.
std::string AKorvathVehicle::BuildAutoRollStatusText(bool bCompact) const
{
    FKorvathAutoRollState Roll;
    bool bArmed = false;
    {
        // The roll record and the armed flag are copied together, and the text is then formatted
        // without holding the lock.
        FScopeLock Lock(VehicleLock);
        Roll = AutoRoll;
        bArmed = PublishedRcsState.bArmed;
    }
    const bool bFlying = RcsFlightState.Flying;
    if (!bFlying && !bArmed && !Roll.IsRunning())
    {
        return Localize(bCompact ? "Y / R: recuperar | X / G: activar vuelo"
                                 : "Y recupera en conducción. Activá vuelo para usar Y como roll automático.");
    }
    if (Roll.IsRunning())
    {
        // In phase 3 at 92.4 degrees the compact line starts "ROLL 3/11" and ends with "92°",
        // since the angle is rounded to whole degrees.
        const std::string Name = GetAutoRollPhaseName(Roll.Phase);
        // The compact line's format is the same in every language.
        return bCompact ? FormatWithValues("ROLL %d/11 · %s · %.0f°",
                                           {static_cast<double>(Roll.Phase), Name, Roll.TravelDegrees})
                        : FormatLocalized("ROLL AUTOMÁTICO %d/11 · %s · %.0f° | Y cancela",
                                          {static_cast<double>(Roll.Phase), Name, Roll.TravelDegrees});
    }
    if (Roll.Rejection != 0)
    {
        if (!bCompact)
        {
            return FormatLocalizedTextAndNumber("Roll Y: %s (estimación %.0f kg)",
                                                GetAutoRollRejectionText(Roll.Rejection), Roll.RequiredAirKg);
        }
        // The compact line names only the lack of air, with the estimated kilograms; other
        // refusals share one general text.
        return Roll.Rejection == static_cast<std::int32_t>(EKorvathAutoRollRejection::InsufficientAir)
                   ? FormatLocalizedNumber("Y: requiere aprox. %.0f kg de aire", Roll.RequiredAirKg)
                   : Localize("Y: condiciones de inicio no cumplidas");
    }
    if (Roll.Phase == static_cast<std::int32_t>(EKorvathAutoRollPhase::Landed))
    {
        return FormatLocalizedNumber(bCompact ? "Roll completo · contacto %.2f m/s"
                                              : "Roll completo · aterrizaje %.2f m/s · Y repite con el aire restante",
                                     Roll.TouchdownNormalSpeedMps);
    }
    // Only the full text reports a cancelled roll; the compact line falls through to the ready
    // hint.
    if (!bCompact && Roll.Phase == static_cast<std::int32_t>(EKorvathAutoRollPhase::Cancelled))
    {
        return GetAutoRollPhaseName(Roll.Phase);
    }
    return Localize(bCompact ? "Y: roll automático 11 fases | R: recuperar"
                             : "Y: despegue, roll izquierdo de 11 fases y aterrizaje | Controles sueltos y aire "
                               "suficiente");
}

// Announces a refusal or phase once, when it differs from the last one shown, so calling this
// every tick doesn't repeat messages.
void AKorvathVehicle::TickAutoRoll()
{
    std::int32_t Phase = 0;
    std::int32_t Rejection = 0;
    double RequiredAirKg = 0.0;
    bool bRequestPending = false;
    {
        FScopeLock Lock(VehicleLock);
        // The pending flag is read under the same lock as the record, so the two can't come from
        // different moments.
        bRequestPending = bAutoRollStartRequested;
        Phase = AutoRoll.Phase;
        Rejection = AutoRoll.Rejection;
        RequiredAirKg = AutoRoll.RequiredAirKg;
    }
    // Until the physics step has planned a pending request the record still shows the last outcome.
    if (!bRequestPending && Rejection != LastShownAutoRollRejection)
    {
        // Zero is remembered too, though it shows nothing. A refusal going 2, 0, 2 is announced
        // twice, while 2, 2 is announced once.
        LastShownAutoRollRejection = Rejection;
        if (Rejection != 0)
        {
            SetStatusMessage(FormatLocalizedTextAndNumber("%s Aire estimado: %.0f kg.",
                                                          GetAutoRollRejectionText(Rejection), RequiredAirKg),
                             6.0f);
        }
    }
    // A phase change is also held back while a request is pending, and is picked up on a later
    // tick because the last shown value stays untouched.
    if (!bRequestPending && Phase != LastShownAutoRollPhase)
    {
        LastShownAutoRollPhase = Phase;
        // Phases below 1 are recorded without a message.
        if (Phase >= 1)
        {
            SetStatusMessage(FormatLocalized("Roll automático: %s", {GetAutoRollPhaseName(Phase)}), 4.0f);
        }
    }
    TickAutoRollTest();
}
