/*
 * Opens the attached game controllers, reads those a driving profile refers to and runs one
 * constant force on the steering axis. Initialize enumerates the devices; each Update then settles
 * every device's access level, reads or releases it, and rebuilds the descriptor list.
 * ReadChannels and SetSteeringTorque work from what the last Update left: the stored readings, the
 * device that holds the effect and the sign of its force. Update therefore has to run before them
 * in a frame.
 */
#include "Drovane/Input/KorvathDirectInputManager.h"

#include "Drovane/Input/KorvathAxisCalibration.h"
#include "Drovane/Input/KorvathDirectInputDevice.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Input/JoystickBackendFactory.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr int SteeringChannel = 0;
constexpr int ClutchChannel = 3;
// The strongest torque the game asks of a wheel, as a fraction of its full force.
constexpr double MaxTorqueFraction = 0.7;
// Below this a torque command counts as none, and the effect stops rather than hum.
constexpr double MinTorqueCommand = 0.00001;

bool IsAxisIndex(std::int32_t Axis)
{
    return Axis >= 0 && Axis < FJoystickState::NumAxisSlots;
}

bool HasAxis(std::uint8_t Mask, std::int32_t Axis)
{
    // The index test comes first, so a negative or too large axis never reaches the shift. Mask 5
    // has axes 0 and 2 but not axis 1.
    return IsAxisIndex(Axis) && (Mask & (1u << Axis)) != 0;
}

double MillisecondsSince(double StartSeconds)
{
    return (FPlatformTime::Seconds() - StartSeconds) * 1000.0;
}
} // namespace

struct FKorvathDirectInputManager::FImpl
{
    std::unique_ptr<IJoystickBackend> Backend; // absent until the first window, and for good when it failed
    void* Window = nullptr;                    // the window every device's cooperative level is bound to
    bool bInitialized = false;
    std::int32_t EnumerationCount = 0;
    std::vector<std::unique_ptr<FKorvathDirectInputDevice>> Devices; // enumeration order
    // Copies of the devices' descriptors, cleared and refilled by Enumerate and Update. GetDevices
    // returns a reference to this vector, so pointers to its elements must not be kept across an
    // Update.
    std::vector<FKorvathInputDeviceInfo> DeviceInfos;
    // Points into Devices and owns nothing. Update clears it and StartEffect sets it again, so it
    // has to be earned anew each frame.
    FKorvathDirectInputDevice* ForceFeedbackDevice = nullptr; // the device whose constant force runs
    bool bActive = false;
    double ForceSign = 1.0; // +1, -1 or 0: multiplies every torque command
    std::string StatusText = Localize("Sin volante configurado");

    FKorvathDirectInputDevice* FindDevice(std::string_view ProfileDevice) const
    {
        for (const std::unique_ptr<FKorvathDirectInputDevice>& Device : Devices)
        {
            if (IsSameDevice(Device->Info.Id, ProfileDevice))
            {
                return Device.get();
            }
        }
        return nullptr;
    }

    void Enumerate();
    void OpenDevice(const FJoystickInstance& Instance);
    void RebindToWindow(void* NewWindow);
    void UpdateDevice(FKorvathDirectInputDevice& Device, bool bInteractive, const FKorvathDrivingProfile& Profile,
                      bool bMenuOpen, const FKorvathDirectInputDevice* SteeringDevice);
    bool ReadDevice(FKorvathDirectInputDevice& Device);
    void StartEffect(FKorvathDirectInputDevice& Device, const FKorvathAxisProfile& Steering);
    void ReleaseDevice(FKorvathDirectInputDevice& Device);
    void UpdateStatusText(const FKorvathDrivingProfile& Profile, const FKorvathDirectInputDevice* SteeringDevice);
    void StopForceFeedback();
};

void FKorvathDirectInputManager::FImpl::Enumerate()
{
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    // An empty start time also skips the closing measurement, so both ends of the timing depend on
    // this one check.
    const std::optional<double> Start =
        Profiler.IsEnabled() ? std::optional<double>(FPlatformTime::Seconds()) : std::nullopt;
    Profiler.AddTiming(EKorvathProfileBucket::EnumerationCount, 1.0);
    ++EnumerationCount;
    for (const FJoystickInstance& Instance : Backend->EnumerateAttached())
    {
        OpenDevice(Instance);
    }
    DeviceInfos.clear();
    for (const std::unique_ptr<FKorvathDirectInputDevice>& Device : Devices)
    {
        DeviceInfos.push_back(Device->Info);
    }
    if (Start)
    {
        Profiler.AddTiming(EKorvathProfileBucket::Enumeration, MillisecondsSince(*Start));
    }
}

void FKorvathDirectInputManager::FImpl::OpenDevice(const FJoystickInstance& Instance)
{
    // An entry without an id, or one matching a device that is already open, is passed over, so
    // the first of two duplicates wins.
    if (Instance.Id.empty() || FindDevice(Instance.Id) != nullptr)
    {
        return;
    }
    std::unique_ptr<IJoystickDevice> Opened = Backend->CreateDevice(Instance.Id);
    // Every device starts at the shared level; UpdateDevice asks for exclusive access later, when
    // a force is wanted. On failure the handle is destroyed on return and the device is not
    // listed.
    if (Opened == nullptr || !Opened->SetCooperativeLevel(Window, false))
    {
        return;
    }
    auto Device = std::make_unique<FKorvathDirectInputDevice>();
    const FJoystickDeviceInfo& Info = Opened->GetInfo();
    Device->Info.Id = Instance.Id;
    Device->Info.Name = Instance.Name;
    Device->Info.IsDrivingDevice = Instance.bDriving;
    Device->Info.AxisMask = Info.AxisMask;
    // An actuator counts only on an axis the device also reports: actuator bits 5 with axis bits 1
    // leave 1.
    Device->ForceActuatorMask = Info.ForceActuatorMask & Info.AxisMask;
    // Force feedback only ever goes to a wheel: a pad's or a stick's motors are not a steering rim.
    Device->Info.ConstantForceCapable = Instance.bDriving && Info.bForceFeedback && Info.bConstantForce;
    Device->Device = std::move(Opened);
    Devices.push_back(std::move(Device));
}

void FKorvathDirectInputManager::FImpl::RebindToWindow(void* NewWindow)
{
    // Effects are released and autocentre springs restored while the devices are still bound to
    // the old window.
    StopForceFeedback();
    Window = NewWindow;
    for (const std::unique_ptr<FKorvathDirectInputDevice>& Device : Devices)
    {
        // DirectInput accepts a new cooperative level only while the device is not acquired.
        // Clearing both flags makes UpdateDevice request exclusive access again if needed and
        // makes the next reading count as a first one.
        Device->Device->Unacquire();
        (void)Device->Device->SetCooperativeLevel(Window, false);
        Device->bExclusive = false;
        Device->bAcquired = false;
    }
}

bool FKorvathDirectInputManager::FImpl::ReadDevice(FKorvathDirectInputDevice& Device)
{
    // Copied before the read, so a failed poll leaves both states equal and no button edge between
    // them.
    Device.PreviousState = Device.State;
    IJoystickDevice& Handle = *Device.Device;
    // A failed poll gets one attempt to acquire and poll again, which covers both the first read
    // and access lost since the last frame.
    if (!Handle.Poll() && !(Handle.Acquire() && Handle.Poll()))
    {
        return false;
    }
    if (!Handle.GetState(Device.State))
    {
        return false;
    }
    // Set only after a complete reading. UpdateDevice clears it at the start of each pass, so it
    // marks this frame's input.
    Device.Info.InUse = true;
    if (!Device.bAcquired)
    {
        // The first reading after acquisition shows no button edges.
        Device.PreviousState = Device.State;
    }
    Device.bAcquired = true;
    for (std::size_t Axis = 0; Axis < Device.Info.Axes.size(); ++Axis)
    {
        Device.Info.Axes[Axis] = static_cast<double>(Device.State.Axes[Axis]);
    }
    return true;
}

void FKorvathDirectInputManager::FImpl::StartEffect(FKorvathDirectInputDevice& Device,
                                                    const FKorvathAxisProfile& Steering)
{
    IJoystickDevice& Handle = *Device.Device;
    // An effect is tied to the axis it was made on, so a profile that now steers with another axis
    // needs a new one.
    if (Handle.HasEffect() && Device.EffectAxis != Steering.axis)
    {
        Device.ReleaseEffect();
    }
    if (!Handle.HasEffect())
    {
        Handle.Unacquire();
        // With the spring already switched off by an earlier pass, reading it again would replace
        // the value to restore with our own 0.
        if (!Device.bAutoCenterSaved)
        {
            if (const std::optional<std::uint32_t> AutoCenter = Handle.GetAutoCenter())
            {
                Device.SavedAutoCenter = *AutoCenter;
            }
        }
        Device.bAutoCenterSaved = Handle.SetAutoCenter(0);
        (void)Handle.Acquire();
        // Creation can fail without stopping the input: the device has been acquired again, and it
        // is simply read without force.
        if (Handle.CreateConstantForceEffect(Steering.axis))
        {
            Device.EffectAxis = Steering.axis;
        }
        else if (Device.bAutoCenterSaved)
        {
            // Without our force the wheel must keep its own centring spring rather than hang limp.
            Device.RestoreAutoCenter();
            (void)Handle.Acquire();
        }
    }
    if (Handle.HasEffect())
    {
        // Repeated on every successful pass, also for an existing effect, because Update has just
        // cleared the pointer and the profile's inversion may have changed.
        ForceFeedbackDevice = &Device;
        // A reversed range and the inversion each flip the sign: minimum 0, maximum 1000 gives 1,
        // the same range inverted gives -1, and minimum 1000, maximum 0 inverted gives 1 again. A
        // sign of 0 would turn every command into zero force.
        ForceSign = IsAxisCalibrated(Steering, true)
                        ? (Steering.minimum < Steering.maximum ? 1.0 : -1.0) * (Steering.invert ? -1.0 : 1.0)
                        : 0.0;
    }
}

void FKorvathDirectInputManager::FImpl::ReleaseDevice(FKorvathDirectInputDevice& Device)
{
    // Runs on every Update for a device that is not read, so it must be harmless to repeat:
    // without an effect or a switched-off spring, ReleaseEffect sends nothing to the device.
    Device.ReleaseEffect();
    if (Device.bAcquired)
    {
        Device.Device->Unacquire();
    }
    Device.bAcquired = false;
}

// Works in a fixed order: decide whether the device is read and whether it needs exclusive access,
// give up an effect or level that no longer fits, then read, and start the effect only after a
// successful reading.
void FKorvathDirectInputManager::FImpl::UpdateDevice(FKorvathDirectInputDevice& Device, bool bInteractive,
                                                     const FKorvathDrivingProfile& Profile, bool bMenuOpen,
                                                     const FKorvathDirectInputDevice* SteeringDevice)
{
    Device.Info.InUse = false;
    const auto Refers = [&Device](const FKorvathAxisProfile& Axis)
    { return IsSameDevice(Device.Info.Id, Axis.device); };
    // The clutch block is on the panel also without the clutch in use, so with the menu open its device is read too
    // and can be calibrated before it is switched on.
    const bool bReferenced = Refers(Profile.Axes[0]) || Refers(Profile.Axes[1]) || Refers(Profile.Axes[2]) ||
                             ((Profile.UseClutch || bMenuOpen) && Refers(Profile.Axes[ClutchChannel]));
    // With the wheel switched off in the profile, only an open menu keeps its devices being read.
    const bool bToRead = bReferenced && (Profile.WheelEnabled || bMenuOpen);

    const FKorvathAxisProfile& Steering = Profile.Axes[SteeringChannel];
    // DirectInput force feedback needs exclusive access, so it is requested only when every
    // condition for a force holds. Comparing addresses limits it to the one device found for
    // steering, even if another device's id matches the profile too.
    const bool bWantsExclusive = bInteractive && Profile.WheelEnabled && Profile.FfbEnabled &&
                                 IsAxisCalibrated(Steering, true) && &Device == SteeringDevice &&
                                 Device.Info.ConstantForceCapable && HasAxis(Device.ForceActuatorMask, Steering.axis);
    if (!bWantsExclusive && Device.Device->HasEffect())
    {
        Device.ReleaseEffect();
    }
    // The effect goes before the level changes. If exclusive access is refused, bExclusive stays
    // false and still differs from the wish, so the next Update tries again; meanwhile the device
    // can be read without force.
    if (Device.bExclusive != bWantsExclusive)
    {
        Device.ReleaseEffect();
        Device.Device->Unacquire();
        Device.bExclusive = Device.Device->SetCooperativeLevel(Window, bWantsExclusive) && bWantsExclusive;
    }

    if (bInteractive && bToRead)
    {
        if (ReadDevice(Device))
        {
            if (bWantsExclusive && Device.bExclusive)
            {
                StartEffect(Device, Steering);
            }
        }
        else
        {
            // After a failed read, the next successful one counts as the first, so a button held
            // while the device comes back does not register as a shift.
            Device.bAcquired = false;
            Device.ReleaseEffect();
        }
    }
    else
    {
        ReleaseDevice(Device);
    }
    // Copied last, so that the list carries this frame's axes and InUse.
    DeviceInfos.push_back(Device.Info);
}

void FKorvathDirectInputManager::FImpl::UpdateStatusText(const FKorvathDrivingProfile& Profile,
                                                         const FKorvathDirectInputDevice* SteeringDevice)
{
    // The first match wins. An enabled wheel whose device is not found, or an Update without a
    // window, reaches the last text because SteeringDevice is null.
    if (!Profile.WheelEnabled)
    {
        StatusText = Localize("Teclado / GameSir XInput");
    }
    else if (ForceFeedbackDevice != nullptr)
    {
        StatusText = Localize("Volante: force feedback disponible");
    }
    else if (SteeringDevice != nullptr && SteeringDevice->Info.ConstantForceCapable)
    {
        StatusText = Localize("Volante: fuerza desactivada o sin acceso exclusivo");
    }
    else
    {
        StatusText = Localize("Entrada genérica: sin salida de par");
    }
}

// Leaves the devices' access level alone. Torque commands are ignored until the next Update, which
// may start the effect again if the profile still asks for it.
void FKorvathDirectInputManager::FImpl::StopForceFeedback()
{
    for (const std::unique_ptr<FKorvathDirectInputDevice>& Device : Devices)
    {
        Device->ReleaseEffect();
    }
    ForceFeedbackDevice = nullptr;
    bActive = false;
}

FKorvathDirectInputManager::FKorvathDirectInputManager() : Impl(std::make_unique<FImpl>()) {}

FKorvathDirectInputManager::~FKorvathDirectInputManager()
{
    // Devices are put back in order and destroyed before the backend that created them.
    for (const std::unique_ptr<FKorvathDirectInputDevice>& Device : Impl->Devices)
    {
        Device->ReleaseEffect();
        Device->Device->Unacquire();
    }
    Impl->Devices.clear();
    Impl->Backend.reset();
}

void FKorvathDirectInputManager::Initialize(void* Window)
{
    if (Impl->bInitialized || Window == nullptr)
    {
        return;
    }
    // Set before the backend is tried, so a failure is not retried. A null window returns earlier
    // and leaves the attempt to a later call.
    Impl->bInitialized = true;
    Impl->Window = Window;
    std::unique_ptr<IJoystickBackend> Backend = FJoystickBackendFactory::Create();
    // A backend that fails is dropped here and Impl->Backend stays null; Update then skips all
    // device work, so this status text remains.
    if (Backend == nullptr || !Backend->Initialize())
    {
        Impl->StatusText = Localize("DirectInput no disponible; GameSir XInput sigue activo");
        return;
    }
    Impl->Backend = std::move(Backend);
    Impl->Enumerate();
}

void FKorvathDirectInputManager::Update(void* Window, bool bInteractive, const FKorvathDrivingProfile& Profile,
                                        bool bMenuOpen)
{
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    const std::optional<double> Start =
        Profiler.IsEnabled() ? std::optional<double>(FPlatformTime::Seconds()) : std::nullopt;
    FImpl& I = *Impl;
    // Returns at once after the first call with a window, so callers need not call Initialize
    // themselves.
    Initialize(Window);
    if (I.Backend != nullptr)
    {
        const FKorvathDirectInputDevice* SteeringDevice = nullptr;
        I.DeviceInfos.clear();
        if (Window == nullptr)
        {
            // Without a window nothing is read, and nothing read before may pass for this frame's input.
            I.StopForceFeedback();
            for (const std::unique_ptr<FKorvathDirectInputDevice>& Device : I.Devices)
            {
                Device->Info.InUse = false;
                I.ReleaseDevice(*Device);
                I.DeviceInfos.push_back(Device->Info);
            }
        }
        else
        {
            if (Window != I.Window)
            {
                I.RebindToWindow(Window);
            }
            // Must follow RebindToWindow, which clears bActive through StopForceFeedback.
            I.bActive = bInteractive;
            I.ForceFeedbackDevice = nullptr;
            SteeringDevice = I.FindDevice(Profile.Axes[SteeringChannel].device);
            for (const std::unique_ptr<FKorvathDirectInputDevice>& Device : I.Devices)
            {
                I.UpdateDevice(*Device, bInteractive, Profile, bMenuOpen, SteeringDevice);
            }
        }
        I.UpdateStatusText(Profile, SteeringDevice);
    }
    if (Start)
    {
        Profiler.AddTiming(EKorvathProfileBucket::DirectInput, MillisecondsSince(*Start));
    }
}

FKorvathDeviceChannels FKorvathDirectInputManager::ReadChannels(const FKorvathDrivingProfile& Profile) const
{
    FKorvathDeviceChannels Channels;
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        const FKorvathAxisProfile& Axis = Profile.Axes[static_cast<std::size_t>(Channel)];
        const FKorvathDirectInputDevice* Device = Impl->FindDevice(Axis.device);
        // The profile is sanitised, but an axis outside the eight is still never read.
        if (Device == nullptr || !IsAxisIndex(Axis.axis))
        {
            // A channel without a device or a usable axis keeps the defaults of
            // FKorvathDeviceChannels.
            continue;
        }
        // The value is copied even when the channel is not valid and may then be an old reading,
        // so Valid has to be checked first.
        Channels.Valid[Channel] = Device->Info.InUse && HasAxis(Device->Info.AxisMask, Axis.axis);
        Channels.Values[Channel] = Device->Info.Axes[static_cast<std::size_t>(Axis.axis)];
    }
    const FKorvathDirectInputDevice* Steering = Impl->FindDevice(Profile.Axes[SteeringChannel].device);
    if (Steering != nullptr && Steering->Info.InUse)
    {
        // An edge is a button that is down in this reading and was up in the one before. Both
        // shift buttons are looked up on the steering device only, whatever devices the pedals
        // use.
        const auto Edge = [Steering](std::int32_t Button)
        { return Steering->State.IsButtonPressed(Button) && !Steering->PreviousState.IsButtonPressed(Button); };
        Channels.ShiftUpPressed = Edge(Profile.ShiftUpButton);
        Channels.ShiftDownPressed = Edge(Profile.ShiftDownButton);
    }
    return Channels;
}

void FKorvathDirectInputManager::SetSteeringTorque(double Torque)
{
    FImpl& I = *Impl;
    if (!I.bActive || I.ForceFeedbackDevice == nullptr)
    {
        return;
    }
    IJoystickDevice& Handle = *I.ForceFeedbackDevice->Device;
    // The finite test is needed because a NaN compares false and would pass the magnitude test on
    // its way to the integer cast. Stopping keeps the effect, so a later command needs no new one.
    if (!std::isfinite(Torque) || std::abs(Torque) < MinTorqueCommand)
    {
        (void)Handle.StopEffect();
        return;
    }
    // The sign is applied before the limit: a torque of 1 with sign -1 becomes -0.7, while 0.5
    // becomes -0.5 and is not cut.
    const double Fraction = std::clamp(Torque * I.ForceSign, -MaxTorqueFraction, MaxTorqueFraction);
    const auto Magnitude = static_cast<std::int32_t>(Fraction * IJoystickDevice::MaxForceMagnitude);
    // A refused command gives up the effect and restores the spring. Further commands do nothing
    // until an Update has set up the effect again.
    if (!Handle.SetConstantForce(Magnitude))
    {
        I.ForceFeedbackDevice->ReleaseEffect();
        I.ForceFeedbackDevice = nullptr;
    }
}

void FKorvathDirectInputManager::StopForceFeedback()
{
    Impl->StopForceFeedback();
}

const std::vector<FKorvathInputDeviceInfo>& FKorvathDirectInputManager::GetDevices() const
{
    return Impl->DeviceInfos;
}

std::int32_t FKorvathDirectInputManager::GetEnumerationCount() const
{
    return Impl->EnumerationCount;
}

bool FKorvathDirectInputManager::IsForceFeedbackActive() const
{
    return Impl->bActive && Impl->ForceFeedbackDevice != nullptr;
}

std::string FKorvathDirectInputManager::GetStatusText() const
{
    return Impl->StatusText;
}

const FKorvathInputDeviceInfo* FKorvathDirectInputManager::FindDevice(const FKorvathAxisProfile& Axis) const
{
    const FKorvathDirectInputDevice* Device = Impl->FindDevice(Axis.device);
    // Points at the live descriptor, not the copy in DeviceInfos. It stays valid for the manager's
    // lifetime, since devices are removed only in the destructor, but its contents change with
    // each Update.
    return Device != nullptr ? &Device->Info : nullptr;
}
