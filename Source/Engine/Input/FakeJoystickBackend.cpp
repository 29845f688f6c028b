/*
 * Simulates joysticks in memory, with one shared record per device that the test edits and the
 * device handles act on. A handle holds only the backend reference and an index, so changes to the
 * record show up in its next call, and two handles to one device share acquisition and effect
 * state. Force output needs exclusive access first, then an effect, then a magnitude. The backend
 * must outlive its handles.
 */
#include "Engine/Input/FakeJoystickBackend.h"

#include "Engine/Core/PlatformTime.h"

#include <algorithm>

namespace
{
class FFakeJoystickDevice : public IJoystickDevice
{
public:
    // Capabilities are copied into Info here, so later edits to the description's axes or force
    // flags do not change GetInfo. The failure flags are read from the record at each call
    // instead.
    FFakeJoystickDevice(FFakeJoystickBackend& InBackend, std::size_t InIndex) : Backend(InBackend), Index(InIndex)
    {
        const FFakeJoystickBackend::FDevice& Device = Backend.GetDevice(Index);
        Info.Id = Device.Id;
        Info.Name = Device.Desc.Name;
        Info.bDriving = Device.Desc.bDriving;
        for (std::int32_t Slot = 0; Slot < FJoystickState::NumAxisSlots; ++Slot)
        {
            if (Device.Desc.AxisRanges[static_cast<std::size_t>(Slot)])
            {
                // One bit per slot that has a range: slots 0 and 2 give 1 | 4 = 5.
                Info.AxisMask |= static_cast<std::uint8_t>(1u << Slot);
            }
        }
        Info.bForceFeedback = Device.Desc.bForceFeedback;
        Info.bConstantForce = Device.Desc.bForceFeedback && Device.Desc.bConstantForce;
        // Only axis slot 0 can be an actuator: a mask of 5 gives 5 & 1 = 1, and a device without
        // slot 0 gets 0.
        Info.ForceActuatorMask = Info.bConstantForce ? static_cast<std::uint8_t>(Info.AxisMask & 1u) : 0;
    }

    const FJoystickDeviceInfo& GetInfo() const override { return Info; }

    bool SetCooperativeLevel(void* Window, bool bExclusive) override
    {
        Backend.Log(Index, bExclusive ? "SetCooperativeLevel exclusive" : "SetCooperativeLevel nonexclusive");
        FFakeJoystickBackend::FDevice& Device = Self();
        // Only an exclusive request can fail, and a refusal keeps the level set before.
        if (bExclusive && Device.Desc.bFailExclusive)
        {
            return false;
        }
        Device.bExclusive = bExclusive;
        return true;
    }

    bool Acquire() override
    {
        Backend.Log(Index, "Acquire");
        FFakeJoystickBackend::FDevice& Device = Self();
        // Acquiring a detached device fails and also clears an earlier acquisition.
        Device.bAcquired = Device.bAttached;
        return Device.bAcquired;
    }

    void Unacquire() override
    {
        Backend.Log(Index, "Unacquire");
        Self().bAcquired = false;
    }

    bool Poll() override
    {
        const FFakeJoystickBackend::FDevice& Device = Self();
        // Attachment is checked apart from acquisition because a test can detach a device while
        // bAcquired is still true. Polling leaves no log line.
        return Device.bAttached && Device.bAcquired && !Device.Desc.bFailPoll;
    }

    bool GetState(FJoystickState& OutState) override
    {
        const FFakeJoystickBackend::FDevice& Device = Self();
        // On failure OutState is left as the caller passed it.
        if (!Device.bAttached || !Device.bAcquired)
        {
            return false;
        }
        // Starts from a default state so that slots without a range don't keep values from the
        // caller's previous reading.
        OutState = FJoystickState();
        for (std::size_t Slot = 0; Slot < Device.RawAxes.size(); ++Slot)
        {
            if (const auto& Range = Device.Desc.AxisRanges[Slot])
            {
                // Raw values are in the device's own units; the slot's (min, max) pair maps them
                // to the common slot range.
                OutState.Axes[Slot] = ScaleAxisToSlotRange(Device.RawAxes[Slot], Range->first, Range->second);
            }
        }
        for (std::size_t Button = 0; Button < Device.Buttons.size(); ++Button)
        {
            OutState.Buttons[Button] = Device.Buttons[Button] ? FJoystickState::ButtonPressed : 0;
        }
        for (std::size_t Pov = 0; Pov < Device.Hats.size(); ++Pov)
        {
            OutState.Povs[Pov] = PovFromHatBits(Device.Hats[Pov]);
        }
        return true;
    }

    std::optional<std::uint32_t> GetAutoCenter() override
    {
        Backend.Log(Index, "GetAutoCenter");
        const FFakeJoystickBackend::FDevice& Device = Self();
        // The description only decides whether reading works; the value comes from the record, so
        // a read after SetAutoCenter gives the value last set.
        if (!Device.Desc.AutoCenter)
        {
            return std::nullopt;
        }
        return Device.AutoCenterValue;
    }

    bool SetAutoCenter(std::uint32_t Value) override
    {
        Backend.Log(Index, "SetAutoCenter " + std::to_string(Value));
        Self().AutoCenterValue = Value;
        return true;
    }

    bool CreateConstantForceEffect(std::int32_t AxisSlot) override
    {
        Backend.Log(Index, "CreateConstantForceEffect " + std::to_string(AxisSlot));
        FFakeJoystickBackend::FDevice& Device = Self();
        // One effect per device at a time: a second create fails until ReleaseEffect. The attempt
        // is already logged, so refused calls show up too.
        if (Device.bHasEffect || !Device.bExclusive || !Info.bConstantForce || Device.Desc.bFailCreateEffect ||
            AxisSlot < 0 || AxisSlot >= FJoystickState::NumAxisSlots)
        {
            return false;
        }
        Device.bHasEffect = true;
        Device.EffectAxis = AxisSlot;
        // A new effect exerts no force until SetConstantForce starts it.
        Device.Magnitude = 0;
        Device.bEffectRunning = false;
        return true;
    }

    bool SetConstantForce(std::int32_t Magnitude) override
    {
        Backend.Log(Index, "SetConstantForce " + std::to_string(Magnitude));
        FFakeJoystickBackend::FDevice& Device = Self();
        if (!Device.bHasEffect || Device.Desc.bFailSetForce || !Device.bAttached)
        {
            return false;
        }
        // The log keeps the requested value while the record keeps the clamped one, so an
        // excessive request shows in the log only.
        Device.Magnitude = std::clamp(Magnitude, -MaxForceMagnitude, MaxForceMagnitude);
        Device.bEffectRunning = true;
        // Each call restarts the effect's time, so a steady force has to be sent again before
        // ConstantForceSeconds runs out.
        Device.EffectStartSeconds = FPlatformTime::Seconds();
        return true;
    }

    bool StopEffect() override
    {
        Backend.Log(Index, "StopEffect");
        FFakeJoystickBackend::FDevice& Device = Self();
        Device.bEffectRunning = false;
        return Device.bHasEffect;
    }

    void ReleaseEffect() override
    {
        FFakeJoystickBackend::FDevice& Device = Self();
        // Logged only when there is an effect to release, so repeated releases add one line.
        if (!Device.bHasEffect)
        {
            return;
        }
        Backend.Log(Index, "ReleaseEffect");
        Device.bHasEffect = false;
        Device.bEffectRunning = false;
        Device.EffectAxis = -1;
        Device.Magnitude = 0;
    }

    bool HasEffect() const override { return Backend.GetDevice(Index).bHasEffect; }

private:
    FFakeJoystickBackend::FDevice& Self() const { return Backend.GetDevice(Index); }

    FFakeJoystickBackend& Backend;
    std::size_t Index;
    FJoystickDeviceInfo Info;
};
} // namespace

std::size_t FFakeJoystickBackend::AddDevice(const FFakeJoystickDesc& Desc)
{
    auto Device = std::make_unique<FDevice>();
    Device->Desc = Desc;
    Device->Id = MakeJoystickDeviceId(Desc.Identity);
    // An unreadable autocentre still starts at 1 in the record, though GetAutoCenter won't return
    // it.
    Device->AutoCenterValue = Desc.AutoCenter.value_or(1u);
    Devices.push_back(std::move(Device));
    // New devices enumerate last. The index is taken after the push: the first device gets 1 - 1 =
    // 0.
    Order.push_back(Devices.size() - 1);
    return Devices.size() - 1;
}

void FFakeJoystickBackend::SetEnumerationOrder(std::vector<std::size_t> InOrder)
{
    // Replaces the whole list: a device left out is neither enumerated nor opened, though its
    // index stays valid for GetDevice. Each index must come from AddDevice, as it is used
    // unchecked.
    Order = std::move(InOrder);
}

std::optional<std::int32_t> FFakeJoystickBackend::GetActiveForce(std::size_t Index) const
{
    const FDevice& Device = *Devices[Index];
    // Lapsing is worked out from the clock on each query; bEffectRunning stays true afterwards. At
    // exactly ConstantForceSeconds the force is already gone.
    if (!Device.bHasEffect || !Device.bEffectRunning ||
        FPlatformTime::Seconds() - Device.EffectStartSeconds >= IJoystickDevice::ConstantForceSeconds)
    {
        return std::nullopt;
    }
    return Device.Magnitude;
}

bool FFakeJoystickBackend::Initialize()
{
    CallLog.push_back("Initialize");
    return !bFailInitialize;
}

std::vector<FJoystickInstance> FFakeJoystickBackend::EnumerateAttached()
{
    std::vector<FJoystickInstance> Instances;
    if (bFailInitialize)
    {
        return Instances;
    }
    for (const std::size_t Index : Order)
    {
        const FDevice& Device = *Devices[Index];
        if (Device.bAttached)
        {
            Instances.push_back(FJoystickInstance{Device.Id, Device.Desc.Name, Device.Desc.bDriving});
        }
    }
    return Instances;
}

std::unique_ptr<IJoystickDevice> FFakeJoystickBackend::CreateDevice(const std::string& Id)
{
    for (const std::size_t Index : Order)
    {
        const FDevice& Device = *Devices[Index];
        // With duplicate ids the first attached device in enumeration order wins.
        if (Device.Id == Id && Device.bAttached)
        {
            // Logged before the failure check, so a failed open still leaves a line.
            Log(Index, "CreateDevice");
            if (Device.Desc.bFailOpen)
            {
                return nullptr;
            }
            return std::make_unique<FFakeJoystickDevice>(*this, Index);
        }
    }
    return nullptr;
}

void FFakeJoystickBackend::Log(std::size_t Index, const std::string& Call)
{
    CallLog.push_back(std::to_string(Index) + " " + Call);
}
