/*
 * Turns phase numbers and rejection codes into text for the player. Both functions take plain
 * integers, choose a Spanish source string and pass it through Localize. Neither keeps state, and
 * numbers outside the known range still get a text.
 */
#include "Drovane/Rcs/KorvathAutoRollPhase.h"

#include "Drovane/Shared/KorvathLocalization.h"

#include <array>
#include <string_view>

namespace
{
// The position is the phase number, so the order must follow EKorvathAutoRollPhase; a new phase
// needs an entry here and a new upper limit in the lookup below.
constexpr std::array<std::string_view, 14> PhaseNames = {
    "Listo",
    "Despegue y ascenso",
    "VD inicia el roll",
    "VD + LI: asistencia",
    "VD + LI: primer cuarto",
    "LI: verticales apagados",
    "Invertido: RCS apagados",
    "LD: asistencia",
    "VI + LD: frenar giro",
    "VI + LD: continuar frenado",
    "VI: completar frenado",
    "VI + VD: aterrizaje",
    "Aterrizaje completado",
    "Cancelado: control manual",
};
} // namespace

std::string GetAutoRollPhaseName(std::int32_t Phase)
{
    const std::int32_t Index = Phase < 0 ? 0 : (Phase > 13 ? 13 : Phase);
    return Localize(PhaseNames[static_cast<std::size_t>(Index)]);
}

std::string GetAutoRollRejectionText(std::int32_t Code)
{
    switch (static_cast<EKorvathAutoRollRejection>(Code))
    {
    case EKorvathAutoRollRejection::None:
        return std::string();
    case EKorvathAutoRollRejection::FlightModeOff:
        return Localize("Activá primero el modo vuelo.");
    case EKorvathAutoRollRejection::InsufficientThrust:
        return Localize("Empuje, caudal o presión insuficientes para el perfil automático.");
    case EKorvathAutoRollRejection::InterruptedByContact:
        return Localize("Roll interrumpido por contacto antes de completar la vuelta. Control manual.");
    case EKorvathAutoRollRejection::TimedOut:
        return Localize("Roll interrumpido por exceder el tiempo de maniobra. Control manual.");
    // InsufficientAir has no case of its own and lands here, so a new rejection needs its own case
    // or it will be reported as a lack of air.
    default:
        return Localize("Aire insuficiente para roll y aterrizaje. Recargá o aumentá la capacidad en Tab.");
    }
}
