/*
 * Checks the fake joystick backend from device description to id, reading, force and call log. A
 * test adds a description, enumerates to learn the id and creates a device from it, then changes
 * the raw values through the backend as if the hardware had moved. Reading needs the device
 * acquired, and an effect needs exclusive access as well. Force timing runs on a manual clock, so
 * a lapse is tested without waiting.
 */
#include "Engine/Input/FakeJoystickBackend.h"

#include "Engine/Core/PlatformTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace
{
// Time stands still until a test changes Now, so the time between two calls is exact.
class FManualClock : public IPlatformClock
{
public:
    double Seconds() const override { return Now; }
    double Now = 100.0;
};

// This is the fixture; the backend under test is the type with the extra F, held as a member.
class FakeJoystickBackend : public ::testing::Test
{
protected:
    void SetUp() override { FPlatformTime::SetClockOverride(&Clock); }
    // The override points at a member of the fixture and would dangle if it were left set after
    // the test.
    void TearDown() override { FPlatformTime::SetClockOverride(nullptr); }

    // Has axes in slots 0, 1 and 5 only, each with another raw range. The serial is left blank, so
    // the id rests on the port.
    static FFakeJoystickDesc MakeWheel()
    {
        FFakeJoystickDesc Desc;
        Desc.Identity = {"030000006d040000c2c2000011010000", "", "usb-0000:00:14.0-1/input0", 0};
        Desc.Name = "Fake Wheel";
        Desc.bDriving = true;
        Desc.AxisRanges[0] = std::make_pair(0, 65535);
        Desc.AxisRanges[1] = std::make_pair(0, 255);
        Desc.AxisRanges[5] = std::make_pair(-512, 511);
        Desc.bForceFeedback = true;
        Desc.bConstantForce = true;
        return Desc;
    }

    FManualClock Clock;
    FFakeJoystickBackend Backend;
};

// Maps by name because the enumeration order changes between calls. Two attached devices with one
// name would fall into a single entry, so the descriptions need distinct names.
std::map<std::string, std::string> IdsByName(FFakeJoystickBackend& Backend)
{
    std::map<std::string, std::string> Ids;
    for (const FJoystickInstance& Instance : Backend.EnumerateAttached())
    {
        Ids[Instance.Name] = Instance.Id;
    }
    return Ids;
}
} // namespace

TEST_F(FakeJoystickBackend, DeviceIdsAreStableAcrossReEnumerationAndUniquePerPhysicalDevice)
{
    // The four pedal sets share this model: one pair differs only by serial, the other only by
    // port.
    const std::string PedalModel = "03000000aa0a0000bb0b000000010000";
    FFakeJoystickDesc PedalsBySerialA;
    PedalsBySerialA.Identity = {PedalModel, "SN-001", "", 0};
    PedalsBySerialA.Name = "pedals serial A";
    FFakeJoystickDesc PedalsBySerialB = PedalsBySerialA;
    PedalsBySerialB.Identity.Serial = "SN-002";
    PedalsBySerialB.Name = "pedals serial B";
    FFakeJoystickDesc PedalsByPortA;
    PedalsByPortA.Identity = {PedalModel, "", "usb-0000:00:14.0-3/input0", 0};
    PedalsByPortA.Name = "pedals port A";
    FFakeJoystickDesc PedalsByPortB = PedalsByPortA;
    PedalsByPortB.Identity.PhysicalLocation = "usb-0000:00:14.0-4/input0";
    PedalsByPortB.Name = "pedals port B";
    FFakeJoystickDesc Wheel = MakeWheel();
    for (const FFakeJoystickDesc* Desc : {&PedalsBySerialA, &PedalsBySerialB, &PedalsByPortA, &PedalsByPortB, &Wheel})
    {
        Backend.AddDevice(*Desc);
    }
    const std::map<std::string, std::string> First = IdsByName(Backend);
    ASSERT_EQ(First.size(), 5u);
    std::set<std::string> Distinct;
    const std::regex Form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (const auto& [Name, Id] : First)
    {
        EXPECT_TRUE(std::regex_match(Id, Form)) << Name << ": " << Id;
        Distinct.insert(Id);
    }
    EXPECT_EQ(Distinct.size(), 5u) << "identical models must not share an id";

    // Another order, a device unplugged and back: every device keeps its id.
    Backend.SetEnumerationOrder({4, 3, 2, 1, 0});
    // Index 1 is the second device added, serial B. Detaching hides it from enumeration but keeps
    // its description, so setting the flag again brings the same device back.
    Backend.GetDevice(1).bAttached = false;
    const std::map<std::string, std::string> Second = IdsByName(Backend);
    EXPECT_EQ(Second.size(), 4u);
    Backend.GetDevice(1).bAttached = true;
    const std::map<std::string, std::string> Third = IdsByName(Backend);
    EXPECT_EQ(Third, First);
    for (const auto& [Name, Id] : Second)
    {
        EXPECT_EQ(Id, First.at(Name)) << Name;
    }
    // The id is a function of the identity alone: a new backend (a new run) gives the same text.
    FFakeJoystickBackend NextRun;
    // The wheel is device 0 here but was device 4 above, so an id that depended on the position
    // would differ.
    NextRun.AddDevice(Wheel);
    EXPECT_EQ(NextRun.EnumerateAttached().at(0).Id, First.at("Fake Wheel"));
}

TEST_F(FakeJoystickBackend, IdsSeparateIdenticalDevicesOnlyByTheirStrongestTrait)
{
    const FJoystickIdentity Base{"model", "", "", 0};
    struct FCase
    {
        const char* Name;
        FJoystickIdentity A;
        FJoystickIdentity B;
        bool bSame;
    };
    // The serial decides if there is one, then the port, then the rank, and weaker traits are
    // ignored; the model counts even between equal serials. In the last row both sides join to
    // "abc", so the fields must be kept apart when the id is made.
    const FCase Cases[] = {
        {"same identity", Base, Base, true},
        {"serial wins over a changed port", {"model", "S1", "port1", 0}, {"model", "S1", "port2", 0}, true},
        {"port wins over a changed rank", {"model", "", "port1", 0}, {"model", "", "port1", 3}, true},
        {"different rank", {"model", "", "", 0}, {"model", "", "", 1}, false},
        {"different model", {"model", "S1", "", 0}, {"other", "S1", "", 0}, false},
        {"text moved between fields", {"ab", "c", "", 0}, {"a", "bc", "", 0}, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(MakeJoystickDeviceId(Case.A) == MakeJoystickDeviceId(Case.B), Case.bSame) << Case.Name;
    }
}

TEST_F(FakeJoystickBackend, WheelAxesReadScaledIntoTheirSlots)
{
    const std::size_t Index = Backend.AddDevice(MakeWheel());
    ASSERT_TRUE(Backend.Initialize());
    const std::vector<FJoystickInstance> Instances = Backend.EnumerateAttached();
    ASSERT_EQ(Instances.size(), 1u);
    std::unique_ptr<IJoystickDevice> Device = Backend.CreateDevice(Instances[0].Id);
    ASSERT_NE(Device, nullptr);
    // Bits 0, 1 and 5 are set, matching the slots that were given a range.
    EXPECT_EQ(Device->GetInfo().AxisMask, 0b00100011);
    EXPECT_EQ(Device->GetInfo().ForceActuatorMask, 0b00000001);
    EXPECT_TRUE(Device->GetInfo().bConstantForce);

    FJoystickState State;
    EXPECT_FALSE(Device->GetState(State)) << "not acquired yet";
    // Shared access is enough for reading; only the force effect needs the exclusive level.
    ASSERT_TRUE(Device->SetCooperativeLevel(nullptr, false));
    ASSERT_TRUE(Device->Acquire());
    ASSERT_TRUE(Device->Poll());
    // Slot 2 gets 77 although the wheel has no such axis, to show that the value is not passed on.
    Backend.GetDevice(Index).RawAxes = {65535, 0, 77, 0, 0, 511, 0, 0};
    Backend.GetDevice(Index).Buttons[5] = true;
    Backend.GetDevice(Index).Hats[0] = 2;
    ASSERT_TRUE(Device->GetState(State));
    // Each raw range is stretched over the full signed 16-bit range: 65535 of 0..65535 gives
    // 32767, 0 of 0..255 gives -32768, and 511 of -512..511 gives 32767.
    const std::array<std::int32_t, 8> Expected = {32767, -32768, 0, 0, 0, 32767, 0, 0};
    EXPECT_EQ(State.Axes, Expected) << "absent slots read 0";
    EXPECT_TRUE(State.IsButtonPressed(5));
    EXPECT_FALSE(State.IsButtonPressed(4));
    EXPECT_EQ(State.Povs[0], 9000u);
    EXPECT_EQ(State.Povs[1], FJoystickState::PovCentered);

    // Unplugging also reaches a device object that is already open and acquired.
    Backend.GetDevice(Index).bAttached = false;
    EXPECT_FALSE(Device->Poll());
    EXPECT_FALSE(Device->GetState(State));
}

TEST_F(FakeJoystickBackend, ConstantForceLapsesUnlessRestartedWithinItsTime)
{
    const std::size_t Index = Backend.AddDevice(MakeWheel());
    std::unique_ptr<IJoystickDevice> Device = Backend.CreateDevice(Backend.EnumerateAttached().at(0).Id);
    ASSERT_NE(Device, nullptr);
    EXPECT_FALSE(Device->CreateConstantForceEffect(0)) << "force needs exclusive access";
    ASSERT_TRUE(Device->SetCooperativeLevel(nullptr, true));
    ASSERT_TRUE(Device->Acquire());
    ASSERT_TRUE(Device->CreateConstantForceEffect(0));
    EXPECT_FALSE(Backend.GetActiveForce(Index).has_value()) << "created stopped";

    // Restarted every 60 fps frame: the force holds.
    for (int Frame = 0; Frame < 10; ++Frame)
    {
        // Each call starts the time limit afresh. Ten frames last about 0.167 s, longer than the
        // 0.1 s limit, so the force could not hold on the first start alone.
        ASSERT_TRUE(Device->SetConstantForce(3000));
        Clock.Now += 1.0 / 60.0;
        EXPECT_EQ(Backend.GetActiveForce(Index), 3000) << "frame " << Frame;
    }
    // A stalled game: the last start lapses after 0.1 s.
    Clock.Now += 0.1 - 1.0 / 60.0 - 0.001;
    // The loop had already let 1/60 s pass since the last start, so the force is now 0.099 s old;
    // the next step takes it to 0.101 s. The margin of 1 ms on both sides keeps rounding out of
    // the result.
    EXPECT_EQ(Backend.GetActiveForce(Index), 3000);
    Clock.Now += 0.002;
    EXPECT_FALSE(Backend.GetActiveForce(Index).has_value());
    // Started again it pushes again; magnitudes are clamped to the device range; stop ends it at once.
    ASSERT_TRUE(Device->SetConstantForce(-20000));
    // The clamp keeps the sign: -20000 becomes -10000.
    EXPECT_EQ(Backend.GetActiveForce(Index), -10000);
    ASSERT_TRUE(Device->StopEffect());
    EXPECT_FALSE(Backend.GetActiveForce(Index).has_value());
    Device->ReleaseEffect();
    EXPECT_FALSE(Device->HasEffect());
    // With the effect released there is nothing left to start, so the call reports failure.
    EXPECT_FALSE(Device->SetConstantForce(1000));
}

TEST_F(FakeJoystickBackend, InjectedFailuresAndTheCallLogShowWhatTheGameDid)
{
    FFakeJoystickDesc Refusing = MakeWheel();
    Refusing.bFailExclusive = true;
    // Without a value the device cannot report its auto-center, yet setting it still works and is
    // recorded.
    Refusing.AutoCenter.reset();
    const std::size_t Index = Backend.AddDevice(Refusing);
    FFakeJoystickDesc Broken = MakeWheel();
    // With the same port as the first wheel both would get the same id, and CreateDevice could not
    // tell them apart.
    Broken.Identity.PhysicalLocation = "elsewhere";
    Broken.bFailOpen = true;
    Backend.AddDevice(Broken);
    const std::vector<FJoystickInstance> Instances = Backend.EnumerateAttached();
    ASSERT_EQ(Instances.size(), 2u);
    // A device that fails to open is still enumerated; the failure shows only here.
    EXPECT_EQ(Backend.CreateDevice(Instances[1].Id), nullptr);
    EXPECT_EQ(Backend.CreateDevice("00000000-0000-0000-0000-000000000000"), nullptr);

    std::unique_ptr<IJoystickDevice> Device = Backend.CreateDevice(Instances[0].Id);
    ASSERT_NE(Device, nullptr);
    EXPECT_FALSE(Device->SetCooperativeLevel(nullptr, true));
    EXPECT_FALSE(Device->GetAutoCenter().has_value());
    EXPECT_TRUE(Device->SetAutoCenter(0));
    EXPECT_EQ(Backend.GetDevice(Index).AutoCenterValue, 0u);
    EXPECT_TRUE(Device->SetAutoCenter(1));
    // Entries start with the device index. The failed open and the refused exclusive request are
    // logged, while the unknown id leaves no entry because it belongs to no device.
    const std::vector<std::string> Expected = {
        "1 CreateDevice",  "0 CreateDevice",    "0 SetCooperativeLevel exclusive",
        "0 GetAutoCenter", "0 SetAutoCenter 0", "0 SetAutoCenter 1"};
    EXPECT_EQ(Backend.GetCallLog(), Expected);
}
