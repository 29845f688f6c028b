/*
 * Checks how a driving profile gets from JSON text to a record and back, and where its file lies.
 * Reading bounds numbers and keeps defaults for what it cannot use, while saving is compared byte
 * for byte with a fixture. A load that fails must leave the caller's profile alone, and a save
 * over a broken file must keep that file under another name. The path comes from the command line,
 * which is shared by the whole process and therefore reset after each test.
 */
#include "Drovane/Shared/KorvathDrivingProfileFile.h"

#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/CommandLine.h"

#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Tied to MakeEditedProfile below: a value changed in one has to be changed in the other, or the
// byte comparison fails.
const std::string Golden = std::string(DROVANE_FIXTURES_DIR) + "/Shared/DrivingProfile/DrivingDevices.json";

// The fixture's profile: every field off its default, the steering on a device and calibrated.
FKorvathDrivingProfile MakeEditedProfile()
{
    FKorvathDrivingProfile Profile;
    Profile.WheelEnabled = true;
    Profile.UseClutch = true;
    Profile.FfbEnabled = true;
    Profile.FfbInvert = true;
    Profile.RumbleEnabled = false;
    Profile.FfbGain = 0.5;
    Profile.FfbSlew = 3.25;
    Profile.WheelDegrees = 1080.0;
    Profile.RumbleGain = 0.1;
    Profile.ShiftUpButton = 11;
    Profile.ShiftDownButton = 10;
    Profile.TriggerDeadZone = 0.05;
    Profile.ThrottleExponent = 1.2;
    Profile.BrakeExponent = 2.0;
    FKorvathAxisProfile& Steering = Profile.Axes[0];
    Steering.device = "6D0453C2-0000-1101-A5B2-5A5E9E7D22F1";
    Steering.calibrationMask = 7;
    Steering.minimum = -31000.5;
    Steering.center = 120.0;
    Steering.maximum = 30990.0;
    Steering.deadZone = 0.045;
    // The third channel gets a device, another axis and the inversion but no calibration, so the
    // file also holds a bound channel whose limits are still the defaults.
    Profile.Axes[2].device = "0A0B0C0D-0000-0000-0000-00000000000E";
    Profile.Axes[2].axis = 5;
    Profile.Axes[2].invert = true;
    return Profile;
}

// Parses and reads in two steps. Text that is not a JSON object gives an empty result, which a
// test can tell apart from a profile full of defaults.
std::optional<FKorvathDrivingProfile> ReadText(const std::string& Text)
{
    const std::optional<FJsonObject> Object = FJson::ParseObject(Text);
    if (!Object)
    {
        return std::nullopt;
    }
    return ReadDrivingProfileObject(*Object);
}

class KorvathDrivingProfileFile : public ::testing::Test
{
protected:
    // The path test sets switches for the whole process, so they are cleared here before another
    // test can read them.
    void TearDown() override { FCommandLine::Set(""); }
    FScratchDirectory Scratch;
};
} // namespace

TEST_F(KorvathDrivingProfileFile, ReadingTakesWellTypedKeysAndBoundsTheRest)
{
    struct FCase
    {
        const char* Name;
        const char* Text;
        // Held as std::function because some of the checks capture Defaults and so cannot be plain
        // function pointers.
        std::function<bool(const FKorvathDrivingProfile&)> Holds;
    };
    const FKorvathDrivingProfile Defaults;
    // Out-of-range numbers go to the nearest limit: a gain of 3 becomes 0.7, 90 wheel degrees
    // become 180 and axis -1 becomes 0. Fractions are cut, so button 6.9 is 6. 1e12 does not fit
    // an int and has to be limited before the conversion. The axes count only as a list of exactly
    // four; any other length leaves all channels at their defaults.
    const FCase Cases[] = {
        {"gain 3", R"({"FfbGain": 3})", [](const auto& P) { return P.FfbGain == 0.7; }},
        {"wheel degrees 90", R"({"WheelDegrees": 90})", [](const auto& P) { return P.WheelDegrees == 180.0; }},
        {"shift up 200", R"({"ShiftUpButton": 200})", [](const auto& P) { return P.ShiftUpButton == 127; }},
        {"shift up 1e12 saturates before it is bounded", R"({"ShiftUpButton": 1e12})",
         [](const auto& P) { return P.ShiftUpButton == 127; }},
        {"shift down -1e12", R"({"ShiftDownButton": -1e12})", [](const auto& P) { return P.ShiftDownButton == 0; }},
        {"shift down a fraction", R"({"ShiftDownButton": 6.9})", [](const auto& P) { return P.ShiftDownButton == 6; }},
        {"a number text that is no number keeps the default", R"({"ShiftUpButton": "nan", "FfbSlew": "inf"})",
         [](const auto& P) { return P.ShiftUpButton == 4 && P.FfbSlew == 2.0; }},
        {"a wrongly typed key keeps its default", R"({"WheelEnabled": 1, "FfbGain": true, "RumbleEnabled": false})",
         [](const auto& P) { return !P.WheelEnabled && P.FfbGain == 0.35 && !P.RumbleEnabled; }},
        {"axis -1", R"({"axes": [{"axis": -1}, {}, {}, {}]})", [](const auto& P) { return P.Axes[0].axis == 0; }},
        {"axis 1e12", R"({"axes": [{}, {"axis": 1e12}, {}, {}]})", [](const auto& P) { return P.Axes[1].axis == 7; }},
        {"three axes keep every channel's defaults and the other keys are still taken",
         R"({"WheelEnabled": true, "axes": [{"axis": 5, "device": "A"}, {"axis": 5}, {"axis": 5}]})",
         [&Defaults](const auto& P) { return P.WheelEnabled && P.Axes == Defaults.Axes; }},
        {"five axes keep the defaults too", R"({"axes": [{"axis": 5}, {}, {}, {}, {}]})",
         [&Defaults](const auto& P) { return P.Axes == Defaults.Axes; }},
        {"an element that is no object leaves its channel alone",
         R"({"axes": [7, {"axis": 6, "device": "B", "invert": true}, null, {"deadZone": 0.5}]})",
         [&Defaults](const auto& P)
         {
             // The number and the null take up their places in the list, so the objects after them
             // still land on channels 1 and 3. The dead zone of 0.5 is brought down to its limit
             // of 0.3.
             return P.Axes[0] == Defaults.Axes[0] && P.Axes[1].axis == 6 && P.Axes[1].device == "B" &&
                    P.Axes[1].invert && P.Axes[2] == Defaults.Axes[2] && P.Axes[3].deadZone == 0.3;
         }},
        {"a device that is no string stays empty", R"({"axes": [{"device": 12}, {}, {}, {}]})",
         [](const auto& P) { return P.Axes[0].device.empty(); }},
        {"members in any order, schemaVersion ignored",
         R"({"axes": [{"invert": true, "maximum": 100, "minimum": -100}, {}, {}, {}], "schemaVersion": 99})",
         [](const auto& P) { return P.Axes[0].invert && P.Axes[0].maximum == 100.0 && P.Axes[0].minimum == -100.0; }},
    };
    for (const FCase& Case : Cases)
    {
        const std::optional<FKorvathDrivingProfile> Profile = ReadText(Case.Text);
        // Separates text that failed to parse from a wrong value, and stops before an empty result
        // is used.
        ASSERT_TRUE(Profile.has_value()) << Case.Name;
        EXPECT_TRUE(Case.Holds(*Profile)) << Case.Name;
    }
}

TEST_F(KorvathDrivingProfileFile, SaveWritesTheGoldenFileAndItReadsBackTheSameProfile)
{
    const std::string Path = Scratch.Path("Configuration/DrivingDevices.json");
    const FKorvathDrivingProfile Profile = MakeEditedProfile();
    ASSERT_TRUE(SaveDrivingProfileFile(Path, Profile));
    // Compares raw bytes, so key order, spacing and the spelling of numbers are all fixed. A
    // deliberate change to the format needs a new fixture.
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path), FScratchDirectory::ReadBytes(Golden));

    // Starts at the defaults, which differ from the edited profile, so equality means that the
    // load filled it in.
    FKorvathDrivingProfile Loaded;
    ASSERT_EQ(LoadDrivingProfileFile(Path, Loaded), EKorvathSettingsFileLoad::Loaded);
    EXPECT_EQ(Loaded, Profile);
}

TEST_F(KorvathDrivingProfileFile, MissingOrBrokenFilesLeaveTheProfileAsItWasAndABrokenOneIsKeptOnSave)
{
    // An edited profile rather than a default one, so a load that reset the record on failure
    // would be noticed.
    const FKorvathDrivingProfile Before = MakeEditedProfile();
    const std::string Path = Scratch.Path("DrivingDevices.json");
    FKorvathDrivingProfile Profile = Before;
    // A file that does not exist is NotRead, while one that exists but cannot be used is Invalid.
    // The profile stays untouched in both cases.
    EXPECT_EQ(LoadDrivingProfileFile(Path, Profile), EKorvathSettingsFileLoad::NotRead);
    EXPECT_EQ(Profile, Before);

    // Four ways to be broken: no content, valid JSON that is not an object, an object cut short
    // and plain text. The last one is still on disk when the save below runs, so its text is what
    // the kept file must hold.
    for (const char* Broken : {"", "[1, 2]", "{\"WheelEnabled\": tru", "not json at all"})
    {
        FScratchDirectory::WriteBytes(Path, Broken);
        EXPECT_EQ(LoadDrivingProfileFile(Path, Profile), EKorvathSettingsFileLoad::Invalid) << Broken;
        EXPECT_EQ(Profile, Before) << Broken;
        EXPECT_EQ(FScratchDirectory::ReadBytes(Path), Broken) << "reading never touches the file";
    }
    ASSERT_TRUE(SaveDrivingProfileFile(Path, Profile));
    EXPECT_EQ(FScratchDirectory::ReadBytes(Path + std::string(FKorvathSettingsFile::RejectedSuffix)), "not json at all")
        << "the refused file is kept beside the new one";
    // The new file has to be readable although a refused one lay at the same path before.
    FKorvathDrivingProfile Loaded;
    EXPECT_EQ(LoadDrivingProfileFile(Path, Loaded), EKorvathSettingsFileLoad::Loaded);
    EXPECT_EQ(Loaded, Before);
}

TEST_F(KorvathDrivingProfileFile, PathIsTheSwitchsValueUnlessItIsEmpty)
{
    // Without its own switch the path is built under the saved directory and does not count as
    // explicit.
    FCommandLine::Set("-SavedDir=" + Scratch.Path());
    EXPECT_EQ(GetDrivingProfilePath(), Scratch.Path("Configuration/DrivingDevices.json"));
    EXPECT_FALSE(IsDrivingProfilePathExplicit());
    // The switch is present but has no value, which is treated as if it had not been given.
    FCommandLine::Set("-SavedDir=" + Scratch.Path() + " KorvathDrivingProfilePath=");
    EXPECT_EQ(GetDrivingProfilePath(), Scratch.Path("Configuration/DrivingDevices.json"));
    EXPECT_FALSE(IsDrivingProfilePathExplicit());
    FCommandLine::Set("-SavedDir=" + Scratch.Path() + " KorvathDrivingProfilePath=relative/Wheel.json");
    // The relative path is not joined to the saved directory, although that switch is set as well.
    EXPECT_EQ(GetDrivingProfilePath(), "relative/Wheel.json") << "used unchanged";
    EXPECT_TRUE(IsDrivingProfilePathExplicit());
}
