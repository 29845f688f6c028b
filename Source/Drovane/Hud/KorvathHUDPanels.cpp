/*
 * Turns one frame record into the HUD's panels and free texts. Each method takes its values from
 * the frame and its place from Layout, which DrawPanels must have made for the current canvas, and
 * draws its background before the texts and bars that lie on it. Lines with numbers are built in
 * two steps: FormatHudNumber makes the number strings and FormatHudText puts them into a pattern,
 * usually localised beforehand. The motion and thrust panels get their top edge from the caller,
 * because the place of one depends on whether the other is drawn.
 */
#include "Drovane/Hud/KorvathHUD.h"

#include "Drovane/Shared/KorvathLocalization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double StandardGravity = 9.80665; // m/s2

// Fraction in [0, 1]; NaN gives 0.
double ClampFraction(double Value)
{
    return Value > 0.0 ? std::min(Value, 1.0) : 0.0;
}

// Value / Limit in [-1, 1], 0 when |Value / g| does not exceed 0.005 g (or is NaN).
double SignedBarFraction(double Acceleration)
{
    // The limit equals half of the second decimal in g, so the bar is empty exactly when
    // FormatHudNumber shows the same value as "0". The negated comparison also catches NaN.
    if (!(std::abs(Acceleration / StandardGravity) > 0.005))
    {
        return 0.0;
    }
    // Full length stands for 2 g: 9.80665 m/s2 gives 0.5, and 30 m/s2 is cut to 1.
    return std::clamp(Acceleration / (2.0 * StandardGravity), -1.0, 1.0);
}

std::string TwoDigits(std::int32_t Value)
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof(Buffer), "%02d", static_cast<int>(Value));
    return Buffer;
}
} // namespace

void AKorvathHUD::DrawExhibitionPanel(const FKorvathHudFrame& Frame)
{
    using namespace KorvathHudColors;
    const double S = Layout.Scale;
    const double M = Layout.Margin;
    DrawRect(PanelBackground, M, 28.0 * S, Layout.Width, 76.0 * S);
    // The accent strip covers the left 4 s of the background, so it has to be drawn after it.
    DrawRect(Accent, M, 28.0 * S, 4.0 * S, 76.0 * S);

    // Shown when the vehicle has no environment: a fixed title, a general word for the section and
    // 15:00.
    std::string Title = "KORVATH";
    std::string Sector = Localize("VEHÍCULO");
    std::int32_t Hours = 15;
    std::int32_t Minutes = 0;
    if (Frame.bHasEnvironment)
    {
        Title = Frame.TrackDisplayName;
        // Localised here because it becomes part of a longer line with the clock; the title is
        // passed on alone and is localised when drawn.
        Sector = Localize(Frame.SectorName);
        // Converting NaN or infinity to an integer is undefined behaviour, so such an hour becomes
        // 0 first.
        const double Hour = std::isfinite(Frame.Hour) ? Frame.Hour : 0.0;
        Hours = static_cast<std::int32_t>(Hour);
        // Truncates instead of rounding, so the minutes cannot reach 60: hour 15.75 gives 945
        // minutes, and 945 % 60 shows as 15:45.
        Minutes = static_cast<std::int32_t>(Hour * 60.0) % 60;
    }
    DrawPanelText(Title, M + 18.0 * S, 39.0 * S, 0.78, Primary);
    DrawPanelText(Sector + " · " + TwoDigits(Hours) + ":" + TwoDigits(Minutes), M + 18.0 * S, 73.0 * S, 0.45,
                  Secondary);
}

void AKorvathHUD::DrawDrivingPanel(const FKorvathHudFrame& Frame)
{
    using namespace KorvathHudColors;
    const FKorvathVehicleState& State = Frame.State;
    const FKorvathVehicleConfiguration& Configuration = Frame.Configuration;
    const double S = Layout.Scale;
    const double M = Layout.Margin;
    // The panel is 180 s high and so ends 34 s above the canvas bottom, level with the controls
    // panel on the right.
    const double T = Layout.SizeY - 214.0 * S;
    DrawRect(PanelBackground, M, T, Layout.Width, 180.0 * S);

    char Speed[32];
    // Shows the magnitude in km/h, padded to three digits: 12.5 m/s, forwards or backwards, gives
    // "045". Direction is left to the gear letter. ZeroBelowHudPrecision turns NaN into 0, so this
    // format never prints "nan".
    std::snprintf(Speed, sizeof(Speed), "%03.0f", ZeroBelowHudPrecision(std::abs(State.Speed) * 3.6, 0));
    DrawPanelText(Speed, M + 18.0 * S, T + 8.0 * S, 2.1, Primary);
    DrawPanelText("km/h", M + 155.0 * S, T + 50.0 * S, 0.65, Secondary);
    const std::string Gear = State.Gear == 0 ? "N" : State.Gear < 0 ? "R" : std::to_string(State.Gear);
    DrawPanelText(Gear, M + 270.0 * S, T + 12.0 * S, 1.7, Accent);
    DrawPanelText(Configuration.Automatic ? "AUTO" : "MANUAL", M + 268.0 * S, T + 72.0 * S, 0.48, Secondary);

    const double BarLength = Layout.Width - 36.0 * S;
    const double Rev = ClampFraction(State.EngineRpm / Configuration.MaxRpm);
    DrawRect(BarTrack, M + 18.0 * S, T + 109.0 * S, BarLength, 5.0 * S);
    // Drawn over the track from the same left edge: 5700 of 6000 rpm fills 95 % and, being above
    // 0.9, takes the warning colour.
    DrawRect(Rev > 0.9 ? Warning : Accent, M + 18.0 * S, T + 109.0 * S, BarLength * Rev, 5.0 * S);

    // The braces hold views into temporary strings, which live only until the end of this full
    // statement. Keeping the list in a variable for later use would leave the views dangling.
    DrawPanelText(FormatHudText("%s RPM    %s Nm    %s kW",
                                {FormatHudNumber(State.EngineRpm, 0), FormatHudNumber(State.EngineTorque, 0),
                                 FormatHudNumber(State.EnginePower, 1)}),
                  M + 18.0 * S, T + 122.0 * S, 0.56, Primary);

    // Four-wheel drive is tested first, so the axle number matters only without it; axle 1 picks
    // the first label and any other number the second.
    const std::string Traction = Configuration.FourWheelDrive           ? std::string("4x4")
                                 : Configuration.TwoWheelDriveAxle == 1 ? Localize("4x2 D")
                                                                        : Localize("4x2 T");
    // Each word is localised on its own: the whole line is not a catalogued text.
    DrawPanelText(FormatHudText("%s   %s   %s", {Traction, Localize(Configuration.LowRange ? "REDUCTORA" : "ALTA"),
                                                 Localize(State.bEngineRunning ? "MOTOR ACTIVO" : "MOTOR DETENIDO")}),
                  M + 18.0 * S, T + 152.0 * S, 0.47, State.bEngineRunning ? Secondary : Warning);
}

void AKorvathHUD::DrawBrakesPanel(const FKorvathHudFrame& Frame)
{
    using namespace KorvathHudColors;
    const FKorvathVehicleState& State = Frame.State;
    const double S = Layout.Scale;
    const double M = Layout.Margin;
    DrawRect(PanelBackground, M, 148.0 * S, Layout.Width, 102.0 * S);

    // Starting at 0 means that brakes below freezing show as 0. A NaN temperature is passed over,
    // because std::max keeps its first argument when the comparison fails.
    double Hottest = 0.0;
    std::int32_t AbsWheels = 0;
    for (const FKorvathWheelState& Wheel : State.Wheels)
    {
        Hottest = std::max(Hottest, Wheel.BrakeTemperature);
        AbsWheels += Wheel.bAbsActive ? 1 : 0;
    }
    // The pattern is localised before the numbers go in, since the finished line changes with
    // every value. A pressure of 0.8 shows as "80%", and the ABS figure is the number of wheels on
    // which it is active.
    DrawPanelText(FormatHudText(Localize("FRENO %s%% | %s °C | ABS %d"),
                                {FormatHudNumber(State.BrakePressure * 100.0, 0), FormatHudNumber(Hottest, 0),
                                 std::to_string(AbsWheels)}),
                  M + 16.0 * S, 158.0 * S, 0.52, Hottest > Frame.Configuration.BrakeFadeStart ? Warning : Primary);

    // Hill hold wins when both aids are active. This default text stays in its source form because
    // DrawPanelText localises it.
    std::string Assist = "AYUDAS EN ESPERA";
    if (State.bHillHoldActive)
    {
        Assist = FormatHudText(Localize("RETENCIÓN %s s"), {FormatHudNumber(State.HillHoldRemaining, 1)});
    }
    else if (State.bHillDescentActive)
    {
        Assist = FormatHudText(Localize("DESCENSO %s m/s"), {FormatHudNumber(Frame.Configuration.DescentSpeed, 1)});
    }
    DrawPanelText(Assist, M + 16.0 * S, 188.0 * S, 0.48,
                  State.bHillHoldActive || State.bHillDescentActive ? Accent : Secondary);
    DrawPanelText("J: retención de arranque   K: descenso", M + 16.0 * S, 219.0 * S, 0.43, Secondary);
}

void AKorvathHUD::DrawTiresPanel(const FKorvathHudFrame& Frame)
{
    using namespace KorvathHudColors;
    static constexpr const char* Labels[4] = {"DI", "DD", "TI", "TD"};
    const double S = Layout.Scale;
    const double R = Layout.Right;
    DrawRect(PanelBackground, R, 28.0 * S, Layout.Width, 272.0 * S);
    DrawPanelText("CONTACTO DE LAS CUBIERTAS", R + 16.0 * S, 42.0 * S, 0.58, Primary);
    for (int Index = 0; Index < 4; ++Index)
    {
        // Labels and Wheels share one index, so the label order must follow the wheel order of the
        // state. Each wheel takes two lines within a 48 s step; the last starts 244 s from the
        // top, above the input line at 274 s.
        const FKorvathWheelState& Wheel = Frame.State.Wheels[Index];
        DrawPanelText(FormatHudText("%s  %s bar  %s °C", {Localize(Labels[Index]), FormatHudNumber(Wheel.Pressure, 2),
                                                          FormatHudNumber(Wheel.TireTemperature, 0)}),
                      R + 16.0 * S, 28.0 * S + (49.0 + 48.0 * Index) * S, 0.55, Wheel.bInContact ? Primary : Warning);
        // Load is shown in thousands: 4250 becomes "4.25" kN. Slip always carries its sign, unless
        // it rounds to nothing: 0.05 gives "+5" and 0.004 gives "0".
        DrawPanelText(
            FormatHudText(Localize("%s kN  |  slip %s%%"),
                          {FormatHudNumber(Wheel.Load / 1000.0, 2), FormatHudNumber(Wheel.SlipRatio * 100.0, 0, true)}),
            R + 16.0 * S, 28.0 * S + (72.0 + 48.0 * Index) * S, 0.44, Secondary);
    }
    // A wheel takes precedence over a gamepad when both flags are set.
    const char* Input = Frame.bWheelAndPedalsConnected ? "VOLANTE / PEDALES CONECTADOS"
                        : Frame.bGamepadConnected      ? "MANDO XINPUT CONECTADO"
                                                       : "TECLADO / MANDO SIN CONEXIÓN";
    // The colour follows the gamepad alone, also under the wheel text.
    DrawPanelText(Input, R + 16.0 * S, 274.0 * S, 0.43, Frame.bGamepadConnected ? Accent : Secondary);
}

void AKorvathHUD::DrawControlsPanel(const FKorvathHudFrame& Frame)
{
    using namespace KorvathHudColors;
    struct FRow
    {
        double Y;    // s above the canvas bottom
        double Size; // relative text size
        const char* Driving;
        const char* Flying;
    };
    // Both modes share the rows' positions and sizes, so a text can be changed for one mode
    // without moving the other. Every Y has to stay between 184 and 34, the span of the
    // background.
    static constexpr FRow Rows[] = {
        {169.0, 0.53, "Tab / Menú   Configuración", "Tab / Menú   Configuración"},
        {138.0, 0.4, "C / B   Cámara     R / Y   Restablecer", "C / B Cámara · Y roll / cancelar · R recuperar"},
        {117.0, 0.4, "Rueda: zoom · R3: centrar cámara", "Rueda: zoom · R3: centrar cámara"},
        {96.0, 0.4, "WASD / stick + gatillos   Conducir", "RT: empuje · Stick L: roll / pitch"},
        {75.0, 0.4, "Q E / LB RB   Cambiar marcha", "Cruceta mantenida: empuje lateral"},
        {54.0, 0.4, "H / D-pad abajo: faros    U / View: hora", "RB / V: usar reserva · Soltá RT para cortar"},
    };
    const double S = Layout.Scale;
    const double R = Layout.Right;
    DrawRect(PanelBackground, R, Layout.SizeY - 184.0 * S, Layout.Width, 150.0 * S);
    bool bFirst = true;
    for (const FRow& Row : Rows)
    {
        DrawPanelText(Frame.RcsState.bArmed ? Row.Flying : Row.Driving, R + 16.0 * S, Layout.SizeY - Row.Y * S,
                      Row.Size, bFirst ? Primary : Secondary);
        bFirst = false;
    }
}

void AKorvathHUD::DrawMotionPanel(const FKorvathHudFrame& Frame, double Top)
{
    using namespace KorvathHudColors;
    const FKorvathMotionSnapshot& Motion = Frame.Motion;
    const double S = Layout.Scale;
    const double R = Layout.Right;
    // Counts one placement per call, so this panel must be drawn at most once per frame for the
    // counter to mean frames.
    CountMotionPanelPlacement(Top);

    DrawRect(PanelBackground, R, Top, Layout.Width, 272.0 * S);
    DrawPanelText("ACELERACIÓN XYZ", R + 16.0 * S, Top + 12.0 * S, 0.62, Primary);
    DrawPanelText(Frame.bPaused ? "PAUSA · lectura retenida" : "Chasis · barras ±2 g · picos 1,25 s", R + 16.0 * S,
                  Top + 40.0 * S, 0.38, Secondary);

    static constexpr const char* Labels[3] = {"X · longitudinal", "Y · lateral", "Z · vertical local"};
    // Labels, colours and the acceleration arrays are all indexed by axis in the order X, Y, Z.
    const FLinearColor AxisColors[3] = {Accent, Lateral, Warning};
    const double Centre = R + Layout.Width / 2.0;
    // Half of BarWidth, which is 360 s - 32 s = 328 s, so a bar at its limit ends exactly at the
    // end of the track.
    const double HalfLength = 164.0 * S; // 2 g
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        const double A = Motion.FilteredLocalAcceleration[Axis];
        const double P = Motion.PeakLocalAcceleration[Axis];
        const double Y = Top + (64.0 + 54.0 * Axis) * S;
        DrawPanelText(Labels[Axis], R + 16.0 * S, Y, 0.46, Primary);
        // Only this large figure becomes a dash while the measurement is invalid; the smaller line
        // and the bars are still drawn from the stored values.
        DrawPanelText(Motion.bValid ? FormatHudNumber(A / StandardGravity, 2, true) + " g" : std::string("—"),
                      R + 225.0 * S, Y, 0.51, AxisColors[Axis]);
        DrawPanelText(FormatHudText(Localize("%s m/s²   ·   pico %s g"),
                                    {FormatHudNumber(A, 1, true), FormatHudNumber(P / StandardGravity, 2, true)}),
                      R + 16.0 * S, Y + 20.0 * S, 0.37, Secondary);
        DrawRect(BarTrack, R + 16.0 * S, Y + 40.0 * S, Layout.BarWidth, 5.0 * S);
        const double Length = SignedBarFraction(A) * HalfLength;
        // A rectangle needs its left edge and a positive width. At scale 1, -0.5 g gives a Length
        // of -41, drawn from Centre - 41 with width 41. The alarm limit is 19.62 m/s2, slightly
        // above the 19.6133 at which the bar is full.
        DrawRect(std::abs(A) > 2.0 * 9.81 ? Alarm : AxisColors[Axis], Length >= 0.0 ? Centre : Centre + Length,
                 Y + 40.0 * S, std::abs(Length), 5.0 * S);
        // The zero mark and then the peak mark are drawn after the bar, so that a long bar does
        // not hide them.
        DrawRect(Secondary, Centre, Y + 37.0 * S, 1.0 * S, 11.0 * S);
        DrawRect(Primary, Centre + SignedBarFraction(P) * HalfLength, Y + 38.0 * S, 2.0 * S, 9.0 * S);
    }
    DrawPanelText(FormatHudText(Localize("Z mundo %s g   |   Vz %s m/s"),
                                {FormatHudNumber(Motion.FilteredWorldAcceleration[2] / StandardGravity, 2, true),
                                 FormatHudNumber(Motion.LastVerticalVelocity, 1, true)}),
                  R + 16.0 * S, Top + 229.0 * S, 0.42, Primary);
    DrawPanelText("Reposo 0 g · caída libre Z mundo -1 g", R + 16.0 * S, Top + 250.0 * S, 0.34, Secondary);
}

void AKorvathHUD::DrawThrustPanel(const FKorvathHudFrame& Frame, double Top)
{
    using namespace KorvathHudColors;
    struct FBank
    {
        const char* Label;
        int First; // nozzle indices: front and rear of one side and direction
        int Second;
        bool bVertical;
    };
    // Nozzles 0 to 3 are vertical and 4 to 7 lateral, even numbers left and odd ones right. Each
    // appears in exactly one bank, so NozzleForcesN must hold at least eight entries in this
    // order.
    static constexpr FBank Banks[4] = {{"VI · vertical izq.", 0, 2, true},
                                       {"VD · vertical der.", 1, 3, true},
                                       {"LI · lateral izq.", 4, 6, false},
                                       {"LD · lateral der.", 5, 7, false}};
    const double S = Layout.Scale;
    const double R = Layout.Right;
    DrawRect(PanelBackground, R, Top, Layout.Width, 272.0 * S);
    DrawPanelText("POTENCIA RCS / EMPUJE", R + 16.0 * S, Top + 12.0 * S, 0.54, Primary);
    DrawPanelText(Frame.bPaused ? "PAUSA · fuerza del último instante" : "Real: delantera + trasera por banco",
                  R + 16.0 * S, Top + 37.0 * S, 0.35, Secondary);
    for (int Index = 0; Index < 4; ++Index)
    {
        const FBank& Bank = Banks[Index];
        double Force = 0.0;
        for (const int Nozzle : {Bank.First, Bank.Second})
        {
            const double Entry = Frame.RcsState.NozzleForcesN[Nozzle];
            // A nozzle with a NaN or infinite force is left out and a negative one adds 0, so the
            // other nozzle of the bank still shows correctly.
            if (std::isfinite(Entry))
            {
                Force += std::max(Entry, 0.0);
            }
        }
        // The bank's maximum is twice the thrust setting, one share for each nozzle, and at least
        // 1 N so that a zero setting cannot divide by zero. With 5000 N set, forces of 4000 and
        // 3000 N give 7000 / 10000, shown as "70%" and "7.0 kN".
        const double Rating = std::max(
            1.0, 2.0 * (Bank.bVertical ? Frame.RcsSettings.VerticalThrustN : Frame.RcsSettings.HorizontalThrustN));
        const double Fraction = ClampFraction(Force / Rating);
        const double Y = Top + (66.0 + 45.0 * Index) * S;
        DrawPanelText(Bank.Label, R + 16.0 * S, Y, 0.42, Primary);
        // The percentage stops at 100 because Fraction is clamped, while the kN figure shows the
        // full sum. Up to 1 N the bank is coloured as idle.
        DrawPanelText(
            FormatHudText("%s%%   %s kN", {FormatHudNumber(Fraction * 100.0, 0), FormatHudNumber(Force / 1000.0, 1)}),
            R + 204.0 * S, Y, 0.42, Force > 1.0 ? Accent : Secondary);
        DrawRect(BarTrack, R + 16.0 * S, Y + 24.0 * S, Layout.BarWidth, 7.0 * S);
        DrawRect(Bank.bVertical ? Accent : Lateral, R + 16.0 * S, Y + 24.0 * S, Fraction * Layout.BarWidth, 7.0 * S);
    }
    DrawPanelText("% del máximo instalado · g = 9,81 m/s²", R + 16.0 * S, Top + 252.0 * S, 0.36, Secondary);
}

void AKorvathHUD::DrawRcsPanel(const FKorvathHudFrame& Frame)
{
    using namespace KorvathHudColors;
    const FKorvathRcsState& Rcs = Frame.RcsState;
    const double S = Layout.Scale;
    const double M = Layout.Margin;
    // Starts 25 s below the brake panel, which ends at 250 s.
    const double Y5 = 275.0 * S;
    const std::string FlightButton = Frame.RcsSettings.ModeButton == 1 ? "L3" : "X";
    DrawRect(PanelBackground, M, Y5, Layout.Width, 182.0 * S);

    // Pause is tested first, so a paused flight does not show as active.
    const char* Title = Frame.bPaused ? "RCS · VUELO EN PAUSA"
                        : Rcs.bArmed  ? "RCS · VUELO ACTIVADO"
                                      : "RCS · LISTO / CONDUCCIÓN";
    DrawPanelText(Title, M + 16.0 * S, Y5 + 10.0 * S, 0.62, Accent);
    DrawPanelText(FormatHudText(Localize("AIRE %s / %s kg   %s bar"),
                                {FormatHudNumber(Rcs.AirKg, 1), FormatHudNumber(Frame.RcsSettings.AirCapacityKg, 0),
                                 FormatHudNumber(Rcs.PressureBar, 0)}),
                  M + 16.0 * S, Y5 + 44.0 * S, 0.54, Rcs.bReserve ? Warning : Primary);

    // Not clamped: air above the capacity shows as a bar longer than its track.
    const double AirFraction = Frame.RcsSettings.AirCapacityKg > 0.0 && std::isfinite(Rcs.AirKg)
                                   ? Rcs.AirKg / Frame.RcsSettings.AirCapacityKg
                                   : 0.0;
    DrawRect(Secondary, M + 16.0 * S, Y5 + 74.0 * S, Layout.BarWidth, 5.0 * S);
    // At scale 1 the track is 328 pixels long, so 45 kg of a 60 kg capacity draws 246.
    DrawRect(Rcs.bReserve ? Warning : Accent, M + 16.0 * S, Y5 + 74.0 * S, AirFraction * Layout.BarWidth, 5.0 * S);

    // Above 1 a text replaces a percentage over 100; 0.62 gives "62%" and exactly 1 still gives
    // "100%".
    const std::string Balance =
        Rcs.HoverCollective > 1.0 ? Localize("sin margen") : FormatHudNumber(Rcs.HoverCollective * 100.0, 0) + "%";
    DrawPanelText(
        FormatHudText(Localize("Equilibrio %s | Energía %s kWh | Vz %s m/s"),
                      {Balance, FormatHudNumber(Rcs.EnergyKwh, 2), FormatHudNumber(Frame.VerticalVelocity, 1, true)}),
        M + 16.0 * S, Y5 + 86.0 * S, 0.43, Primary);

    // Charging takes precedence over the reserve hint, but the colour below follows the reserve
    // flag alone, so a charging hint can appear in the warning colour.
    std::string Hint;
    if (Rcs.bCharging)
    {
        Hint = FormatHudText(Localize("RECARGANDO %s kW · %s / G para vuelo"),
                             {FormatHudNumber(Rcs.CompressorKw, 1), FlightButton});
    }
    else if (Rcs.bReserve)
    {
        Hint = "RESERVA: priorizá aterrizar · RB / V habilita laterales";
    }
    else
    {
        Hint = FormatHudText(Localize("%s / G vuelo · RT empuje · Stick L roll/pitch"), {FlightButton});
    }
    DrawPanelText(Hint, M + 16.0 * S, Y5 + 119.0 * S, 0.43, Rcs.bReserve ? Warning : Secondary);
    if (!Frame.AutoRollStatusText.empty())
    {
        DrawPanelText(Frame.AutoRollStatusText, M + 16.0 * S, Y5 + 148.0 * S, 0.36, Accent);
    }
}

void AKorvathHUD::DrawFreeTexts(const FKorvathHudFrame& Frame)
{
    using namespace KorvathHudColors;
    const double S = Layout.Scale;
    if (!Frame.StatusMessage.empty())
    {
        // The backdrop's position and width are fractions of the canvas and only its height
        // follows the scale. The free texts lie outside the two columns, so they use DrawHudText
        // with limit 0, which never shrinks them.
        DrawRect(PanelBackground, 0.24 * Layout.SizeX, 0.12 * Layout.SizeY, 0.52 * Layout.SizeX, 48.0 * S);
        DrawHudText(Frame.StatusMessage, 0.25 * Layout.SizeX, 0.12 * Layout.SizeY + 12.0 * S, 0.53, Accent, 0.0);
    }
    if (Frame.bTelemetryRecording)
    {
        // Sits in the gap between the exhibition panel, ending at 104 s, and the brake panel,
        // starting at 148 s.
        DrawHudText("REC  TELEMETRÍA CSV", Layout.Margin + 18.0 * S, 115.0 * S, 0.5, Warning, 0.0);
    }
    // Any non-zero count shows the message, so it stays for as long as the state keeps that count.
    if (Frame.State.NumericalFaultCount != 0)
    {
        DrawHudText("FALLO NUMÉRICO: consultá el registro", 0.35 * Layout.SizeX, 30.0 * S, 0.6, Warning, 0.0);
    }
}
