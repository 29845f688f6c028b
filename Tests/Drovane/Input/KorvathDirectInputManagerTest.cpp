/*
 * Runs the wheel and pedal manager against a fake joystick backend and checks what it asks of the
 * devices. Each frame goes through Update, which takes the window, focus, profile and menu state;
 * ReadChannels and SetSteeringTorque then work with the devices that Update left in use. The fake
 * records calls as text lines, so most expectations are lines that must or must not appear after a
 * chosen moment. A manual clock drives the lapse of forces. The clock and backend overrides must
 * be in place before a manager starts and are withdrawn after each test.
 */
#include "Drovane/Input/KorvathDirectInputManager.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Input/FakeJoystickBackend.h"
#include "Engine/Input/JoystickBackendFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Time stands still unless a test changes Now, so the lapse of a force can be checked to the
// millisecond without waiting.
class FManualClock : public IPlatformClock
{
public:
    double Seconds() const override { return Now; }
    double Now = 50.0;
};

// A force-feedback wheel whose slots read raw (its range is the slot range) and a pedal set with three axes.
FFakeJoystickDesc WheelDesc()
{
    FFakeJoystickDesc Desc;
    Desc.Identity = {"030000006d040000c2c2000011010000", "WHEEL-1", "", 0};
    Desc.Name = "Fake Wheel";
    Desc.bDriving = true;
    Desc.AxisRanges[0] = std::make_pair(-32768, 32767);
    Desc.AxisRanges[1] = std::make_pair(-32768, 32767);
    Desc.bForceFeedback = true;
    Desc.bConstantForce = true;
    return Desc;
}

// The serial keeps two pedal sets apart: they share the same first identity text, and a test that
// adds a second set passes another serial.
FFakeJoystickDesc PedalDesc(const char* Serial)
{
    FFakeJoystickDesc Desc;
    Desc.Identity = {"03000000aa0a0000bb0b000000010000", Serial, "", 0};
    Desc.Name = std::string("Fake Pedals ") + Serial;
    for (int Slot = 0; Slot < 3; ++Slot)
    {
        Desc.AxisRanges[static_cast<std::size_t>(Slot)] = std::make_pair(-32768, 32767);
    }
    return Desc;
}

// Steering on the wheel's X axis calibrated -30000 / 0 / 30000, throttle and brake on the pedals' X and Y; the
// profile is on and asks for torque.
FKorvathDrivingProfile WheelProfile(const std::string& WheelId, const std::string& PedalId)
{
    // Only channels 0 to 2 are filled. Channel 3, the clutch, and the shift buttons keep the
    // profile's defaults, which some cases below build on.
    FKorvathDrivingProfile Profile;
    Profile.WheelEnabled = true;
    Profile.FfbEnabled = true;
    FKorvathAxisProfile& Steering = Profile.Axes[0];
    Steering.device = WheelId;
    Steering.axis = 0;
    // Mask 7 has all three calibration bits. The pedals below get 5, without the bit of value 2,
    // which is enough for a one-way axis but not for steering.
    Steering.calibrationMask = 7;
    Steering.minimum = -30000.0;
    Steering.center = 0.0;
    Steering.maximum = 30000.0;
    for (std::size_t Channel = 1; Channel < 3; ++Channel)
    {
        FKorvathAxisProfile& Pedal = Profile.Axes[Channel];
        Pedal.device = PedalId;
        // Channel 1 reads axis 0 and channel 2 reads axis 1 of the pedal set.
        Pedal.axis = static_cast<std::int32_t>(Channel - 1);
        Pedal.calibrationMask = 5;
    }
    return Profile;
}

// One scripted run: the fake devices, the manager over them, the profile of the next Update and two windows.
struct FScenario
{
    // Held by reference and shared with the manager's backend, so the fake must outlive the
    // scenario. The first three members are filled by position where a scenario is built, so their
    // order matters.
    FFakeJoystickBackend& Fake;
    std::unique_ptr<FKorvathDirectInputManager> Manager;
    FKorvathDrivingProfile Profile;
    std::size_t Wheel = 0;
    std::size_t Pedals = 0;
    // Only the addresses of these two are used, as distinct window handles; their contents play no
    // part.
    char WindowA = 0;
    char WindowB = 0;

    void Update(bool bInteractive = true, bool bMenuOpen = false, void* Window = nullptr)
    {
        // A null Window falls back to WindowA. A case that needs an update without any window has
        // to call the manager directly.
        Manager->Update(Window != nullptr ? Window : &WindowA, bInteractive, Profile, bMenuOpen);
    }
    // The index follows the manager's list, where the cases expect the wheel at 0 and the pedals
    // at 1, the order in which they were added to the fake.
    const FKorvathInputDeviceInfo& Info(std::size_t Index) const { return Manager->GetDevices()[Index]; }
    // Compares whole lines, so "0 SetConstantForce 0" does not count "0 SetConstantForce 7000".
    // The leading number is the device's index in the fake.
    std::size_t Count(const std::string& Line) const
    {
        const std::vector<std::string>& Log = Fake.GetCallLog();
        return static_cast<std::size_t>(std::count(Log.begin(), Log.end(), Line));
    }
};

class KorvathDirectInputManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPlatformTime::SetClockOverride(&Clock);
        // The manager owns the backend it gets from the factory. Handing it a borrowing wrapper
        // lets the manager destroy that object while the fake lives on and can still be inspected.
        FJoystickBackendFactory::SetOverride([this] { return std::make_unique<FBorrowedJoystickBackend>(Fake); });
    }
    void TearDown() override
    {
        // Both overrides refer to members of this fixture, so they must be gone before those
        // members are destroyed.
        FJoystickBackendFactory::SetOverride({});
        FPlatformTime::SetClockOverride(nullptr);
    }

    FManualClock Clock;
    FFakeJoystickBackend Fake;
};
} // namespace

TEST_F(KorvathDirectInputManagerFixture, EdgeCasesShowInTheDevicesCallLog)
{
    // A case runs in the order Prepare, Run, log checks, Holds. Prepare acts on the fake before a
    // manager exists; the three functions differ in that Prepare and Holds may be null, while Run
    // is called unconditionally.
    struct FCase
    {
        const char* Name;
        // Adds devices or breaks them before the manager is made.
        std::function<void(FFakeJoystickBackend&)> Prepare;
        // Drives the manager; the log is cleared before the phase the expectations are about.
        std::function<void(FScenario&)> Run;
        // Only presence is checked. The order in which the lines are written here says nothing
        // about the order of the calls.
        std::vector<std::string> Expected;  // lines the log must hold
        std::vector<std::string> Forbidden; // lines it must not
        std::function<bool(FScenario&)> Holds;
    };
    // Commands become device units by a factor of 10000, held to 7000 either way: 0.3 gives 3000,
    // while 2 would give 20000 and ends at 7000. At 0.00001 the product is 0.1, sent as force 0
    // with the effect running; anything smaller in size, such as 0.000009, stops the effect.
    const auto Torque = [](double Command)
    {
        // Command is captured by value because the returned function runs long after the helper
        // has returned.
        return [Command](FScenario& S)
        {
            // The first update creates the effect. Clearing the log afterwards leaves just the
            // calls made by SetSteeringTorque to be judged.
            S.Update();
            S.Fake.ClearCallLog();
            S.Manager->SetSteeringTorque(Command);
        };
    };
    const auto TorqueWith = [](std::function<void(FKorvathAxisProfile&)> Steering, double Command)
    {
        return [Steering, Command](FScenario& S)
        {
            // The steering axis is changed before the update, since that is where the wheel is
            // taken exclusively and gets its effect, or is refused both.
            Steering(S.Profile.Axes[0]);
            S.Update();
            S.Fake.ClearCallLog();
            S.Manager->SetSteeringTorque(Command);
        };
    };
    // In the first case the fake holds three entries, two of them with the same wheel identity,
    // and the manager must list two devices and create the wheel once.
    const FCase Cases[] = {
        {"an instance listed twice is one device",
         [](FFakeJoystickBackend& F) { F.AddDevice(WheelDesc()); },
         [](FScenario& S) { S.Update(); },
         {"0 CreateDevice"},
         {},
         [](FScenario& S) { return S.Manager->GetDevices().size() == 2 && S.Count("0 CreateDevice") == 1; }},
        {"a force-capable controller that is no wheel is read but never exclusive",
         [](FFakeJoystickBackend& F) { F.GetDevice(0).Desc.bDriving = false; },
         [](FScenario& S) { S.Update(); },
         {},
         {"0 SetCooperativeLevel exclusive", "0 CreateConstantForceEffect 0"},
         [](FScenario& S)
         {
             // The description still claims constant force; clearing bDriving alone makes the
             // manager report the device as not capable, yet it remains readable.
             return S.Info(0).InUse && !S.Info(0).ConstantForceCapable &&
                    S.Manager->GetStatusText() == Localize("Entrada genérica: sin salida de par");
         }},
        {"the menu open reads a switched-off profile's devices without any effect",
         nullptr,
         [](FScenario& S)
         {
             S.Profile.WheelEnabled = false;
             S.Profile.FfbEnabled = false;
             // Axis 1 of the pedals is bound to channel 2, so this number must come back as the
             // brake reading.
             S.Fake.GetDevice(S.Pedals).RawAxes[1] = 12345;
             S.Update(true, true);
         },
         {"0 Acquire", "1 Acquire"},
         {"0 SetCooperativeLevel exclusive", "0 CreateConstantForceEffect 0"},
         [](FScenario& S)
         {
             const FKorvathDeviceChannels Channels = S.Manager->ReadChannels(S.Profile);
             // ReadChannels returns the device's own reading, 12345, and not a value scaled to the
             // calibration.
             return S.Info(0).InUse && S.Info(1).InUse && Channels.Valid[2] && Channels.Values[2] == 12345.0 &&
                    !S.Manager->IsForceFeedbackActive() &&
                    S.Manager->GetStatusText() == Localize("Teclado / GameSir XInput");
         }},
        {"a clutch pedal of its own is read with the menu open before the clutch is switched on",
         [](FFakeJoystickBackend& F) { F.AddDevice(PedalDesc("P-2")); },
         [](FScenario& S)
         {
             // The second pedal set comes third in the fake, after the wheel at 0 and the first
             // pedals at 1, hence index 2 here and in the expected line.
             S.Profile.Axes[3].device = S.Fake.GetDevice(2).Id;
             S.Profile.Axes[3].axis = 2;
             S.Fake.GetDevice(2).RawAxes[2] = -2000;
             S.Update();
             // The first update has the menu closed, when the clutch must not be read yet. Run
             // cannot report a failure itself, so it empties the log and returns, and the expected
             // "2 Acquire" is then absent.
             if (S.Manager->ReadChannels(S.Profile).Valid[3])
             {
                 S.Fake.ClearCallLog(); // the later phase's lines then miss
                 return;
             }
             S.Update(true, true);
         },
         {"2 Acquire"},
         {},
         [](FScenario& S)
         {
             const FKorvathDeviceChannels Channels = S.Manager->ReadChannels(S.Profile);
             return Channels.Valid[3] && Channels.Values[3] == -2000.0;
         }},
        {"the profile off with the menu closed reads nothing",
         nullptr,
         [](FScenario& S)
         {
             S.Profile.WheelEnabled = false;
             S.Update();
         },
         {},
         {"0 Acquire", "1 Acquire"},
         [](FScenario& S)
         {
             const FKorvathDeviceChannels Channels = S.Manager->ReadChannels(S.Profile);
             return !S.Info(0).InUse && !Channels.Valid[0] && !Channels.Valid[1] && !Channels.Valid[2];
         }},
        {"the window losing focus releases the effect, restores the autocentre and unacquires",
         nullptr,
         [](FScenario& S)
         {
             S.Update();
             S.Fake.ClearCallLog();
             // Same window and profile, only without focus. This one update has to undo everything
             // the first one set up.
             S.Update(false);
         },
         {"0 StopEffect", "0 ReleaseEffect", "0 SetAutoCenter 1", "0 Unacquire", "1 Unacquire"},
         {"0 Acquire"},
         [](FScenario& S)
         {
             return !S.Info(0).InUse && !S.Fake.GetDevice(0).bAcquired && S.Fake.GetDevice(0).AutoCenterValue == 1 &&
                    !S.Manager->IsForceFeedbackActive();
         }},
        {"a button held when the device is first read gives no edge; pressed later it gives one",
         [](FFakeJoystickBackend& F) { F.GetDevice(0).Buttons[4] = true; },
         [](FScenario& S) { S.Update(); },
         {},
         {},
         [](FScenario& S)
         {
             // Button 4 is the shift-up button of the default profile. Edges compare one update
             // with the next: held at first read gives none, released gives none, pressed again
             // gives one, and still held after another update gives none.
             const bool bFirst = S.Manager->ReadChannels(S.Profile).ShiftUpPressed;
             S.Fake.GetDevice(0).Buttons[4] = false;
             S.Update();
             const bool bReleased = S.Manager->ReadChannels(S.Profile).ShiftUpPressed;
             S.Fake.GetDevice(0).Buttons[4] = true;
             S.Update();
             const FKorvathDeviceChannels Pressed = S.Manager->ReadChannels(S.Profile);
             S.Update();
             const bool bHeld = S.Manager->ReadChannels(S.Profile).ShiftUpPressed;
             return !bFirst && !bReleased && Pressed.ShiftUpPressed && !Pressed.ShiftDownPressed && !bHeld;
         }},
        {"torque 0.000009 stops the effect",
         nullptr,
         Torque(0.000009),
         {"0 StopEffect"},
         {"0 SetConstantForce 0"},
         nullptr},
        {"torque 0.00001 runs it", nullptr, Torque(0.00001), {"0 SetConstantForce 0"}, {"0 StopEffect"}, nullptr},
        {"torque NaN stops it",
         nullptr,
         Torque(std::numeric_limits<double>::quiet_NaN()),
         {"0 StopEffect"},
         {},
         nullptr},
        {"torque 2 is held to 7000", nullptr, Torque(2.0), {"0 SetConstantForce 7000"}, {}, nullptr},
        {"torque -2 is held to -7000", nullptr, Torque(-2.0), {"0 SetConstantForce -7000"}, {}, nullptr},
        {"torque 0.3 on a reversed wheel gives -3000",
         nullptr,
         TorqueWith(
             [](FKorvathAxisProfile& A)
             {
                 // Swapping the ends reverses the direction of the axis, so the force must change
                 // sign as well: 0.3 becomes -3000.
                 A.minimum = 30000.0;
                 A.maximum = -30000.0;
             },
             0.3),
         {"0 SetConstantForce -3000"},
         {},
         nullptr},
        {"a reversed and inverted wheel pushes the plain way",
         nullptr,
         TorqueWith(
             [](FKorvathAxisProfile& A)
             {
                 A.minimum = 30000.0;
                 A.maximum = -30000.0;
                 // Inversion turns the sign a second time. The two reversals cancel and 0.3 gives
                 // 3000 again.
                 A.invert = true;
             },
             0.3),
         {"0 SetConstantForce 3000"},
         {},
         nullptr},
        {"steering ends under 100 apart keep the wheel shared and without effect",
         nullptr,
         TorqueWith(
             [](FKorvathAxisProfile& A)
             {
                 // The ends are 80 apart, under the 100 a usable calibration needs, although the
                 // mask still says that every point was set.
                 A.minimum = -40.0;
                 A.maximum = 40.0;
             },
             0.5),
         {},
         {"0 SetConstantForce 5000"},
         [](FScenario& S)
         {
             return !S.Fake.GetDevice(0).bExclusive && !S.Fake.GetDevice(0).bHasEffect &&
                    S.Manager->GetStatusText() == Localize("Volante: fuerza desactivada o sin acceso exclusivo");
         }},
        {"a new window rebinds every device without a new enumeration",
         nullptr,
         [](FScenario& S)
         {
             S.Update();
             S.Fake.ClearCallLog();
             // Only the window differs from the previous frame. The effect is released and both
             // devices are bound again, while the enumeration count stays at 1.
             S.Update(true, false, &S.WindowB);
         },
         {"0 ReleaseEffect", "0 SetAutoCenter 1", "0 SetCooperativeLevel nonexclusive",
          "1 SetCooperativeLevel nonexclusive", "0 SetCooperativeLevel exclusive", "0 CreateConstantForceEffect 0"},
         {"0 CreateDevice", "1 CreateDevice", "Initialize"},
         [](FScenario& S) { return S.Manager->GetEnumerationCount() == 1 && S.Manager->IsForceFeedbackActive(); }},
        {"a failed effect creation gives the wheel its autocentre back",
         [](FFakeJoystickBackend& F) { F.GetDevice(0).Desc.bFailCreateEffect = true; },
         [](FScenario& S) { S.Update(); },
         {"0 SetAutoCenter 0", "0 CreateConstantForceEffect 0", "0 SetAutoCenter 1"},
         {},
         [](FScenario& S)
         {
             // Losing the effect costs only the force: the wheel stays acquired, so its axes can
             // still be read.
             return S.Fake.GetDevice(0).AutoCenterValue == 1 && S.Fake.GetDevice(0).bAcquired &&
                    !S.Manager->IsForceFeedbackActive();
         }},
        {"an unreadable autocentre is restored as on",
         [](FFakeJoystickBackend& F)
         {
             F.GetDevice(0).Desc.AutoCenter = std::nullopt;
             // The device really has its autocentre off, but the read fails. The manager must not
             // rely on a value it could not get, so it writes 1 when it restores.
             F.GetDevice(0).AutoCenterValue = 0;
         },
         [](FScenario& S)
         {
             S.Update();
             S.Manager->StopForceFeedback();
         },
         {"0 SetAutoCenter 0", "0 SetAutoCenter 1"},
         {},
         nullptr},
        {"a failed force update releases the effect and the next frame makes it again",
         [](FFakeJoystickBackend& F) { F.GetDevice(0).Desc.bFailSetForce = true; },
         [](FScenario& S)
         {
             S.Update();
             // The fake refuses this force, and the manager must answer by dropping the effect at
             // once, before another update.
             S.Manager->SetSteeringTorque(0.5);
             if (S.Manager->IsForceFeedbackActive())
             {
                 S.Fake.ClearCallLog(); // the later phase's lines then miss
                 return;
             }
             S.Fake.GetDevice(0).Desc.bFailSetForce = false;
             S.Fake.ClearCallLog();
             // With the fault gone, an ordinary update is enough to create the effect again, and
             // 0.5 then arrives as 5000.
             S.Update();
             S.Manager->SetSteeringTorque(0.5);
         },
         {"0 CreateConstantForceEffect 0", "0 SetConstantForce 5000"},
         {},
         nullptr},
        {"a failing poll frees the wheel and is retried next frame",
         nullptr,
         [](FScenario& S)
         {
             S.Update();
             S.Fake.GetDevice(0).Desc.bFailPoll = true;
             S.Update();
             // The single failing update must already have released the effect and restored the
             // autocentre, not merely marked the wheel as unused.
             if (S.Info(0).InUse || S.Fake.GetDevice(0).bHasEffect || S.Fake.GetDevice(0).AutoCenterValue != 1)
             {
                 S.Fake.ClearCallLog(); // the later phase's lines then miss
                 return;
             }
             S.Fake.GetDevice(0).Desc.bFailPoll = false;
             S.Fake.ClearCallLog();
             S.Update();
         },
         {"0 CreateConstantForceEffect 0"},
         {},
         [](FScenario& S) { return S.Info(0).InUse; }},
        {"no window: nothing read before passes for this frame",
         nullptr,
         [](FScenario& S)
         {
             S.Update();
             S.Fake.ClearCallLog();
             // Called directly because the scenario's own Update would replace the null window
             // with WindowA.
             S.Manager->Update(nullptr, true, S.Profile, false);
         },
         {"0 ReleaseEffect", "0 SetAutoCenter 1", "0 Unacquire", "1 Unacquire"},
         {},
         [](FScenario& S)
         {
             const FKorvathDeviceChannels Channels = S.Manager->ReadChannels(S.Profile);
             // The devices stay listed without a window. What ends is their use, and readings from
             // the earlier frame no longer count as valid.
             return S.Manager->GetDevices().size() == 2 && !S.Info(0).InUse && !S.Info(1).InUse && !Channels.Valid[0] &&
                    !Channels.Valid[1] && !Channels.Valid[2];
         }},
        {"a device text in other letter case finds the devices everywhere",
         nullptr,
         [](FScenario& S)
         {
             for (FKorvathAxisProfile& Axis : S.Profile.Axes)
             {
                 // The cast to unsigned char is needed because std::tolower is undefined for
                 // negative values other than EOF, which a plain char may hold.
                 std::transform(Axis.device.begin(), Axis.device.end(), Axis.device.begin(),
                                [](char C) { return static_cast<char>(std::tolower(static_cast<unsigned char>(C))); });
             }
             S.Update();
         },
         {"0 Acquire", "1 Acquire", "0 CreateConstantForceEffect 0"},
         {},
         [](FScenario& S)
         {
             const FKorvathDeviceChannels Channels = S.Manager->ReadChannels(S.Profile);
             return Channels.Valid[0] && Channels.Valid[1] && Channels.Valid[2] &&
                    S.Manager->FindDevice(S.Profile.Axes[0]) != nullptr;
         }},
        {"an axis or button beyond the device's range is never read",
         nullptr,
         [](FScenario& S)
         {
             S.Update();
             // The bad indexes are set after the update, while the devices are in use.
             // ReadChannels therefore has to check the range itself on each call, whatever Update
             // accepted earlier.
             S.Profile.Axes[1].axis = 9;
             S.Profile.Axes[2].axis = -3;
             S.Profile.ShiftUpButton = 4000;
             S.Profile.ShiftDownButton = -1;
         },
         {},
         {},
         [](FScenario& S)
         {
             const FKorvathDeviceChannels Channels = S.Manager->ReadChannels(S.Profile);
             return Channels.Valid[0] && !Channels.Valid[1] && !Channels.Valid[2] && !Channels.ShiftUpPressed &&
                    !Channels.ShiftDownPressed;
         }},
    };
    for (const FCase& Case : Cases)
    {
        FFakeJoystickBackend& F = Fake;
        // Assigning a new fake drops the devices, faults and log of the previous case but keeps
        // the object's address, which the factory override relies on. The previous scenario and
        // its manager are already destroyed by then.
        F = FFakeJoystickBackend();
        const std::size_t Wheel = F.AddDevice(WheelDesc());
        const std::size_t Pedals = F.AddDevice(PedalDesc("P-1"));
        if (Case.Prepare)
        {
            Case.Prepare(F);
        }
        // Built after Prepare so that the manager meets the prepared devices. Devices added by
        // Prepare come behind the wheel and pedals and do not shift their indexes.
        FScenario S{F, std::make_unique<FKorvathDirectInputManager>(),
                    WheelProfile(F.GetDevice(Wheel).Id, F.GetDevice(Pedals).Id)};
        S.Wheel = Wheel;
        S.Pedals = Pedals;
        S.Manager->Initialize(&S.WindowA);
        Case.Run(S);
        for (const std::string& Line : Case.Expected)
        {
            EXPECT_GE(S.Count(Line), 1u) << Case.Name << ": missing \"" << Line << "\"";
        }
        for (const std::string& Line : Case.Forbidden)
        {
            EXPECT_EQ(S.Count(Line), 0u) << Case.Name << ": unexpected \"" << Line << "\"";
        }
        if (Case.Holds)
        {
            EXPECT_TRUE(Case.Holds(S)) << Case.Name;
        }
    }
}

TEST_F(KorvathDirectInputManagerFixture, ForceLapsesWithinItsTimeOnceTheGameStopsAndTheWheelGetsItsSpringBack)
{
    const std::size_t Wheel = Fake.AddDevice(WheelDesc());
    const std::size_t Pedals = Fake.AddDevice(PedalDesc("P-1"));
    const FKorvathDrivingProfile Profile = WheelProfile(Fake.GetDevice(Wheel).Id, Fake.GetDevice(Pedals).Id);
    char Window = 0;
    auto Manager = std::make_unique<FKorvathDirectInputManager>();
    // Initialize is not called here, so the first update has to start the backend by itself.
    Manager->Update(&Window, true, Profile, false);
    ASSERT_TRUE(Manager->IsForceFeedbackActive());
    EXPECT_EQ(Manager->GetStatusText(), Localize("Volante: force feedback disponible"));
    EXPECT_EQ(Fake.GetDevice(Wheel).AutoCenterValue, 0u) << "the spring is off while our force acts";
    Manager->SetSteeringTorque(0.25);
    EXPECT_EQ(Fake.GetActiveForce(Wheel), 2500);

    // Frames go on without a torque command: the last one runs out on its own.
    Clock.Now += 0.05;
    // This update must not renew the force. If it did, the force would be only 0.051 s old at the
    // check after the next step instead of 0.101 s.
    Manager->Update(&Window, true, Profile, false);
    EXPECT_EQ(Fake.GetActiveForce(Wheel), 2500);
    Clock.Now += 0.051;
    EXPECT_EQ(Fake.GetActiveForce(Wheel), std::nullopt) << "0.101 s after it was last started";

    // A force that has run out can be started again by a new command, without an update in
    // between.
    Manager->SetSteeringTorque(-0.25);
    EXPECT_EQ(Fake.GetActiveForce(Wheel), -2500);
    // Destruction alone must stop the force, release the effect, restore the autocentre and
    // unacquire the wheel. The fake outlives the manager, so its state can be checked afterwards.
    Manager.reset();
    EXPECT_EQ(Fake.GetActiveForce(Wheel), std::nullopt) << "closing the manager stops the force at once";
    EXPECT_FALSE(Fake.GetDevice(Wheel).bHasEffect);
    EXPECT_EQ(Fake.GetDevice(Wheel).AutoCenterValue, 1u);
    EXPECT_FALSE(Fake.GetDevice(Wheel).bAcquired);
}

TEST_F(KorvathDirectInputManagerFixture, BackendThatFailsToStartLeavesNoDevicesForGoodAndSaysSo)
{
    Fake.AddDevice(WheelDesc());
    Fake.bFailInitialize = true;
    FKorvathDirectInputManager Manager;
    EXPECT_EQ(Manager.GetStatusText(), Localize("Sin volante configurado"));
    Manager.Initialize(nullptr);
    EXPECT_TRUE(Fake.GetCallLog().empty()) << "no window, no start";
    char Window = 0;
    FKorvathDrivingProfile Profile;
    // The profile asks for a wheel, so each of the three frames gives the manager a reason to try
    // again.
    Profile.WheelEnabled = true;
    for (int Frame = 0; Frame < 3; ++Frame)
    {
        Manager.Update(&Window, true, Profile, false);
    }
    // Comparing the whole log also shows that nothing else is asked of a backend whose start
    // failed.
    EXPECT_EQ(Fake.GetCallLog(), std::vector<std::string>{"Initialize"}) << "started once, never retried";
    EXPECT_TRUE(Manager.GetDevices().empty());
    EXPECT_EQ(Manager.GetEnumerationCount(), 0);
    EXPECT_EQ(Manager.GetStatusText(), Localize("DirectInput no disponible; GameSir XInput sigue activo"));
}
