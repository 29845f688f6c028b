#include "Drovane/Environment/KorvathWeatherSettings.h"

void FKorvathWeatherSettings::FromJson(const FJsonObject& Object)
{
    for (const std::string& Key : Object.GetKeys())
    {
        if (std::optional<FJsonValue> Value = Object.GetField(Key))
        {
            Values.SetField(Key, std::move(*Value));
        }
    }
}
