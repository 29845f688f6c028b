// The DLSS upscaler plug-in's blueprint calls as the game reaches them. This build carries no such plug-in, so the
// built-in answer to every call is "unsupported"; a backend can stand in for a plug-in (tests install one that
// claims support). Game thread.
#pragma once

#include "Engine/Core/Vector2D.h"

#include <cstdint>
#include <memory>

// The plug-in's quality modes, numbered as the plug-in numbers them.
enum class EDLSSMode : std::uint8_t
{
    Off = 0,
    Auto = 1,
    DLAA = 2,
    UltraQuality = 3,
    Quality = 4,
    Balanced = 5,
    Performance = 6,
    UltraPerformance = 7,
};

// What the plug-in says of one mode at one output resolution.
struct FDLSSModeInformation
{
    bool bSupported = false;
    float OptimalScreenPercentage = 0.0f; // % of the output size the mode renders at; 0 when unknown
    bool bIsFixedScreenPercentage = false;
    float MinScreenPercentage = 0.0f; // %
    float MaxScreenPercentage = 0.0f; // %
    float OptimalSharpness = 0.0f;    // 0..1
};

// The answers of an upscaler plug-in.
class IUpscalerBackend
{
public:
    virtual ~IUpscalerBackend() = default;
    virtual bool IsDLSSSupported() const = 0;
    virtual bool IsDLSSModeSupported(EDLSSMode Mode) const = 0;
    // OutputSize in pixels (x width, y height).
    virtual FDLSSModeInformation GetDLSSModeInformation(EDLSSMode Mode, const FVector2D& OutputSize) const = 0;
    virtual void EnableDLSS(bool bEnabled) = 0;
    virtual void EnableDLSSRR(bool bEnabled) = 0;
    virtual bool IsDLSSEnabled() const = 0;
    virtual bool IsDLSSRREnabled() const = 0;
};

struct FUpscalerPlugin
{
    static bool IsDLSSSupported();
    static bool IsDLSSModeSupported(EDLSSMode Mode);
    static FDLSSModeInformation GetDLSSModeInformation(EDLSSMode Mode, const FVector2D& OutputSize);
    static void EnableDLSS(bool bEnabled);
    static void EnableDLSSRR(bool bEnabled);
    static bool IsDLSSEnabled();
    static bool IsDLSSRREnabled();

    // Makes Backend answer the calls above; null restores the built-in answers (nothing supported, nothing
    // enabled).
    static void SetBackend(std::shared_ptr<IUpscalerBackend> Backend);
};
