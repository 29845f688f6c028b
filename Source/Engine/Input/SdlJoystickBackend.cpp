/*
 * Lists joysticks through SDL and hands out devices that read them and drive a constant force.
 * EnumerateAttached opens each joystick briefly, builds an id and remembers SDL's index in Listed;
 * CreateDevice finds ids in that list alone, so a listing must come first and be repeated after
 * devices are plugged or unplugged. A device owns its joystick handle until it is destroyed. For
 * force feedback the order is SetCooperativeLevel with exclusive access,
 * CreateConstantForceEffect, then SetConstantForce. For input it is Acquire, then Poll and
 * GetState.
 */
#include "Engine/Input/SdlJoystickBackend.h"

#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <SDL.h>

#include <algorithm>
#include <map>

namespace
{
std::string ReadSysText(const std::string& Path)
{
    std::string Text;
    if (FFileHelper::LoadFileToString(Text, Path) != EFileReadStatus::Ok)
    {
        return {};
    }
    // Kernel text files usually end in a newline, which would otherwise become part of the
    // device's identity.
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' '))
    {
        Text.pop_back();
    }
    return Text;
}

// The port path of an event node ("/dev/input/event7" -> the "phys" text of its input device).
std::string PhysicalLocationOf(const char* DevicePath)
{
    if (DevicePath == nullptr)
    {
        return {};
    }
    const std::string Node = FPaths::GetCleanFilename(DevicePath);
    if (Node.empty())
    {
        return {};
    }
    // For "event7" this reads /sys/class/input/event7/device/phys. Where that file cannot be read
    // the location is empty, and the identity has to rest on other data.
    return ReadSysText("/sys/class/input/" + Node + "/device/phys");
}

bool SupportsConstantForce(SDL_Joystick* Joystick)
{
    // SDL answers 1 for yes, 0 for no and a negative number for an error, so an error counts as no
    // force feedback.
    if (SDL_JoystickIsHaptic(Joystick) != 1)
    {
        return false;
    }
    SDL_Haptic* Haptic = SDL_HapticOpenFromJoystick(Joystick);
    if (Haptic == nullptr)
    {
        return false;
    }
    // The haptic session is opened just to query its features and closed again; a device opens its
    // own when it is given exclusive access.
    const bool bConstant = (SDL_HapticQuery(Haptic) & SDL_HAPTIC_CONSTANT) != 0;
    SDL_HapticClose(Haptic);
    return bConstant;
}

class FSdlJoystickDevice : public IJoystickDevice
{
public:
    FSdlJoystickDevice(SDL_Joystick* InJoystick, FJoystickDeviceInfo InInfo)
        : Joystick(InJoystick), Info(std::move(InInfo))
    {
    }
    ~FSdlJoystickDevice() override
    {
        // The effect belongs to the haptic session and the session to the joystick, so they are
        // released in that order.
        ReleaseEffect();
        CloseHaptic();
        SDL_JoystickClose(Joystick);
    }

    const FJoystickDeviceInfo& GetInfo() const override { return Info; }

    bool SetCooperativeLevel(void* Window, bool bExclusive) override
    {
        // Giving up exclusive access ends force feedback: the effect is destroyed and must be
        // created again after the next exclusive request.
        if (!bExclusive)
        {
            ReleaseEffect();
            CloseHaptic();
            return true;
        }
        // A repeated exclusive request keeps the open session, and with it an effect that already
        // exists.
        if (Haptic == nullptr)
        {
            Haptic = SDL_HapticOpenFromJoystick(Joystick);
        }
        return Haptic != nullptr;
    }

    bool Acquire() override
    {
        // Acquiring takes no lock on the device; it records that the joystick was attached at this
        // moment. After an unplug, Poll and GetState fail even while the flag is still set.
        bAcquired = SDL_JoystickGetAttached(Joystick) == SDL_TRUE;
        return bAcquired;
    }
    void Unacquire() override { bAcquired = false; }

    bool Poll() override
    {
        // This is where SDL gathers new input. GetState just reads what the last update gathered,
        // so Poll goes before it.
        SDL_JoystickUpdate();
        return bAcquired && SDL_JoystickGetAttached(Joystick) == SDL_TRUE;
    }

    bool GetState(FJoystickState& OutState) override
    {
        if (!bAcquired || SDL_JoystickGetAttached(Joystick) != SDL_TRUE)
        {
            return false;
        }
        // Starting from the default state leaves axes the device lacks at 0, its missing hats
        // centred and its missing buttons up.
        OutState = FJoystickState();
        // SDL orders a device's axes by their kernel codes, so axis i is always the same control.
        const int NumAxes = std::min(SDL_JoystickNumAxes(Joystick), FJoystickState::NumAxisSlots);
        for (int Axis = 0; Axis < NumAxes; ++Axis)
        {
            // SDL already reports axes on -32768..32767, so no scaling is needed here.
            OutState.Axes[static_cast<std::size_t>(Axis)] = SDL_JoystickGetAxis(Joystick, Axis);
        }
        const int NumButtons = std::min(SDL_JoystickNumButtons(Joystick), FJoystickState::NumButtons);
        for (int Button = 0; Button < NumButtons; ++Button)
        {
            OutState.Buttons[static_cast<std::size_t>(Button)] =
                SDL_JoystickGetButton(Joystick, Button) != 0 ? FJoystickState::ButtonPressed : 0;
        }
        const int NumHats = std::min(SDL_JoystickNumHats(Joystick), FJoystickState::NumPovs);
        for (int Hat = 0; Hat < NumHats; ++Hat)
        {
            OutState.Povs[static_cast<std::size_t>(Hat)] = PovFromHatBits(SDL_JoystickGetHat(Joystick, Hat));
        }
        return true;
    }

    std::optional<std::uint32_t> GetAutoCenter() override { return std::nullopt; }

    bool SetAutoCenter(std::uint32_t Value) override
    {
        if (Haptic == nullptr || (SDL_HapticQuery(Haptic) & SDL_HAPTIC_AUTOCENTER) == 0)
        {
            return false;
        }
        // The setting is all or nothing: any value other than 0 asks SDL for full autocentre
        // strength, 100, and 0 turns it off.
        return SDL_HapticSetAutocenter(Haptic, Value != 0 ? 100 : 0) == 0;
    }

    bool CreateConstantForceEffect(std::int32_t AxisSlot) override
    {
        // Needs the exclusive session and allows one effect at a time; ReleaseEffect must come
        // before another can be created.
        if (Haptic == nullptr || EffectId >= 0 || AxisSlot < 0 || AxisSlot >= FJoystickState::NumAxisSlots)
        {
            return false;
        }
        Effect = SDL_HapticEffect{};
        Effect.type = SDL_HAPTIC_CONSTANT;
        Effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        // Cartesian directions name three axes; the slots past Z act on X, where a wheel's rim is.
        Effect.constant.direction.dir[AxisSlot < 3 ? AxisSlot : 0] = 1;
        Effect.constant.length = static_cast<Uint32>(ConstantForceSeconds * 1000.0);
        // The effect starts with no force and is not run here, so the wheel stays still until
        // SetConstantForce.
        Effect.constant.level = 0;
        EffectId = SDL_HapticNewEffect(Haptic, &Effect);
        return EffectId >= 0;
    }

    bool SetConstantForce(std::int32_t Magnitude) override
    {
        if (Haptic == nullptr || EffectId < 0)
        {
            return false;
        }
        // Clamping first keeps the scaled level within 16 bits. MaxForceMagnitude becomes 32767,
        // its negative -32767, and half of it about 16383.
        const std::int32_t Clamped = std::clamp(Magnitude, -MaxForceMagnitude, MaxForceMagnitude);
        Effect.constant.level = static_cast<Sint16>(Clamped * 32767 / MaxForceMagnitude);
        // Updating changes the stored effect but does not start it, so it is run as well. Each
        // call therefore also revives an effect that was stopped or had reached the end of its
        // length.
        return SDL_HapticUpdateEffect(Haptic, EffectId, &Effect) == 0 && SDL_HapticRunEffect(Haptic, EffectId, 1) == 0;
    }

    bool StopEffect() override
    {
        return Haptic != nullptr && EffectId >= 0 && SDL_HapticStopEffect(Haptic, EffectId) == 0;
    }

    void ReleaseEffect() override
    {
        if (Haptic != nullptr && EffectId >= 0)
        {
            SDL_HapticStopEffect(Haptic, EffectId);
            SDL_HapticDestroyEffect(Haptic, EffectId);
        }
        // The id is cleared even when there was nothing to destroy, so the call can be repeated
        // and HasEffect turns false.
        EffectId = -1;
    }

    bool HasEffect() const override { return EffectId >= 0; }

private:
    void CloseHaptic()
    {
        if (Haptic != nullptr)
        {
            SDL_HapticClose(Haptic);
            Haptic = nullptr;
        }
    }

    SDL_Joystick* Joystick = nullptr;
    SDL_Haptic* Haptic = nullptr;
    SDL_HapticEffect Effect{};
    int EffectId = -1;
    bool bAcquired = false;
    FJoystickDeviceInfo Info;
};
} // namespace

FSdlJoystickBackend::~FSdlJoystickBackend()
{
    // Haptics were started after the joysticks and are shut down before them. Devices from
    // CreateDevice should be gone by now, since their handles belong to these subsystems.
    if (bHapticInitialized)
    {
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
    if (bInitialized)
    {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
}

bool FSdlJoystickBackend::Initialize()
{
    if (!bInitialized)
    {
        bInitialized = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // Without haptics the devices still read; they only never offer force feedback.
        bHapticInitialized = bInitialized && SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    }
    return bInitialized;
}

std::vector<FJoystickInstance> FSdlJoystickBackend::EnumerateAttached()
{
    // The old list goes even if nothing is found, so an id from an earlier listing works in
    // CreateDevice only if it is listed again.
    Listed.clear();
    std::vector<FJoystickInstance> Instances;
    if (!bInitialized)
    {
        return Instances;
    }
    SDL_JoystickUpdate();
    std::map<std::string, std::int32_t> DuplicateCounts;
    const int Count = SDL_NumJoysticks();
    for (int Index = 0; Index < Count; ++Index)
    {
        // The serial number, the axis count and the haptic features can be read only from an open
        // joystick. One that cannot be opened is left out of the list.
        SDL_Joystick* Joystick = SDL_JoystickOpen(Index);
        if (Joystick == nullptr)
        {
            continue;
        }
        char GuidText[64] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(Index), GuidText, sizeof(GuidText));
        FJoystickIdentity Identity;
        Identity.ModelGuid = GuidText;
        const char* Serial = SDL_JoystickGetSerial(Joystick);
        Identity.Serial = Serial != nullptr ? Serial : "";
        Identity.PhysicalLocation = PhysicalLocationOf(SDL_JoystickPathForIndex(Index));
        if (Identity.Serial.empty() && Identity.PhysicalLocation.empty())
        {
            // Two devices of one model with neither serial nor location would get the same
            // identity, so they are numbered 0, 1 and so on in SDL's order. Such a number can move
            // to the other device when that order changes.
            Identity.DuplicateIndex = DuplicateCounts[Identity.ModelGuid]++;
        }
        FListed Entry;
        Entry.Instance.Id = MakeJoystickDeviceId(Identity);
        const char* Name = SDL_JoystickName(Joystick);
        Entry.Instance.Name = Name != nullptr ? Name : "";
        // A wheel that SDL does not recognise as one still counts as a driving device if it has an
        // axis and can play a constant force.
        Entry.Instance.bDriving = SDL_JoystickGetType(Joystick) == SDL_JOYSTICK_TYPE_WHEEL ||
                                  (SDL_JoystickNumAxes(Joystick) > 0 && SupportsConstantForce(Joystick));
        Entry.DeviceIndex = Index;
        SDL_JoystickClose(Joystick);
        Instances.push_back(Entry.Instance);
        Listed.push_back(std::move(Entry));
    }
    return Instances;
}

std::unique_ptr<IJoystickDevice> FSdlJoystickBackend::CreateDevice(const std::string& Id)
{
    const auto Found =
        std::find_if(Listed.begin(), Listed.end(), [&Id](const FListed& Entry) { return Entry.Instance.Id == Id; });
    if (Found == Listed.end())
    {
        return nullptr;
    }
    SDL_Joystick* Joystick = SDL_JoystickOpen(Found->DeviceIndex);
    if (Joystick == nullptr)
    {
        return nullptr;
    }
    FJoystickDeviceInfo Info;
    Info.Id = Found->Instance.Id;
    Info.Name = Found->Instance.Name;
    Info.bDriving = Found->Instance.bDriving;
    const int NumAxes = std::min(SDL_JoystickNumAxes(Joystick), FJoystickState::NumAxisSlots);
    // One bit per axis from bit 0 up: three axes give (1 << 3) - 1 = 7, and eight give 255, which
    // just fills the byte.
    Info.AxisMask = static_cast<std::uint8_t>((1u << NumAxes) - 1u);
    Info.bForceFeedback = SDL_JoystickIsHaptic(Joystick) == 1;
    Info.bConstantForce = SupportsConstantForce(Joystick);
    // SDL does not say which axis a force acts on: the steering slot is taken to be the one.
    Info.ForceActuatorMask = Info.bConstantForce ? static_cast<std::uint8_t>(Info.AxisMask & 1u) : 0;
    // The open joystick now belongs to the device, whose destructor closes it.
    return std::make_unique<FSdlJoystickDevice>(Joystick, std::move(Info));
}
