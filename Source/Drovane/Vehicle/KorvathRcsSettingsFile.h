// Rcs.json: where it lives, how its keys map onto the thruster kit's settings, and its text form. Plain functions,
// so the file can be read and written without a vehicle.
#pragma once

#include "Drovane/Shared/KorvathSettingsFile.h"

#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Engine/Core/Json.h"

#include <optional>
#include <string>
#include <string_view>

// Requested (the KorvathRcsConfigurationPath= value, used as it stands) when it is not empty, else
// Configuration/Rcs.json in the saved-data folder.
std::string GetRcsConfigurationPath(const std::optional<std::string>& Requested);

// The Rcs.json object: "schemaVersion" 4, the seventeen numbers, the six flags, then ModeButton. Nothing of the
// tank's state is kept. The RCS report shows the same object as its settings.
FJsonObject WriteRcsSettingsJson(const FKorvathRcsSettings& Settings);

// Applies the keys of an Rcs.json object on top of Settings: a missing key, or one whose value is not of the field's
// type, leaves its field as it was. ModeButton is truncated and saturated to a 32-bit whole number. The result is
// not sanitised.
void ApplyRcsSettingsObject(const FJsonObject& Object, FKorvathRcsSettings& Settings);

// The file's text: the JSON writer's layout with CR LF line ends (the save adds the byte-order mark).
std::string WriteRcsSettingsText(const FKorvathRcsSettings& Settings);

// Reads the file at Path into Settings, starting from the defaults, and sanitises the result. Settings is changed
// only when the result is Loaded. A file that is there but not Loaded is kept by the next save.
EKorvathSettingsFileLoad LoadRcsSettingsFile(std::string_view Path, FKorvathRcsSettings& Settings);

// Creates the folder with its missing parents and replaces the file through a temporary file, so a failed write
// leaves the previous file whole. True when the new file is in place.
bool SaveRcsSettingsFile(std::string_view Path, const FKorvathRcsSettings& Settings);
