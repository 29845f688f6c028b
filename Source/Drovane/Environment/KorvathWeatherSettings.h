// The weather record of a track as Environment.json carries it. Until the weather itself is simulated the record
// keeps the file's "Weather" members as they were read, so a load followed by a save hands them back unchanged.
#pragma once

#include "Engine/Core/Json.h"

struct FKorvathWeatherSettings
{
    FJsonObject Values; // the "Weather" members, in file order

    // Takes every member of Object (a member already there takes the new value in place; others are kept).
    void FromJson(const FJsonObject& Object);
    FJsonObject ToJson() const { return Values; }
};
