// What the graphics settings share with the renderer: the mode in force as the render thread sees it, the frames
// drawn per mode, and the name of the upscaler of the last drawn frame.
#pragma once

#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Engine/Core/CriticalSection.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// r.AntiAliasingMethod's value for temporal super-resolution: what the settings set and the observer recognises.
inline constexpr std::int32_t KorvathTemporalSuperResolutionMethod = 4;

struct FKorvathRenderedFrames
{
    // The mode observed before the first apply.
    static constexpr std::int32_t StartMode = static_cast<std::int32_t>(EKorvathAntiAliasingMode::TSR);

    // The active mode's value; written by the game thread with an exchange at the end of every apply.
    std::atomic<std::int32_t> ObservedMode{StartMode};
    // Frames by observed mode: upscaled by DLSS, and drawn with any other upscaler. Render thread adds, any reads.
    std::array<std::atomic<std::uint64_t>, KorvathAntiAliasingModeCount> DlssFrames{};
    std::array<std::atomic<std::uint64_t>, KorvathAntiAliasingModeCount> NativeFrames{};

    // Guards RenderedUpscaler only; no other lock is taken while it is held.
    FCriticalSection UpscalerLock{4000};
    std::string RenderedUpscaler = "pending"; // guarded by UpscalerLock
    // Resets so far; raised after Reset put "pending" back, so the render thread writes its name again.
    std::atomic<std::uint32_t> UpscalerResets{0};
    // Render thread only: the name it last wrote and the resets it had seen then, so that an unchanged name costs
    // neither a copy nor the lock.
    std::string WrittenUpscaler;
    std::uint32_t WrittenUpscalerResets = 0;

    std::string ReadRenderedUpscaler();
    // Render thread: records Name unless it is the name already recorded.
    void WriteRenderedUpscaler(std::string_view Name);
    // Back to the start-up state: TSR observed, no frames, "pending".
    void Reset();
};

// The process's one record, made on first use.
FKorvathRenderedFrames& GetKorvathRenderedFrames();
