/*
 * Turns the requested anti-aliasing mode into one the machine can run and writes it to the
 * upscaler plug-in and the console variables. The request and the active mode are stored
 * separately in one shared state, so a fallback never overwrites the player's choice. Setters
 * change that state and call Apply where the mode is affected; Apply does nothing until Initialize
 * has run. The getters, status texts and diagnostics read back what the last Apply stored.
 */
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsState.h"
#include "Drovane/SettingsPanel/Graphics/KorvathRenderedFrames.h"
#include "Drovane/SettingsPanel/Graphics/KorvathUpscalerObserver.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Render/UpscalerPlugin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
struct FModeRow
{
    std::string_view Id;
    std::string_view Label; // Spanish source, localised when shown (DLAA's is not)
    EDLSSMode Quality;      // the plug-in's quality; Off for the modes it does not run
};

// Rows must stand in the order of EKorvathAntiAliasingMode: IndexOf uses the enum value as the row
// number, and ParseModeId turns a row number back into a mode.
constexpr std::array<FModeRow, KorvathAntiAliasingModeCount> ModeRows = {{
    {"Auto", "Automático", EDLSSMode::Off},
    {"TSR", "TSR nativo", EDLSSMode::Off},
    {"DLAA", "NVIDIA DLAA", EDLSSMode::DLAA},
    {"Quality", "DLSS Calidad", EDLSSMode::Quality},
    {"Balanced", "DLSS Equilibrado", EDLSSMode::Balanced},
    {"Performance", "DLSS Rendimiento", EDLSSMode::Performance},
}};

// 1920 x 1080: Auto picks DLAA up to this many output pixels and DLSS Quality above.
constexpr std::int64_t AutoDlaaMaxPixels = 2073600;

// Both reasons are kept as Spanish source text and localised only when shown.
constexpr std::string_view UnsupportedReason =
    "DLAA/DLSS no disponible en esta GPU o controlador; se utiliza TSR nativo.";
constexpr std::string_view WeatherReason =
    "N2 utiliza TSR con niebla o polvo para evitar artefactos. Tu selección se conserva para las otras pistas.";

// r.AntiAliasingMethod's temporal slot, which the plug-in takes over.
constexpr float TemporalAntiAliasing = 2.0f;

std::size_t IndexOf(EKorvathAntiAliasingMode Mode)
{
    return static_cast<std::size_t>(Mode);
}

// Guards the table: a value outside it must be caught here before ModeRows is indexed.
bool IsKnownMode(EKorvathAntiAliasingMode Mode)
{
    return IndexOf(Mode) < ModeRows.size();
}

// False for Auto as well, since its row has no plug-in quality; Auto has to be resolved to a
// concrete mode first.
bool IsDlssMode(EKorvathAntiAliasingMode Mode)
{
    return IsKnownMode(Mode) && ModeRows[IndexOf(Mode)].Quality != EDLSSMode::Off;
}

// A pixel count to the nearest whole pixel, halves going up.
double RoundHalfUp(double Value)
{
    return std::floor(Value + 0.5);
}
} // namespace

std::string_view GetModeId(EKorvathAntiAliasingMode Mode)
{
    // An unknown value is reported as "TSR" instead of reading past the table.
    return IsKnownMode(Mode) ? ModeRows[IndexOf(Mode)].Id : ModeRows[IndexOf(EKorvathAntiAliasingMode::TSR)].Id;
}

std::optional<EKorvathAntiAliasingMode> ParseModeId(std::string_view Text)
{
    for (std::size_t Index = 0; Index < ModeRows.size(); ++Index)
    {
        if (KorvathText::EqualsIgnoreCase(Text, ModeRows[Index].Id))
        {
            return static_cast<EKorvathAntiAliasingMode>(Index);
        }
    }
    return std::nullopt;
}

FKorvathGraphicsState& GetKorvathGraphicsState()
{
    // Allocated once and never deleted, so the state can still be used while other static objects
    // are being destroyed at exit.
    static FKorvathGraphicsState& State = *new FKorvathGraphicsState;
    return State;
}

bool FKorvathGraphicsSettings::IsModeSupported(EKorvathAntiAliasingMode Mode)
{
    Load();
    if (!IsDlssMode(Mode))
    {
        // Auto counts as supported on any machine, because Apply checks the mode it resolves to
        // and falls back to TSR if need be.
        return IsKnownMode(Mode);
    }
    // The forced native setting overrules whatever the plug-in reports. After that, both DLSS in
    // general and this particular quality must be available.
    return !GetKorvathGraphicsState().bForceNativeAA && FUpscalerPlugin::IsDLSSSupported() &&
           FUpscalerPlugin::IsDLSSModeSupported(ModeRows[IndexOf(Mode)].Quality);
}

void FKorvathGraphicsSettings::Initialize()
{
    Load();
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    // A second call returns here, so the observer is not replaced.
    if (State.bInitialized)
    {
        return;
    }
    // Set before Apply, which returns at once while this is false.
    State.bInitialized = true;
    State.Observer = std::make_shared<FKorvathUpscalerObserver>();
    Apply();
}

bool FKorvathGraphicsSettings::IsInitialized()
{
    Load();
    return GetKorvathGraphicsState().bInitialized;
}

// The steps build on each other: resolve Auto, check support, let the weather rule override, ask
// the plug-in for its scale, then write the outcome. Mode and Percent stay local until the end, so
// RequestedMode is never altered and a later call starts from it again.
void FKorvathGraphicsSettings::Apply()
{
    Load();
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    if (!State.bInitialized)
    {
        return;
    }
    // Tick compares the window with this size and calls Apply again when they differ.
    State.OutputSize = GetOutputSize();
    // Reset on each run, so a reason from an earlier run does not linger once the requested mode
    // works again.
    State.FallbackReason.clear();
    State.bWeatherCompatibilityApplied = false;

    EKorvathAntiAliasingMode Mode = State.RequestedMode;
    if (Mode == EKorvathAntiAliasingMode::Auto)
    {
        // Widened before multiplying, so a very large output cannot overflow 32 bits.
        const std::int64_t Pixels =
            static_cast<std::int64_t>(State.OutputSize.Width) * static_cast<std::int64_t>(State.OutputSize.Height);
        // 1920 x 1080 is exactly the limit of 2073600 and still gets DLAA; 2560 x 1440 has 3686400
        // pixels and gets Quality.
        Mode = Pixels > AutoDlaaMaxPixels ? EKorvathAntiAliasingMode::Quality : EKorvathAntiAliasingMode::DLAA;
    }
    float Percent = 100.0f;
    // SetAntiAliasingMode already refuses unsupported modes, so this catches the rest, such as
    // Auto resolving to a DLSS mode on a machine without it.
    if (Mode != EKorvathAntiAliasingMode::TSR && !IsModeSupported(Mode))
    {
        State.FallbackReason = UnsupportedReason;
        Mode = EKorvathAntiAliasingMode::TSR;
    }
    // Tested after the support check, so a machine that already fell back to TSR keeps that reason
    // and is not reported as limited by the weather.
    if (Mode != EKorvathAntiAliasingMode::TSR && State.bWeatherCompatibilityRequired)
    {
        State.FallbackReason = WeatherReason;
        State.bWeatherCompatibilityApplied = true;
        Mode = EKorvathAntiAliasingMode::TSR;
    }
    if (Mode != EKorvathAntiAliasingMode::TSR)
    {
        // The plug-in is asked for the input scale that suits this quality at the current output
        // size.
        const FDLSSModeInformation Information = FUpscalerPlugin::GetDLSSModeInformation(
            ModeRows[IndexOf(Mode)].Quality, FVector2D(State.OutputSize.Width, State.OutputSize.Height));
        // A NaN percentage is as unusable as none.
        if (!Information.bSupported || !(Information.OptimalScreenPercentage > 0.0f) ||
            !std::isfinite(Information.OptimalScreenPercentage))
        {
            Mode = EKorvathAntiAliasingMode::TSR;
        }
        else if (Mode != EKorvathAntiAliasingMode::DLAA)
        {
            // DLAA skips this and stays at 100, because it works on the full output resolution;
            // the other DLSS modes render smaller and are scaled up.
            Percent = Information.OptimalScreenPercentage;
        }
    }

    const bool bDlss = Mode != EKorvathAntiAliasingMode::TSR;
    // Ray reconstruction is switched off on each run, whatever mode was chosen.
    FUpscalerPlugin::EnableDLSSRR(false);
    FUpscalerPlugin::EnableDLSS(bDlss);
    SetConsoleVariable("r.AntiAliasingMethod",
                       bDlss ? TemporalAntiAliasing : static_cast<float>(KorvathTemporalSuperResolutionMethod));
    // Dynamic resolution would change the screen percentage by itself, so it is turned off before
    // the fixed value is set.
    SetConsoleVariable("r.DynamicRes.OperationMode", 0.0f);
    SetConsoleVariable("r.ScreenPercentage", Percent);

    State.ActiveMode = Mode;
    State.ScreenPercentage = Percent;
    GetKorvathRenderedFrames().ObservedMode.exchange(static_cast<std::int32_t>(Mode));
}

EKorvathAntiAliasingMode FKorvathGraphicsSettings::GetAntiAliasingMode()
{
    Load();
    // The player's choice, which may be Auto and may differ from GetActiveMode after a fallback.
    return GetKorvathGraphicsState().RequestedMode;
}

// A refused mode changes nothing. An accepted one is stored even before Initialize, whose Apply
// then puts it into effect. Nothing is written to disk; clearing bSettingsSaved only brings back
// the hint to save.
bool FKorvathGraphicsSettings::SetAntiAliasingMode(EKorvathAntiAliasingMode Mode)
{
    if (!IsModeSupported(Mode))
    {
        return false;
    }
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    State.RequestedMode = Mode;
    State.bSettingsSaved = false;
    Apply();
    return true;
}

EKorvathAntiAliasingMode FKorvathGraphicsSettings::GetActiveMode()
{
    Load();
    return GetKorvathGraphicsState().ActiveMode;
}

float FKorvathGraphicsSettings::GetScreenPercentage()
{
    Load();
    return GetKorvathGraphicsState().ScreenPercentage;
}

std::int32_t FKorvathGraphicsSettings::GetSceneDetail()
{
    Load();
    return GetKorvathGraphicsState().SceneDetail;
}

// Out-of-range levels are clamped, not refused. Apply is not called, since the detail level plays
// no part in choosing the upscaler.
void FKorvathGraphicsSettings::SetSceneDetail(std::int32_t Level)
{
    Load();
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    State.bSettingsSaved = false;
    State.SceneDetail = ClampSceneDetail(Level);
}

bool FKorvathGraphicsSettings::IsWeatherCompatibilityRequired()
{
    Load();
    return GetKorvathGraphicsState().bWeatherCompatibilityRequired;
}

void FKorvathGraphicsSettings::SetWeatherCompatibility(bool bRequired)
{
    Load();
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    // An unchanged value skips the whole Apply, so callers may repeat it freely.
    if (State.bWeatherCompatibilityRequired == bRequired)
    {
        return;
    }
    State.bWeatherCompatibilityRequired = bRequired;
    // bSettingsSaved is left alone, because this is a condition of the current track and not a
    // choice of the player. Lifting it lets Apply return to the requested mode.
    Apply();
}

std::string FKorvathGraphicsSettings::GetModeLabel(EKorvathAntiAliasingMode Mode)
{
    if (!IsKnownMode(Mode))
    {
        return "TSR";
    }
    if (Mode == EKorvathAntiAliasingMode::DLAA)
    {
        return std::string(ModeRows[IndexOf(Mode)].Label);
    }
    return Localize(ModeRows[IndexOf(Mode)].Label);
}

std::string FKorvathGraphicsSettings::GetActiveStatusText()
{
    Load();
    const FKorvathGraphicsState& State = GetKorvathGraphicsState();
    // The input size is worked out from the output: 2560 x 1440 at 66.7 % gives 1707.52 x 960.48,
    // shown as 1708 x 960 and 67 %.
    const double Scale = State.ScreenPercentage / 100.0;
    const double Width = State.OutputSize.Width;
    const double Height = State.OutputSize.Height;
    std::string Text =
        FormatLocalized("Activo: %s · entrada %d × %d · salida %d × %d (%.0f%%)",
                        {GetModeLabel(State.ActiveMode), RoundHalfUp(Width * Scale), RoundHalfUp(Height * Scale), Width,
                         Height, static_cast<double>(State.ScreenPercentage)});
    if (!State.FallbackReason.empty())
    {
        Text += "\n";
        Text += Localize(State.FallbackReason);
    }
    return Text;
}

std::string FKorvathGraphicsSettings::GetSaveStatusText()
{
    Load();
    const FKorvathGraphicsState& State = GetKorvathGraphicsState();
    // Tested first, so a failed save is reported even if the saved flag is set.
    if (State.bSaveFailed)
    {
        return Localize("No se pudieron guardar los ajustes gráficos.");
    }
    if (State.bSettingsSaved)
    {
        return Localize("Ajustes gráficos guardados.");
    }
    return Localize("Los cambios se aplican al instante. Guardá para conservarlos.");
}

FKorvathOutputSize FKorvathGraphicsSettings::GetOutputSize()
{
    const UGameEngine* Engine = UGameEngine::Get();
    // Both sides must be positive; without an engine or with an empty viewport the default size is
    // returned.
    if (Engine == nullptr || Engine->GetViewport().SizeX <= 0 || Engine->GetViewport().SizeY <= 0)
    {
        return {};
    }
    return {Engine->GetViewport().SizeX, Engine->GetViewport().SizeY};
}

FJsonObject FKorvathGraphicsSettings::BuildDiagnostics()
{
    Load();
    const FKorvathGraphicsState& State = GetKorvathGraphicsState();
    FKorvathRenderedFrames& Frames = GetKorvathRenderedFrames();
    FJsonObject Diagnostics;
    Diagnostics.SetStringField("requestedMode", GetModeId(State.RequestedMode));
    Diagnostics.SetStringField("activeMode", GetModeId(State.ActiveMode));
    Diagnostics.SetBoolField("weatherCompatibilityRequired", State.bWeatherCompatibilityRequired);
    Diagnostics.SetBoolField("weatherCompatibilityApplied", State.bWeatherCompatibilityApplied);
    // Combined with the forced native setting in the same way as in IsModeSupported, so the report
    // agrees with what can be selected.
    Diagnostics.SetBoolField("dlssSupported", FUpscalerPlugin::IsDLSSSupported() && !State.bForceNativeAA);
    Diagnostics.SetBoolField("dlssEnabled", FUpscalerPlugin::IsDLSSEnabled());
    Diagnostics.SetBoolField("rayReconstruction", FUpscalerPlugin::IsDLSSRREnabled());
    Diagnostics.SetBoolField("frameGeneration", false);
    Diagnostics.SetIntegerField("outputWidth", State.OutputSize.Width);
    Diagnostics.SetIntegerField("outputHeight", State.OutputSize.Height);
    Diagnostics.SetNumberField("internalResolutionPercent", State.ScreenPercentage);
    Diagnostics.SetIntegerField("sceneDetail", State.SceneDetail);
    Diagnostics.SetStringField("settingsPath", GetSettingsPath());
    Diagnostics.SetBoolField("saveFailed", State.bSaveFailed);
    Diagnostics.SetBoolField("settingsSaved", State.bSettingsSaved);
    Diagnostics.SetStringField("renderedUpscaler", Frames.ReadRenderedUpscaler());
    FJsonObject ObservedModes;
    std::uint64_t DlssTotal = 0;
    std::uint64_t NativeTotal = 0;
    for (std::size_t Index = 0; Index < ModeRows.size(); ++Index)
    {
        // Each counter is read once and that value goes into both the entry and the total, so the
        // totals match the entries even if frames are counted meanwhile.
        const std::uint64_t Dlss = Frames.DlssFrames[Index].load();
        const std::uint64_t Native = Frames.NativeFrames[Index].load();
        FJsonObject Counts;
        Counts.SetUnsignedField("dlssFrames", Dlss);
        Counts.SetUnsignedField("nativeFrames", Native);
        ObservedModes.SetObjectField(ModeRows[Index].Id, Counts);
        DlssTotal += Dlss;
        NativeTotal += Native;
    }
    Diagnostics.SetObjectField("observedModes", ObservedModes);
    Diagnostics.SetUnsignedField("dlssFrames", DlssTotal);
    Diagnostics.SetUnsignedField("nativeFrames", NativeTotal);
    Diagnostics.SetStringField("fallbackReason", State.FallbackReason.empty() ? "" : Localize(State.FallbackReason));
    return Diagnostics;
}

void FKorvathGraphicsSettings::SetConsoleVariable(std::string_view Name, float Value)
{
    FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name);
    if (Variable == nullptr)
    {
        return;
    }
    char Text[32];
    // "%g" keeps six significant digits and drops trailing zeros: 100 becomes "100" and 66.666664
    // becomes "66.6667".
    std::snprintf(Text, sizeof(Text), "%g", static_cast<double>(Value));
    // A refused text leaves the variable as it was, as for a variable the engine lacks.
    static_cast<void>(Variable->Set(Text));
}

void FKorvathGraphicsSettings::ResetForTests()
{
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    // Overwrites the object in place, so references already obtained from GetKorvathGraphicsState
    // stay valid. The frame counters live outside it and are reset separately.
    State = FKorvathGraphicsState();
    GetKorvathRenderedFrames().Reset();
}

// Relies on Essential being no greater than Full, as std::clamp requires its bounds in order.
std::int32_t ClampSceneDetail(std::int32_t Level)
{
    return std::clamp(Level, static_cast<std::int32_t>(EKorvathSceneDetail::Essential),
                      static_cast<std::int32_t>(EKorvathSceneDetail::Full));
}

std::optional<std::int32_t> ReadSceneDetailSwitch()
{
    const std::optional<std::int32_t> Level = FCommandLine::Value<std::int32_t>("KorvathSceneDetail");
    if (!Level)
    {
        // No value is different from level 0, so the caller can tell a missing switch from one
        // that asks for the lowest number.
        return std::nullopt;
    }
    return ClampSceneDetail(*Level);
}
