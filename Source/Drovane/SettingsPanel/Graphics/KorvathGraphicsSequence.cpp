// The per-frame work of the graphics settings: the command-line sequence that walks through the modes and detail
// levels, and the re-apply after the window changed size.
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsState.h"
#include "Engine/Core/CommandLine.h"

#include <array>

namespace
{
constexpr std::array<EKorvathAntiAliasingMode, 6> SequenceModes = {
    EKorvathAntiAliasingMode::TSR,      EKorvathAntiAliasingMode::DLAA,        EKorvathAntiAliasingMode::Quality,
    EKorvathAntiAliasingMode::Balanced, EKorvathAntiAliasingMode::Performance, EKorvathAntiAliasingMode::Quality,
};
constexpr float SequenceStepSeconds = 3.0f; // s between steps, the first at 3 s
constexpr float SequenceEndSeconds = 21.0f; // s: the final step
constexpr float SizeCheckIntervalSeconds = 1.0f;

void TickSequence(FKorvathGraphicsState& State, float DeltaSeconds)
{
    if (!State.bSequenceRead)
    {
        State.bSequenceRead = true;
        State.bSequence = FCommandLine::HasFlag("KorvathGraphicsSequence");
    }
    if (!State.bSequence)
    {
        return;
    }
    State.SequenceSeconds += DeltaSeconds;
    while (State.NextSequenceStep < static_cast<std::int32_t>(SequenceModes.size()) &&
           State.SequenceSeconds >= SequenceStepSeconds * static_cast<float>(State.NextSequenceStep + 1))
    {
        // A mode this machine cannot run is skipped; the detail level still steps.
        FKorvathGraphicsSettings::SetAntiAliasingMode(SequenceModes[State.NextSequenceStep]);
        FKorvathGraphicsSettings::SetSceneDetail(State.NextSequenceStep % 3);
        ++State.NextSequenceStep;
    }
    if (!State.bSequenceDone && State.SequenceSeconds >= SequenceEndSeconds)
    {
        State.bSequenceDone = true;
        FKorvathGraphicsSettings::SetSceneDetail(static_cast<std::int32_t>(EKorvathSceneDetail::Detailed));
        if (FCommandLine::HasFlag("KorvathGraphicsSaveTest"))
        {
            FKorvathGraphicsSettings::Save();
        }
    }
}
} // namespace

void FKorvathGraphicsSettings::Tick(float DeltaSeconds)
{
    Load();
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    if (!State.bInitialized)
    {
        return;
    }
    TickSequence(State, DeltaSeconds);
    State.SizeCheckSeconds += DeltaSeconds;
    if (State.SizeCheckSeconds >= SizeCheckIntervalSeconds)
    {
        State.SizeCheckSeconds = 0.0f;
        if (GetOutputSize() != State.OutputSize)
        {
            Apply();
        }
    }
}
