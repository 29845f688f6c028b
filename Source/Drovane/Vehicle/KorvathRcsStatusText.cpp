/*
 * Composes the thruster kit's status text from a copied set of inputs and keeps no state. Small
 * helpers each choose one phrase from the settings or state, and BuildKorvathRcsStatusText places
 * them in one localized format before adding the automatic-roll line supplied by the caller.
 */
#include "Drovane/Vehicle/KorvathRcsStatusText.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"

#include <string_view>

namespace
{
// Pause outranks flight; otherwise either armed flag is enough to show flight as active.
std::string ModeText(const FKorvathRcsStatusInputs& Inputs)
{
    if (Inputs.bSimulationPaused)
    {
        return Localize("VUELO EN PAUSA");
    }
    return Localize(Inputs.bFlightArmed || Inputs.State.bArmed ? "VUELO ACTIVADO" : "CONDUCCIÓN");
}

// While charging, the reserve notice is hidden, and only the fast recharge shows a countdown.
std::string ChargeText(const FKorvathRcsSettings& Settings, const FKorvathRcsState& State)
{
    if (State.bCharging)
    {
        if (Settings.FastRecharge)
        {
            return FormatLocalized("RECARGANDO · faltan %.1f s", {GetRcsFastRechargeRemainingSeconds(Settings, State)});
        }
        return Localize("RECARGANDO");
    }
    return Localize(State.bReserve ? "RESERVA DE ATERRIZAJE" : "DISPONIBLE");
}

std::string BalanceText(double HoverCollective)
{
    // Exactly 1.0 still prints 100.0%, while 1.05 gives the no-margin phrase.
    if (HoverCollective > 1.0)
    {
        return Localize("sin margen");
    }
    return FormatWithValues("%.1f%%", {HoverCollective * 100.0});
}

std::string SupplyText(const FKorvathRcsSettings& Settings)
{
    if (Settings.FastRecharge)
    {
        return FormatLocalized("PRUEBAS · vacío a lleno %.1f s · sin gasto de batería", {Settings.FastRechargeSeconds});
    }
    return Localize("COMPRESOR · energía auxiliar finita");
}
} // namespace

double GetRcsFastRechargeRemainingSeconds(const FKorvathRcsSettings& Settings, const FKorvathRcsState& State)
{
    // Missing share of the tank times the empty-to-full time: 15 of 20 kg at 8 s gives 0.25 * 8 =
    // 2 s. Needs a nonzero capacity.
    return Settings.FastRecharge ? (1.0 - State.AirKg / Settings.AirCapacityKg) * Settings.FastRechargeSeconds : 0.0;
}

std::string BuildKorvathRcsStatusText(const FKorvathRcsStatusInputs& Inputs)
{
    const FKorvathRcsSettings& Settings = Inputs.Settings;
    const FKorvathRcsState& State = Inputs.State;
    if (!Settings.Installed)
    {
        return Localize("Equipo desinstalado. Instalalo con el vehículo detenido.");
    }
    // The arguments must follow the placeholders in order and type; an empty last string keeps
    // their number fixed when pitch is not limited.
    return FormatLocalized(
               "%s | Aire %.1f / %.1f kg | %.0f bar\nEnergía %.2f kWh | %s | Equilibrio %s\n%s\nPitch "
               "%.0f%% · %s%s",
               {ModeText(Inputs), State.AirKg, Settings.AirCapacityKg, State.PressureBar, State.EnergyKwh,
                ChargeText(Settings, State), BalanceText(State.HoverCollective), SupplyText(Settings),
                Settings.PitchAuthority * 100.0,
                Localize(Settings.PitchInertiaCompensation ? "compensación por inercia" : "reparto directo"),
                State.bPitchLimited ? Localize(" · limitado para conservar roll") : std::string()}) +
           "\n" + Inputs.AutoRollLine;
}
