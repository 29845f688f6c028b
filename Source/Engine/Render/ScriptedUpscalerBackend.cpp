/*
 * Answers upscaler queries from tables indexed by mode value and records the calls it receives.
 * The constructor fills the tables, and callers may then overwrite entries to script other
 * answers.
 */
#include "Engine/Render/ScriptedUpscalerBackend.h"

namespace
{
std::size_t IndexOf(EDLSSMode Mode)
{
    return static_cast<std::size_t>(Mode);
}
} // namespace

FScriptedUpscalerBackend::FScriptedUpscalerBackend()
{
    ModeSupported.fill(true);
    InformationSupported.fill(true);
    OptimalScreenPercentage = {0.0f, 0.0f, 100.0f, 77.0f, 66.7f, 58.0f, 50.0f, 33.3f};
}

bool FScriptedUpscalerBackend::IsDLSSModeSupported(EDLSSMode Mode) const
{
    // The range check must come before the lookup, since a mode value of 8 or more would read past
    // the array.
    return bSupported && IndexOf(Mode) < ModeCount && ModeSupported[IndexOf(Mode)];
}

FDLSSModeInformation FScriptedUpscalerBackend::GetDLSSModeInformation(EDLSSMode Mode, const FVector2D& OutputSize) const
{
    // Recorded before the support check, so refused queries are seen too.
    LastInformationMode = Mode;
    LastInformationOutputSize = OutputSize;
    FDLSSModeInformation Information;
    if (!IsDLSSModeSupported(Mode))
    {
        return Information;
    }
    const std::size_t Index = IndexOf(Mode);
    Information.bSupported = InformationSupported[Index];
    Information.OptimalScreenPercentage = OptimalScreenPercentage[Index];
    Information.bIsFixedScreenPercentage = Mode == EDLSSMode::DLAA;
    // Equal minimum and maximum leave no range around the optimum.
    Information.MinScreenPercentage = Information.OptimalScreenPercentage;
    Information.MaxScreenPercentage = Information.OptimalScreenPercentage;
    return Information;
}

void FScriptedUpscalerBackend::EnableDLSS(bool bEnabled)
{
    // Counts every call, including repeats that change nothing.
    ++EnableCalls;
    bDlssEnabled = bEnabled;
}

void FScriptedUpscalerBackend::EnableDLSSRR(bool bEnabled)
{
    ++EnableRayReconstructionCalls;
    bRayReconstructionEnabled = bEnabled;
}
