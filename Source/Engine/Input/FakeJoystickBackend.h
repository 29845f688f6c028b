// A scripted stand-in for real wheels and pedals: devices with chosen capabilities and raw axis ranges, inputs set
// by the test at any time, failures on demand, and a log of every call the game made. Force effects keep time on
// FPlatformTime, so a test clock shows them lapse.
#pragma once

#include "Engine/Input/JoystickBackend.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One fake device's make-up.
struct FFakeJoystickDesc
{
    FJoystickIdentity Identity;
    std::string Name = "Fake Controller";
    bool bDriving = false;
    // Raw range of each axis slot the device has (min, max); an empty slot is absent.
    std::array<std::optional<std::pair<std::int32_t, std::int32_t>>, FJoystickState::NumAxisSlots> AxisRanges{};
    bool bForceFeedback = false;
    bool bConstantForce = false;
    std::optional<std::uint32_t> AutoCenter = 1u; // what reading the autocentre gives; nullopt: unreadable

    // Failure injection.
    bool bFailOpen = false;
    bool bFailExclusive = false;
    bool bFailPoll = false;
    bool bFailCreateEffect = false;
    bool bFailSetForce = false;
};

class FFakeJoystickBackend : public IJoystickBackend
{
public:
    // What one device holds now; the test reads and writes it freely.
    struct FDevice
    {
        FFakeJoystickDesc Desc;
        std::string Id;
        bool bAttached = true;
        std::array<std::int32_t, FJoystickState::NumAxisSlots> RawAxes{};
        std::array<bool, FJoystickState::NumButtons> Buttons{};
        std::array<std::uint8_t, FJoystickState::NumPovs> Hats{};
        // Device side of the game's calls.
        bool bAcquired = false;
        bool bExclusive = false;
        std::uint32_t AutoCenterValue = 1;
        bool bHasEffect = false;
        std::int32_t EffectAxis = -1;
        std::int32_t Magnitude = 0;
        bool bEffectRunning = false;
        double EffectStartSeconds = 0.0; // FPlatformTime when last started
    };

    bool bFailInitialize = false;

    // Adds a device (attached) and returns its index; its id follows from its identity.
    std::size_t AddDevice(const FFakeJoystickDesc& Desc);
    FDevice& GetDevice(std::size_t Index) { return *Devices[Index]; }
    // Lists devices in this order from now on (indices as AddDevice gave them).
    void SetEnumerationOrder(std::vector<std::size_t> Order);

    // The magnitude the device is pushing with right now, or nullopt when no force acts (no effect, stopped, or
    // lapsed because it was not started again within the effect's time).
    std::optional<std::int32_t> GetActiveForce(std::size_t Index) const;

    // Every call so far, one line each: "<device index> <call> [<argument>]", e.g. "0 SetConstantForce 3000".
    const std::vector<std::string>& GetCallLog() const { return CallLog; }
    void ClearCallLog() { CallLog.clear(); }

    bool Initialize() override;
    std::vector<FJoystickInstance> EnumerateAttached() override;
    std::unique_ptr<IJoystickDevice> CreateDevice(const std::string& Id) override;

    // Used by the fake devices.
    void Log(std::size_t Index, const std::string& Call);

private:
    std::vector<std::unique_ptr<FDevice>> Devices;
    std::vector<std::size_t> Order;
    std::vector<std::string> CallLog;
};

// Hands a fake that the caller keeps to whoever takes backends by ownership (the backend factory, a manager), so the
// caller can still move its devices and read its call log.
class FBorrowedJoystickBackend : public IJoystickBackend
{
public:
    explicit FBorrowedJoystickBackend(FFakeJoystickBackend& InFake) : Fake(InFake) {}
    bool Initialize() override { return Fake.Initialize(); }
    std::vector<FJoystickInstance> EnumerateAttached() override { return Fake.EnumerateAttached(); }
    std::unique_ptr<IJoystickDevice> CreateDevice(const std::string& Id) override { return Fake.CreateDevice(Id); }

private:
    FFakeJoystickBackend& Fake;
};
