// DrivingDevices.json: where it lives, how its members map onto the driving-device profile, and its text form.
// Plain functions, so the file can be read and written without a vehicle.
#pragma once

#include "Drovane/Shared/KorvathSettingsFile.h"

#include "Drovane/Shared/Records/KorvathDrivingProfile.h"
#include "Engine/Core/Json.h"

#include <string>
#include <string_view>

// The KorvathDrivingProfilePath= value when it is given and not empty, else Configuration/DrivingDevices.json in the
// saved-data folder.
std::string GetDrivingProfilePath();
// True when KorvathDrivingProfilePath= names a file (then KorvathIgnoreVehicleConfiguration does not skip it).
bool IsDrivingProfilePathExplicit();

// A default profile with the members of Object taken where they are present with the right type. Integers are read
// saturated to int32 (a fraction truncated toward zero); "axes" counts only as an array of exactly four elements, and
// an element that is no object leaves its channel at the defaults. The result is sanitised.
FKorvathDrivingProfile ReadDrivingProfileObject(const FJsonObject& Object);

// The file's object: "schemaVersion" 1, the profile's top-level keys, then "axes" with the four channels.
FJsonObject BuildDrivingProfileObject(const FKorvathDrivingProfile& Profile);
// The file's text: the JSON writer's layout with CR LF line ends (the save adds the byte-order mark).
std::string WriteDrivingProfileText(const FKorvathDrivingProfile& Profile);

// Reads the file at Path into Profile (see ReadDrivingProfileObject); Profile changes only when the result is Loaded.
// A file that is there but refused is kept beside the next save (FKorvathSettingsFile).
EKorvathSettingsFileLoad LoadDrivingProfileFile(std::string_view Path, FKorvathDrivingProfile& Profile);

// Creates the folder with its missing parents and replaces the file through a temporary file, so a failed write
// leaves the previous file whole. True when the new file is in place.
bool SaveDrivingProfileFile(std::string_view Path, const FKorvathDrivingProfile& Profile);
