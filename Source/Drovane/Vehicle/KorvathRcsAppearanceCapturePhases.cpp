/*
 * Holds the capture schedule, picks the next due phase and names its image; a phase's array index
 * also selects its bit in TakenMask.
 */
#include "Drovane/Vehicle/KorvathRcsAppearanceCapturePhases.h"

#include "Drovane/Vehicle/KorvathSideFilePath.h"

const std::array<FKorvathRcsAppearanceCapturePhase, 5>& GetRcsAppearanceCapturePhases()
{
    static const std::array<FKorvathRcsAppearanceCapturePhase, 5> Phases = {{
        {"Early", 6.3},
        {"Envelope", 6.75},
        {"Residual", 8.19},
        {"Fade", 8.45},
        {"Clear", 9.5},
    }};
    return Phases;
}

std::optional<std::int32_t> GetDueRcsAppearanceCapture(double SimulatedSeconds, std::uint32_t TakenMask)
{
    const auto& Phases = GetRcsAppearanceCapturePhases();
    for (std::size_t Index = 0; Index < Phases.size(); ++Index)
    {
        // Each call returns one phase, so the caller must set its bit to move on. At 8.2 s with
        // only bit 0 set, Envelope (1) is returned before Residual (2), which is also due.
        if (Phases[Index].DueSeconds <= SimulatedSeconds && (TakenMask & (1u << Index)) == 0)
        {
            return static_cast<std::int32_t>(Index);
        }
    }
    return std::nullopt;
}

std::string GetRcsAppearanceCapturePath(const std::string& CapturePath, std::int32_t Index)
{
    const auto& Phases = GetRcsAppearanceCapturePhases();
    // An index outside 0 to 4 yields the suffix "_Unknown.png" instead of reading past the array.
    const char* Name = Index >= 0 && static_cast<std::size_t>(Index) < Phases.size()
                           ? Phases[static_cast<std::size_t>(Index)].Name
                           : "Unknown";
    return GetSideFilePath(CapturePath, std::string("_") + Name + ".png");
}
