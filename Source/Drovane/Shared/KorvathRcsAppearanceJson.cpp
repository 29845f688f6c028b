// The appearance record's JSON object, as RcsVisuals.json and the visuals report hold it.
#include "Drovane/Shared/Records/KorvathRcsAppearance.h"

#include "Engine/Core/Json.h"

namespace
{
using FAppearance = FKorvathRcsAppearance;

// Ties a JSON key to a member. FromJson and ToJson walk the same tables, so one entry serves both
// directions, and a new field needs an entry to be read or written at all.
struct FFlagKey
{
    const char* Key;
    bool FAppearance::*Field;
};

struct FNumberKey
{
    const char* Key;
    float FAppearance::*Field;
};

// In the order the file lists them.
constexpr FFlagKey FlagKeys[] = {
    {"Enabled", &FAppearance::Enabled},
    {"GroundInteraction", &FAppearance::GroundInteraction},
};

constexpr FNumberKey NumberKeys[] = {
    {"Density", &FAppearance::Density},
    {"Width", &FAppearance::Width},
    {"Length", &FAppearance::Length},
    {"AirLifetime", &FAppearance::AirLifetime},
    {"GroundLifetime", &FAppearance::GroundLifetime},
    {"Turbulence", &FAppearance::Turbulence},
    {"Quality", &FAppearance::Quality},
};
} // namespace

void FKorvathRcsAppearance::FromJson(const FJsonObject& Object)
{
    for (const FFlagKey& Entry : FlagKeys)
    {
        (void)Object.TryGetBoolField(Entry.Key, this->*Entry.Field);
    }
    for (const FNumberKey& Entry : NumberKeys)
    {
        // The getter fills a double while the field is a float, hence the temporary; a missing key
        // leaves the field as it was.
        double Value = 0.0;
        if (Object.TryGetNumberField(Entry.Key, Value))
        {
            this->*Entry.Field = NarrowRcsAppearanceNumber(Value);
        }
    }
    // Runs after all keys are in: a Width of 5 ends as 2.
    Sanitize();
}

FJsonObject FKorvathRcsAppearance::ToJson() const
{
    FJsonObject Object;
    Object.SetIntegerField("schemaVersion", SchemaVersion);
    for (const FFlagKey& Entry : FlagKeys)
    {
        Object.SetBoolField(Entry.Key, this->*Entry.Field);
    }
    for (const FNumberKey& Entry : NumberKeys)
    {
        // Widening a float to double is exact, so narrowing the same double gives the identical
        // float back.
        Object.SetNumberField(Entry.Key, static_cast<double>(this->*Entry.Field));
    }
    return Object;
}
