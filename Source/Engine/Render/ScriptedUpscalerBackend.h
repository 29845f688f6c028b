// An upscaler backend whose answers are set field by field and which keeps a record of what it was asked: it
// stands in for a plug-in on machines without one, so the game's handling of a supporting plug-in can be checked.
#pragma once

#include "Engine/Render/UpscalerPlugin.h"

#include <array>
#include <cstddef>
#include <optional>

class FScriptedUpscalerBackend final : public IUpscalerBackend
{
public:
    static constexpr std::size_t ModeCount = 8; // EDLSSMode values

    // The answers. A mode is supported only while the plug-in as a whole is.
    bool bSupported = true;
    std::array<bool, ModeCount> ModeSupported{};            // by EDLSSMode value
    std::array<float, ModeCount> OptimalScreenPercentage{}; // %, by EDLSSMode value; 0 gives an unsupported answer
    std::array<bool, ModeCount> InformationSupported{};     // the bSupported of GetDLSSModeInformation

    // The record (the information call is const, as the plug-in's query is).
    mutable std::optional<EDLSSMode> LastInformationMode;
    mutable FVector2D LastInformationOutputSize; // px
    int EnableCalls = 0;
    int EnableRayReconstructionCalls = 0;

    // Every mode supported, with the percentages of a current plug-in (DLAA 100, Quality 66.7, Balanced 58,
    // Performance 50, the others 77 and 33.3).
    FScriptedUpscalerBackend();

    bool IsDLSSSupported() const override { return bSupported; }
    bool IsDLSSModeSupported(EDLSSMode Mode) const override;
    FDLSSModeInformation GetDLSSModeInformation(EDLSSMode Mode, const FVector2D& OutputSize) const override;
    void EnableDLSS(bool bEnabled) override;
    void EnableDLSSRR(bool bEnabled) override;
    bool IsDLSSEnabled() const override { return bSupported && bDlssEnabled; }
    bool IsDLSSRREnabled() const override { return bSupported && bRayReconstructionEnabled; }

private:
    bool bDlssEnabled = false;
    bool bRayReconstructionEnabled = false;
};
