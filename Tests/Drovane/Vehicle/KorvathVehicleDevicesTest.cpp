// The vehicle's driving devices end to end: SDL's virtual joysticks stand in for a plugged-in wheel and pedal set,
// and DrivingDevices.json is put in the test's saved-data folder before the vehicle starts.
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Input/KorvathDirectInputManager.h"
#include "Drovane/Shared/KorvathDrivingProfileFile.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Input/SdlJoystickBackend.h"

#include <SDL.h>

#include <fstream>
#include <regex>

namespace
{
// Only upper-case hexadecimal digits match, in groups of 8, 4, 4, 4 and 12; an id in lower case or
// in braces would fail.
const std::regex IdForm("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$");

// The parent folders are made first because an output stream does not create them. Binary mode
// keeps the bytes exactly as given, which the later comparison of the file with its source text
// relies on.
void WriteFile(const std::string& Path, const std::string& Text)
{
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

class KorvathVehicleDevices : public KorvathVehicleTestWorld
{
protected:
    void TearDown() override
    {
        // The base class finishes first, while the virtual devices are still open and attached.
        KorvathVehicleTestWorld::TearDown();
        for (SDL_Joystick* Joystick : Opened)
        {
            SDL_JoystickClose(Joystick);
        }
        // Tests that never call Attach leave bSdl false and skip the SDL calls. Otherwise the quit
        // below balances the single successful initialisation in Attach.
        if (bSdl)
        {
            // Detaching a device renumbers those after it, so index 0 is removed until none is
            // left.
            while (SDL_NumJoysticks() > 0)
            {
                SDL_JoystickDetachVirtual(0);
            }
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
    }

    // A virtual device, opened so that the test can move its controls.
    SDL_Joystick* Attach(SDL_JoystickType Type, int Axes, int Buttons)
    {
        // The first call starts the joystick subsystem and later calls reuse it. If the start
        // fails, bSdl stays false and the tests stop at their own assertion on it.
        if (!bSdl)
        {
            // The hint has to be set before the subsystem starts, because SDL picks its joystick
            // drivers then.
            SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
            bSdl = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        }
        const int Index = SDL_JoystickAttachVirtual(Type, Axes, Buttons, 0);
        // A negative index means failure. EXPECT is used because ASSERT can only return from a
        // void function.
        EXPECT_GE(Index, 0) << SDL_GetError();
        SDL_Joystick* Joystick = SDL_JoystickOpen(Index);
        Opened.push_back(Joystick);
        return Joystick;
    }

    // Moves an axis and lets the vehicle's input step read it.
    void Set(SDL_Joystick* Joystick, int Axis, Sint16 Value)
    {
        SDL_JoystickSetVirtualAxis(Joystick, Axis, Value);
        // SDL shows a virtual axis's new value only after its next joystick update, so frames must
        // run before anything reads it.
        RunFrames(2);
    }

    std::string ProfilePath() const { return SavedDir + "/Configuration/DrivingDevices.json"; }

    std::vector<SDL_Joystick*> Opened;
    bool bSdl = false;
};
} // namespace

// The steps build on each other: ids go into the profile, calibration completes it, and only then
// can the pedals drive the car. Moving a block changes what the later ones start from.
TEST_F(KorvathVehicleDevices, VirtualWheelAndPedalsGetStableIdsCalibrateAndDriveTheVehicle)
{
    // The wheel is attached before the pedals, and the checks below expect it at Devices[0] and
    // the pedals at Devices[1].
    SDL_Joystick* Wheel = Attach(SDL_JOYSTICK_TYPE_WHEEL, 2, 12);
    SDL_Joystick* Pedals = Attach(SDL_JOYSTICK_TYPE_THROTTLE, 3, 0);
    ASSERT_TRUE(bSdl) << SDL_GetError();
    StartOn(KorvathMaps::BasicTest);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(5);

    const std::vector<FKorvathInputDeviceInfo> Devices = Car->GetInputDevices();
    ASSERT_EQ(Devices.size(), 2u);
    EXPECT_NE(Devices[0].Id, Devices[1].Id);
    for (const FKorvathInputDeviceInfo& Device : Devices)
    {
        EXPECT_TRUE(std::regex_match(Device.Id, IdForm)) << Device.Id;
        EXPECT_FALSE(Device.ConstantForceCapable) << "virtual devices have no haptics";
    }
    EXPECT_TRUE(Devices[0].IsDrivingDevice);
    EXPECT_FALSE(Devices[1].IsDrivingDevice);
    // The mask has one bit per axis from bit 0 up: two axes give 0b11, three give 0b111.
    EXPECT_EQ(Devices[0].AxisMask, 0b11);
    EXPECT_EQ(Devices[1].AxisMask, 0b111);
    // A second backend lists the same devices beside the vehicle's own, so equal ids show that an
    // id does not depend on the backend object that reports it.
    FSdlJoystickBackend Again;
    ASSERT_TRUE(Again.Initialize());
    const std::vector<FJoystickInstance> Listed = Again.EnumerateAttached();
    ASSERT_EQ(Listed.size(), 2u);
    EXPECT_EQ(Listed[0].Id, Devices[0].Id) << "the same device keeps its id";
    EXPECT_EQ(Listed[1].Id, Devices[1].Id);

    // The wheel's X steers, the pedals' X is the throttle and Y the brake.
    FKorvathDrivingProfile Profile;
    Profile.WheelEnabled = true;
    Profile.ShiftUpButton = 7;
    Profile.Axes[0].device = Devices[0].Id;
    Profile.Axes[0].axis = 0;
    Profile.Axes[1].device = Devices[1].Id;
    Profile.Axes[1].axis = 0;
    Profile.Axes[2].device = Devices[1].Id;
    Profile.Axes[2].axis = 1;
    Car->ApplyDrivingProfile(Profile);
    // This is the end of the brake's travel that later calibrates as released, yet the status
    // still reports the brake as applied: the hold comes from the missing calibration, not from
    // the pedal.
    Set(Pedals, 1, -32768);
    EXPECT_EQ(Car->GetInputDeviceStatusText(),
              Localize("Falta un eje configurado: freno aplicado. Desactivá el perfil para usar teclado/mando."))
        << "uncalibrated, the wheel holds the brake";

    // Channel indexes Profile.Axes; Point is 0 for the minimum, 1 for the centre and 2 for the
    // maximum.
    struct FPoint
    {
        SDL_Joystick* Joystick;
        int Axis;
        Sint16 Value;
        std::int32_t Channel;
        std::int32_t Point;
    };
    // The steering ends stop at 32000 instead of the limits of Sint16, so the checks on minimum
    // and maximum can only pass with measured values. The pedals get no centre point.
    const FPoint Points[] = {
        {Wheel, 0, -32000, 0, 0}, {Wheel, 0, 0, 0, 1},       {Wheel, 0, 32000, 0, 2},  {Pedals, 0, -32768, 1, 0},
        {Pedals, 0, 32767, 1, 2}, {Pedals, 1, -32768, 2, 0}, {Pedals, 1, 32767, 2, 2},
    };
    for (const FPoint& Point : Points)
    {
        // CalibrateAxisPoint is given no value and records the axis's current reading, so the
        // control must be moved and read first.
        Set(Point.Joystick, Point.Axis, Point.Value);
        Car->CalibrateAxisPoint(Point.Channel, Point.Point);
        EXPECT_EQ(Car->StatusMessage,
                  Localize("Punto de calibración registrado. Guardar configuración conserva el perfil."));
    }
    // This copy is the baseline that the refused calls below are compared with.
    const FKorvathDrivingProfile Calibrated = Car->DrivingProfile;
    // Each recorded point sets bit 1 << Point: steering has 1 + 2 + 4 = 7, a pedal without a
    // centre 1 + 4 = 5.
    EXPECT_EQ(Calibrated.Axes[0].calibrationMask, 7);
    EXPECT_EQ(Calibrated.Axes[0].minimum, -32000.0);
    EXPECT_EQ(Calibrated.Axes[0].maximum, 32000.0);
    EXPECT_EQ(Calibrated.Axes[1].calibrationMask, 5);
    EXPECT_EQ(Calibrated.Axes[2].maximum, 32767.0);
    Car->CalibrateAxisPoint(3, 0);
    EXPECT_EQ(Car->StatusMessage, Localize("Seleccioná un dispositivo y eje conectado antes de calibrar."))
        << "the clutch has no device";
    Car->CalibrateAxisPoint(4, 0);
    Car->CalibrateAxisPoint(0, -1);
    EXPECT_EQ(Car->DrivingProfile, Calibrated) << "out-of-range channels and points change nothing";

    // A manual box at a standstill shifts only when asked: the held button asks once, from neutral to first.
    {
        // The inner block releases VehicleLock before any frames run.
        FScopeLock Lock(Car->VehicleLock);
        Car->Model.Configuration.Automatic = false;
    }
    ASSERT_EQ(Car->GetStateSnapshot().Gear, 0);
    // Calibration left both pedals at their high ends, so the brake is fully on and the car stands
    // still during the shift.
    SDL_JoystickSetVirtualButton(Wheel, 7, 1);
    RunFrames(30);
    EXPECT_EQ(Car->GetStateSnapshot().Gear, 1) << "one edge for a held button";

    // Brake released, right lock and full throttle.
    Set(Pedals, 1, -32768);
    // 16000 lies halfway between the calibrated centre 0 and maximum 32000.
    SDL_JoystickSetVirtualAxis(Wheel, 0, 16000);
    SDL_JoystickSetVirtualAxis(Pedals, 0, 32767);
    RunFrames(180);
    const FKorvathVehicleState Driven = Car->GetStateSnapshot();
    EXPECT_GT(Driven.Speed, 2.0) << "the throttle pedal drives the vehicle";
    EXPECT_GT(Driven.SteeringAngle, 0.0) << "the wheel turned right steers right";
    {
        FScopeLock Lock(Car->VehicleLock);
        EXPECT_TRUE(Car->DriverInput.bWheelDeviceSteering);
        // The throttle is allowed rounding error from scaling; the brake rests exactly on its
        // calibrated minimum, so it is compared with plain zero.
        EXPECT_NEAR(Car->DriverInput.Throttle, 1.0, 1e-12);
        EXPECT_EQ(Car->DriverInput.Brake, 0.0);
    }
    EXPECT_EQ(Car->GetInputDeviceStatusText(), Localize("Entrada genérica: sin salida de par"));
    // The comparison above would also pass if Localize returned its key unchanged; the literal
    // shows that the text really is translated.
    EXPECT_EQ(Car->GetInputDeviceStatusText(), "Generic input: no torque output");
}

// The one-edge rule is checked here on the input manager alone, without a vehicle or its gearbox.
TEST_F(KorvathVehicleDevices, HeldShiftButtonOnTheSdlWheelGivesOneEdge)
{
    SDL_Joystick* Wheel = Attach(SDL_JOYSTICK_TYPE_WHEEL, 1, 8);
    ASSERT_TRUE(bSdl) << SDL_GetError();
    // This backend serves only to learn the wheel's id for the profile.
    FSdlJoystickBackend Lister;
    ASSERT_TRUE(Lister.Initialize());
    const std::vector<FJoystickInstance> Listed = Lister.EnumerateAttached();
    ASSERT_EQ(Listed.size(), 1u);
    FKorvathDrivingProfile Profile;
    Profile.WheelEnabled = true;
    Profile.ShiftUpButton = 6;
    Profile.Axes[0].device = Listed[0].Id;

    FKorvathDirectInputManager Manager;
    // The address of this variable serves as a non-null window handle.
    char Window = 0;
    // One update with the button still up gives the press below a released state to differ from.
    Manager.Update(&Window, true, Profile, false);
    SDL_JoystickSetVirtualButton(Wheel, 6, 1);
    int Edges = 0;
    for (int Frame = 0; Frame < 30; ++Frame)
    {
        Manager.Update(&Window, true, Profile, false);
        const FKorvathDeviceChannels Channels = Manager.ReadChannels(Profile);
        ASSERT_TRUE(Channels.Valid[0]);
        // Summed over 30 frames, a button read as a level would give 30 and a lost press 0.
        Edges += Channels.ShiftUpPressed ? 1 : 0;
        EXPECT_FALSE(Channels.ShiftDownPressed);
    }
    EXPECT_EQ(Edges, 1);
}

TEST_F(KorvathVehicleDevices, DrivingDevicesJsonIsLoadedAtStartSkippedOnRequestAndABrokenOneChangesNothing)
{
    // Both numbers are out of range on purpose: the gain of 3 must load as 0.7 and the button
    // 1e12, too large for a 32-bit integer, as 127.
    const std::string Enabled = R"({"WheelEnabled": true, "FfbGain": 3, "ShiftUpButton": 1e12})";
    struct FCase
    {
        const char* Name;
        // A trailing "=" asks the loop to append the file's path, which is known only at run time.
        const char* Switches;
        const char* FileName; // under Configuration/
        std::string Text;
        bool bWheelEnabled;
        // Null means that the status message is not checked.
        const char* Message;
    };
    const FCase Cases[] = {
        {"the default file", "", "DrivingDevices.json", Enabled, true, nullptr},
        {"skipped with the switch", "KorvathIgnoreVehicleConfiguration", "DrivingDevices.json", Enabled, false,
         nullptr},
        {"read with the switch when its path is named",
         "KorvathIgnoreVehicleConfiguration KorvathDrivingProfilePath=", "Wheel.json", Enabled, true, nullptr},
        {"not JSON", "", "DrivingDevices.json", "{\"WheelEnabled\": true", false,
         "Perfil de periféricos inválido; se usa teclado/mando."},
    };
    for (const FCase& Case : Cases)
    {
        const std::string Saved = TestSavedDir();
        const std::string Path = Saved + "/Configuration/" + Case.FileName;
        // The file must exist before StartOn, since the profile is loaded during the start.
        WriteFile(Path, Case.Text);
        std::string Switches = Case.Switches;
        if (Switches.ends_with("="))
        {
            Switches += Path;
        }
        StartOn(KorvathMaps::BasicTest, Switches);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr) << Case.Name;
        EXPECT_EQ(Car->DrivingProfile.WheelEnabled, Case.bWheelEnabled) << Case.Name;
        if (Case.bWheelEnabled)
        {
            EXPECT_EQ(Car->DrivingProfile.FfbGain, 0.7) << Case.Name;
            EXPECT_EQ(Car->DrivingProfile.ShiftUpButton, 127) << Case.Name;
        }
        else
        {
            // The broken text names WheelEnabled before its missing brace, yet the whole profile
            // must equal the defaults, so nothing is taken over in part.
            EXPECT_EQ(Car->DrivingProfile, FKorvathDrivingProfile()) << Case.Name;
        }
        if (Case.Message != nullptr)
        {
            EXPECT_EQ(Car->StatusMessage, Localize(Case.Message)) << Case.Name;
            EXPECT_EQ(Car->StatusMessageSeconds, 5.0f) << Case.Name;
        }
        // Loading must not write the corrected values back to the file.
        std::ifstream Stream(Path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Stream), {}), Case.Text) << Case.Name << ": untouched";
        StopEngine();
        // Removing the folder keeps one case's file from being found by the next.
        std::filesystem::remove_all(Saved);
    }
}

TEST_F(KorvathVehicleDevices, SaveAllWritesTheProfileAndAFailedWriteSaysSoAndKeepsTheProfile)
{
    StartOn(KorvathMaps::BasicTest);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    FKorvathDrivingProfile Profile;
    Profile.WheelEnabled = true;
    Profile.WheelDegrees = 540.0;
    Car->ApplyDrivingProfile(Profile);
    ASSERT_TRUE(Car->SaveDrivingProfile());
    FKorvathDrivingProfile Loaded;
    ASSERT_EQ(LoadDrivingProfileFile(ProfilePath(), Loaded), EKorvathSettingsFileLoad::Loaded);
    EXPECT_EQ(Loaded, Profile);

    // A folder where the file should be: nothing can be written there.
    std::filesystem::remove(ProfilePath());
    // The inner folder keeps the blocking folder from being empty, so a plain remove could not
    // clear it away.
    std::filesystem::create_directories(ProfilePath() + "/blocked");
    // Cleared so that the message checked below can only come from the failed save.
    Car->StatusMessage.clear();
    EXPECT_FALSE(Car->SaveDrivingProfile());
    EXPECT_EQ(Car->StatusMessage, Localize("No se pudo guardar el perfil de periféricos."));
    EXPECT_EQ(Car->DrivingProfile, Profile);
}
