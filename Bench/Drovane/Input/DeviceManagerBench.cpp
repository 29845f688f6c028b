// Cost of one frame of the wheel manager on scripted devices: Update, ReadChannels and SetSteeringTorque with a
// force-feedback wheel and two pedal sets all in use (throttle and brake on one, the clutch on the other) and the
// wheel's constant force running.
#include "Drovane/Input/KorvathDirectInputManager.h"
#include "Engine/Input/FakeJoystickBackend.h"
#include "Engine/Input/JoystickBackendFactory.h"

#include <benchmark/benchmark.h>

namespace
{
FFakeJoystickDesc Device(const char* Model, const char* Serial, int Axes, bool bWheel)
{
    FFakeJoystickDesc Desc;
    Desc.Identity = {Model, Serial, "", 0};
    Desc.Name = Serial;
    Desc.bDriving = bWheel;
    Desc.bForceFeedback = bWheel;
    Desc.bConstantForce = bWheel;
    for (int Slot = 0; Slot < Axes; ++Slot)
    {
        Desc.AxisRanges[static_cast<std::size_t>(Slot)] = std::make_pair(-32768, 32767);
    }
    return Desc;
}

void ManagerFrame(benchmark::State& State)
{
    FFakeJoystickBackend Fake;
    const std::size_t Wheel = Fake.AddDevice(Device("030000006d040000c2c2000011010000", "WHEEL", 2, true));
    const std::size_t Pedals = Fake.AddDevice(Device("03000000aa0a0000bb0b000000010000", "PEDALS-1", 3, false));
    const std::size_t Clutch = Fake.AddDevice(Device("03000000aa0a0000bb0b000000010000", "PEDALS-2", 3, false));
    FJoystickBackendFactory::SetOverride([&Fake] { return std::make_unique<FBorrowedJoystickBackend>(Fake); });

    FKorvathDrivingProfile Profile;
    Profile.WheelEnabled = true;
    Profile.UseClutch = true;
    Profile.FfbEnabled = true;
    Profile.Axes[0].device = Fake.GetDevice(Wheel).Id;
    Profile.Axes[0].calibrationMask = 7;
    Profile.Axes[0].minimum = -30000.0;
    Profile.Axes[0].maximum = 30000.0;
    Profile.Axes[1].device = Fake.GetDevice(Pedals).Id;
    Profile.Axes[1].axis = 0;
    Profile.Axes[2].device = Fake.GetDevice(Pedals).Id;
    Profile.Axes[2].axis = 1;
    Profile.Axes[3].device = Fake.GetDevice(Clutch).Id;
    Profile.Axes[3].axis = 2;

    char Window = 0;
    FKorvathDirectInputManager Manager;
    Manager.Update(&Window, true, Profile, false);
    if (!Manager.IsForceFeedbackActive())
    {
        State.SkipWithError("the wheel's force did not start");
    }
    std::int64_t Frame = 0;
    double Torque = 0.0;
    for (auto _ : State)
    {
        Fake.GetDevice(Wheel).RawAxes[0] = static_cast<std::int32_t>(Frame % 60000) - 30000;
        Manager.Update(&Window, true, Profile, false);
        const FKorvathDeviceChannels Channels = Manager.ReadChannels(Profile);
        benchmark::DoNotOptimize(Channels);
        Torque = Channels.Values[0] / 60000.0;
        Manager.SetSteeringTorque(Torque);
        // The fake keeps a line per force update; an unbounded log would measure the allocator.
        if ((++Frame & 4095) == 0)
        {
            Fake.ClearCallLog();
        }
    }
    FJoystickBackendFactory::SetOverride({});
}
} // namespace

BENCHMARK(ManagerFrame)->Unit(benchmark::kMicrosecond);
