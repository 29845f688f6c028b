#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include "Engine/Core/CommandLine.h"

#include <algorithm>

namespace
{
struct FGraphicsState
{
    std::int32_t SceneDetail = static_cast<std::int32_t>(EKorvathSceneDetail::Full); // 0..2
    bool bWeatherCompatibilityRequired = false;
};

// Made on first use; the command line is read then and never again.
FGraphicsState& GetState()
{
    static FGraphicsState State = []
    {
        FGraphicsState Loaded;
        if (const std::optional<std::int32_t> Level = ReadSceneDetailSwitch())
        {
            Loaded.SceneDetail = *Level;
        }
        return Loaded;
    }();
    return State;
}
} // namespace

std::int32_t FKorvathGraphicsSettings::GetSceneDetail()
{
    return GetState().SceneDetail;
}

void FKorvathGraphicsSettings::SetSceneDetail(std::int32_t Level)
{
    GetState().SceneDetail = ClampSceneDetail(Level);
}

bool FKorvathGraphicsSettings::IsWeatherCompatibilityRequired()
{
    return GetState().bWeatherCompatibilityRequired;
}

void FKorvathGraphicsSettings::SetWeatherCompatibility(bool bRequired)
{
    GetState().bWeatherCompatibilityRequired = bRequired;
}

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
        return std::nullopt;
    }
    return ClampSceneDetail(*Level);
}
