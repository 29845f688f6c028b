/*
 * Turns a driving-device profile into JSON text and back, and picks the path it is kept at.
 * Loading goes from the settings-file helper through a parsed object into a new, sanitised
 * profile; saving goes from profile to object to text and out through the same helper. The reader
 * and the builder each spell the keys out, so a member added to only one of them does not survive
 * a save and reload. Nothing is cached here: the command line is consulted again on each path
 * query.
 */
#include "Drovane/Shared/KorvathDrivingProfileFile.h"

#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <optional>
#include <vector>

namespace
{
// An option given with an empty value counts as not given. GetDrivingProfilePath and
// IsDrivingProfilePathExplicit both ask here, so they cannot disagree about the same command line.
std::optional<std::string> RequestedPath()
{
    std::optional<std::string> Path = FCommandLine::Value("KorvathDrivingProfilePath");
    if (Path && Path->empty())
    {
        return std::nullopt;
    }
    return Path;
}

// A member that is missing or of the wrong type keeps the value Axis came in with, here the
// channel's default, so the getters' results are dropped.
void ReadAxisObject(const FJsonObject& Object, FKorvathAxisProfile& Axis)
{
    (void)Object.TryGetStringField("device", Axis.device);
    (void)Object.TryGetInt32Field("axis", Axis.axis);
    (void)Object.TryGetInt32Field("calibrationMask", Axis.calibrationMask);
    (void)Object.TryGetNumberField("minimum", Axis.minimum);
    (void)Object.TryGetNumberField("center", Axis.center);
    (void)Object.TryGetNumberField("maximum", Axis.maximum);
    (void)Object.TryGetNumberField("deadZone", Axis.deadZone);
    (void)Object.TryGetBoolField("invert", Axis.invert);
}

// Counterpart of ReadAxisObject under the same keys; members at their defaults are written too.
FJsonObject BuildAxisObject(const FKorvathAxisProfile& Axis)
{
    FJsonObject Object;
    Object.SetStringField("device", Axis.device);
    Object.SetIntegerField("axis", Axis.axis);
    Object.SetIntegerField("calibrationMask", Axis.calibrationMask);
    Object.SetNumberField("minimum", Axis.minimum);
    Object.SetNumberField("center", Axis.center);
    Object.SetNumberField("maximum", Axis.maximum);
    Object.SetNumberField("deadZone", Axis.deadZone);
    Object.SetBoolField("invert", Axis.invert);
    return Object;
}
} // namespace

std::string GetDrivingProfilePath()
{
    if (std::optional<std::string> Path = RequestedPath())
    {
        return *Path;
    }
    return FPaths::Combine(FPaths::ConfigurationDir(), "DrivingDevices.json");
}

bool IsDrivingProfilePathExplicit()
{
    // Tests that the option is present, not that the path differs: naming the default file still
    // counts as explicit.
    return RequestedPath().has_value();
}

FKorvathDrivingProfile ReadDrivingProfileObject(const FJsonObject& Object)
{
    FKorvathDrivingProfile Profile;
    (void)Object.TryGetBoolField("WheelEnabled", Profile.WheelEnabled);
    (void)Object.TryGetBoolField("UseClutch", Profile.UseClutch);
    (void)Object.TryGetBoolField("FfbEnabled", Profile.FfbEnabled);
    (void)Object.TryGetBoolField("FfbInvert", Profile.FfbInvert);
    (void)Object.TryGetBoolField("RumbleEnabled", Profile.RumbleEnabled);
    (void)Object.TryGetNumberField("FfbGain", Profile.FfbGain);
    (void)Object.TryGetNumberField("FfbSlew", Profile.FfbSlew);
    (void)Object.TryGetNumberField("WheelDegrees", Profile.WheelDegrees);
    (void)Object.TryGetNumberField("RumbleGain", Profile.RumbleGain);
    (void)Object.TryGetInt32Field("ShiftUpButton", Profile.ShiftUpButton);
    (void)Object.TryGetInt32Field("ShiftDownButton", Profile.ShiftDownButton);
    (void)Object.TryGetNumberField("TriggerDeadZone", Profile.TriggerDeadZone);
    (void)Object.TryGetNumberField("ThrottleExponent", Profile.ThrottleExponent);
    (void)Object.TryGetNumberField("BrakeExponent", Profile.BrakeExponent);
    std::vector<FJsonValue> Axes;
    // Elements are matched to channels by position alone, so the count has to fit exactly. With
    // three elements nothing would tell which channel is absent; the whole array is then passed
    // over and the channels keep their defaults.
    if (Object.TryGetArrayField("axes", Axes) && Axes.size() == Profile.Axes.size())
    {
        for (std::size_t Channel = 0; Channel < Axes.size(); ++Channel)
        {
            FJsonObject AxisObject;
            if (Axes[Channel].TryGetObject(AxisObject))
            {
                ReadAxisObject(AxisObject, Profile.Axes[Channel]);
            }
        }
    }
    // Has to come after the last member is read, since a value stored later would leave here
    // unsanitised.
    Profile.Sanitize();
    return Profile;
}

FJsonObject BuildDrivingProfileObject(const FKorvathDrivingProfile& Profile)
{
    FJsonObject Object;
    Object.SetIntegerField("schemaVersion", 1);
    Object.SetBoolField("WheelEnabled", Profile.WheelEnabled);
    Object.SetBoolField("UseClutch", Profile.UseClutch);
    Object.SetBoolField("FfbEnabled", Profile.FfbEnabled);
    Object.SetBoolField("FfbInvert", Profile.FfbInvert);
    Object.SetBoolField("RumbleEnabled", Profile.RumbleEnabled);
    Object.SetNumberField("FfbGain", Profile.FfbGain);
    Object.SetNumberField("FfbSlew", Profile.FfbSlew);
    Object.SetNumberField("WheelDegrees", Profile.WheelDegrees);
    Object.SetNumberField("RumbleGain", Profile.RumbleGain);
    Object.SetIntegerField("ShiftUpButton", Profile.ShiftUpButton);
    Object.SetIntegerField("ShiftDownButton", Profile.ShiftDownButton);
    Object.SetNumberField("TriggerDeadZone", Profile.TriggerDeadZone);
    Object.SetNumberField("ThrottleExponent", Profile.ThrottleExponent);
    Object.SetNumberField("BrakeExponent", Profile.BrakeExponent);
    std::vector<FJsonValue> Axes;
    Axes.reserve(Profile.Axes.size());
    // The order of this array is the channel number the reader goes by, so it must follow
    // Profile.Axes.
    for (const FKorvathAxisProfile& Axis : Profile.Axes)
    {
        Axes.push_back(FJsonValue::MakeObject(BuildAxisObject(Axis)));
    }
    Object.SetArrayField("axes", std::move(Axes));
    return Object;
}

std::string WriteDrivingProfileText(const FKorvathDrivingProfile& Profile)
{
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(BuildDrivingProfileObject(Profile)));
}

EKorvathSettingsFileLoad LoadDrivingProfileFile(std::string_view Path, FKorvathDrivingProfile& Profile)
{
    FJsonObject Object;
    if (const EKorvathSettingsFileLoad Read = FKorvathSettingsFile::LoadObject(Object, Path);
        Read != EKorvathSettingsFileLoad::Loaded)
    {
        return Read;
    }
    // Replaces the profile whole instead of merging: a member absent from the file goes back to
    // its default, not to what the caller held before.
    Profile = ReadDrivingProfileObject(Object);
    return EKorvathSettingsFileLoad::Loaded;
}

bool SaveDrivingProfileFile(std::string_view Path, const FKorvathDrivingProfile& Profile)
{
    return FKorvathSettingsFile::Save(WriteDrivingProfileText(Profile), Path);
}
