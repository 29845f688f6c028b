#include "Drovane/Vehicle/KorvathRcsStatusText.h"

#include "Drovane/Shared/KorvathLocalization.h"

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace
{
// One value for a format: a number for a "%.Nf" directive or a text for "%s".
struct FFormatValue
{
    FFormatValue(double InNumber) : Number(InNumber) {}
    FFormatValue(std::string_view InText) : Text(InText), bText(true) {}
    FFormatValue(const std::string& InText) : Text(InText), bText(true) {}

    double Number = 0.0;
    std::string_view Text;
    bool bText = false;
};

std::string FormatNumber(double Value, int Decimals)
{
    const int Length = std::snprintf(nullptr, 0, "%.*f", Decimals, Value);
    if (Length <= 0)
    {
        return std::string();
    }
    std::string Text(static_cast<std::size_t>(Length) + 1, '\0');
    std::snprintf(Text.data(), Text.size(), "%.*f", Decimals, Value);
    Text.resize(static_cast<std::size_t>(Length));
    return Text;
}

// The catalogue's formats come from a text table, so they are never handed to printf: "%s", "%.Nf" and "%%" are
// replaced here, in order, and a directive without a value of its kind stays as it is written.
std::string Format(std::string_view Pattern, std::initializer_list<FFormatValue> Values)
{
    std::string Out;
    const FFormatValue* Next = Values.begin();
    for (std::size_t Index = 0; Index < Pattern.size(); ++Index)
    {
        const char Character = Pattern[Index];
        if (Character != '%' || Index + 1 >= Pattern.size())
        {
            Out += Character;
            continue;
        }
        const char Directive = Pattern[Index + 1];
        if (Directive == '%')
        {
            Out += '%';
            ++Index;
        }
        else if (Directive == 's' && Next != Values.end() && Next->bText)
        {
            Out += (Next++)->Text;
            ++Index;
        }
        else if (Directive == '.' && Index + 3 < Pattern.size() && Pattern[Index + 2] >= '0' &&
                 Pattern[Index + 2] <= '9' && Pattern[Index + 3] == 'f' && Next != Values.end() && !Next->bText)
        {
            Out += FormatNumber((Next++)->Number, Pattern[Index + 2] - '0');
            Index += 3;
        }
        else
        {
            Out += Character;
        }
    }
    return Out;
}

std::string ModeText(const FKorvathRcsStatusInputs& Inputs)
{
    if (Inputs.bSimulationPaused)
    {
        return Localize("VUELO EN PAUSA");
    }
    return Localize(Inputs.bFlightArmed || Inputs.State.bArmed ? "VUELO ACTIVADO" : "CONDUCCIÓN");
}

std::string ChargeText(const FKorvathRcsSettings& Settings, const FKorvathRcsState& State)
{
    if (State.bCharging)
    {
        if (Settings.FastRecharge)
        {
            return Format(Localize("RECARGANDO · faltan %.1f s"),
                          {GetRcsFastRechargeRemainingSeconds(Settings, State)});
        }
        return Localize("RECARGANDO");
    }
    return Localize(State.bReserve ? "RESERVA DE ATERRIZAJE" : "DISPONIBLE");
}

std::string BalanceText(double HoverCollective)
{
    if (HoverCollective > 1.0)
    {
        return Localize("sin margen");
    }
    return FormatNumber(HoverCollective * 100.0, 1) + "%";
}

std::string SupplyText(const FKorvathRcsSettings& Settings)
{
    if (Settings.FastRecharge)
    {
        return Format(Localize("PRUEBAS · vacío a lleno %.1f s · sin gasto de batería"),
                      {Settings.FastRechargeSeconds});
    }
    return Localize("COMPRESOR · energía auxiliar finita");
}
} // namespace

double GetRcsFastRechargeRemainingSeconds(const FKorvathRcsSettings& Settings, const FKorvathRcsState& State)
{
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
    return Format(Localize("%s | Aire %.1f / %.1f kg | %.0f bar\nEnergía %.2f kWh | %s | Equilibrio %s\n%s\nPitch "
                           "%.0f%% · %s%s"),
                  {ModeText(Inputs), State.AirKg, Settings.AirCapacityKg, State.PressureBar, State.EnergyKwh,
                   ChargeText(Settings, State), BalanceText(State.HoverCollective), SupplyText(Settings),
                   Settings.PitchAuthority * 100.0,
                   Localize(Settings.PitchInertiaCompensation ? "compensación por inercia" : "reparto directo"),
                   State.bPitchLimited ? Localize(" · limitado para conservar roll") : std::string()}) +
           "\n" + Inputs.AutoRollLine;
}
