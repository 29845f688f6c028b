// The rows of the settings panel's weather section. They edit the weather record of the track's environment, which
// they reach through the owner vehicle at every read and write; they keep no copy of it and never save on their own.
// Game thread only.
#pragma once

#include "Drovane/Environment/KorvathWeatherSettings.h"
#include "Engine/Core/Color.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <string>

class AKorvathEnvironment;
class AKorvathVehicle;
class SVerticalBox;

// What every row of the section captures: the way to the environment and the colour of the rows' texts.
struct FKorvathWeatherSection
{
    TWeakObjectPtr<AKorvathVehicle> Owner;
    FLinearColor RowText = FLinearColor(0.83f, 0.87f, 0.9f, 1.0f); // labels, quality name and status line
};

// The owner's environment, or nullptr while the vehicle or its environment is missing.
AKorvathEnvironment* FindWeatherEnvironment(const FKorvathWeatherSection& Section);

// Each row builder appends to Target; the texts given are already localised.
void AddWeatherHeading(SVerticalBox& Target, const std::string& Text);
void AddWeatherCheckRow(const FKorvathWeatherSection& Section, SVerticalBox& Target, const std::string& Label,
                        bool FKorvathWeatherSettings::*Field);
// A label line with the field's value and a slider spanning [Minimum, Maximum].
void AddWeatherNumberRow(const FKorvathWeatherSection& Section, SVerticalBox& Target, const std::string& Label,
                         float FKorvathWeatherSettings::*Field, float Minimum, float Maximum, std::int32_t Decimals);

// "label   value" with Decimals decimals (0..9); the value is 0 without an environment.
std::string FormatWeatherNumberLabel(const FKorvathWeatherSection& Section, const std::string& Label,
                                     float FKorvathWeatherSettings::*Field, std::int32_t Decimals);
// The localised name of the volumetric quality level; the middle level's without an environment.
std::string GetWeatherQualityName(const FKorvathWeatherSection& Section);
// The environment's last status line in the current language; empty without an environment.
std::string GetWeatherStatusText(const FKorvathWeatherSection& Section);

// The write paths: a copy of the environment's weather with one field changed, applied whole (the environment
// sanitises it). Nothing happens without an environment.
void SetWeatherFlag(const FKorvathWeatherSection& Section, bool FKorvathWeatherSettings::*Field, bool bValue);
void SetWeatherNumber(const FKorvathWeatherSection& Section, float FKorvathWeatherSettings::*Field, float Value);
// Position of the quality slider, 0..1, to the level 0, 1 or 2 it rests nearest to.
void SetWeatherQuality(const FKorvathWeatherSection& Section, float Position);
