// One opened game controller or wheel, in the shape the game's wheel manager drives it: a cooperative level per
// window, acquire and poll, a state read, the autocentre spring, and one constant-force effect on an axis slot.
// Every call that can fail says so; none blocks. Game thread only.
#pragma once

#include "Engine/Input/JoystickDeviceInfo.h"
#include "Engine/Input/JoystickState.h"

#include <cstdint>
#include <optional>

class IJoystickDevice
{
public:
    // A constant force lapses this long after it was last started, so a game that stops pushing stops the rim.
    static constexpr double ConstantForceSeconds = 0.1;
    // Magnitudes run -MaxForceMagnitude..MaxForceMagnitude; positive pushes towards rising raw axis values.
    static constexpr std::int32_t MaxForceMagnitude = 10000;

    virtual ~IJoystickDevice() = default;

    virtual const FJoystickDeviceInfo& GetInfo() const = 0;

    // Non-exclusive access reads the device; exclusive access is what force feedback needs, and can be refused.
    // Window may be null where the backend binds to no window.
    virtual bool SetCooperativeLevel(void* Window, bool bExclusive) = 0;
    virtual bool Acquire() = 0;
    virtual void Unacquire() = 0;
    // Fetches new input; false when the device is gone or not acquired.
    virtual bool Poll() = 0;
    virtual bool GetState(FJoystickState& OutState) = 0;

    // The autocentre spring: 0 off, 1 on. Reading is optional (nullopt where the backend cannot tell).
    virtual std::optional<std::uint32_t> GetAutoCenter() = 0;
    virtual bool SetAutoCenter(std::uint32_t Value) = 0;

    // Creates the one constant-force effect, stopped: ConstantForceSeconds long, full gain, pushing along the
    // positive direction of AxisSlot (0..7), magnitude 0. Needs exclusive access.
    virtual bool CreateConstantForceEffect(std::int32_t AxisSlot) = 0;
    // Sets the magnitude (clamped to the range above) and starts the effect again for another ConstantForceSeconds.
    virtual bool SetConstantForce(std::int32_t Magnitude) = 0;
    virtual bool StopEffect() = 0;
    // Stops and destroys the effect; nothing when there is none.
    virtual void ReleaseEffect() = 0;
    virtual bool HasEffect() const = 0;
};
