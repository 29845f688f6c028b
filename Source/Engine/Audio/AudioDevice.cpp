/*
 * Drives the mixer from a dedicated thread and keeps track of which device is the process's main
 * one. Start opens the output and launches the thread, which renders a block and writes it until
 * Stop raises a flag and joins. On the game thread, Update calls the registered clients, and focus
 * changes are turned into the mixer's master gain. A separate locked set records every constructed
 * device until its destruction, so a holder of an old pointer can ask IsAlive before using it.
 */
#include "Engine/Audio/AudioDevice.h"

#include "Engine/Audio/NullAudioOutput.h"
#include "Engine/Audio/SdlAudioOutput.h"
#include "Engine/Core/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace
{
// Filled only by StartupMainDevice. MainDevice may instead point at a caller's device from
// SetMainDevice, which is not deleted here.
std::unique_ptr<FAudioDevice> OwnedMainDevice;
FAudioDevice* MainDevice = nullptr;

std::mutex LiveDevicesMutex;
std::unordered_set<const FAudioDevice*>& LiveDevices()
{
    // Never destroyed, so sounds freed during the program's exit can still ask.
    static auto* Devices = new std::unordered_set<const FAudioDevice*>();
    return *Devices;
}
} // namespace

// Block size is clamped: a request for 1 frame gives 16, one for 10000 gives 8192.
FAudioDevice::FAudioDevice(std::unique_ptr<IAudioOutput> InOutput, std::int32_t SampleRate, std::int32_t InBlockFrames)
    : Mixer(SampleRate), Output(std::move(InOutput)), BlockFrames(std::clamp(InBlockFrames, 16, 8192))
{
    const std::lock_guard Lock(LiveDevicesMutex);
    LiveDevices().insert(this);
}

FAudioDevice::~FAudioDevice()
{
    {
        // Unregistered before teardown, so IsAlive already answers false while Stop waits for the
        // thread. The scope frees the lock before that wait.
        const std::lock_guard Lock(LiveDevicesMutex);
        LiveDevices().erase(this);
    }
    Stop();
    // Covers a caller-owned main device that is destroyed without SetMainDevice(nullptr).
    if (MainDevice == this)
    {
        MainDevice = nullptr;
    }
}

bool FAudioDevice::Start()
{
    if (IsRunning())
    {
        return true;
    }
    if (Output == nullptr || !Output->Open(Mixer.GetSampleRate(), FAudioMixer::NumChannels))
    {
        return false;
    }
    // An earlier Stop leaves the flag true, and the new thread would then leave its loop at once.
    bStopping.store(false, std::memory_order_relaxed);
    Thread = std::thread([this] { RunAudioThread(); });
    return true;
}

void FAudioDevice::Stop()
{
    if (!Thread.joinable())
    {
        return;
    }
    // The flag is read once per block, so the join waits for the current Render and Write to end.
    // Closing the output only afterwards keeps Write from running on a closed one.
    bStopping.store(true, std::memory_order_relaxed);
    Thread.join();
    Output->Close();
}

void FAudioDevice::RunAudioThread()
{
    // Allocated once and reused for each block; 240 stereo frames take 480 floats.
    std::vector<float> Block(static_cast<std::size_t>(BlockFrames) * FAudioMixer::NumChannels);
    // The loop has no wait of its own, so its pace is set by Write.
    while (!bStopping.load(std::memory_order_relaxed))
    {
        Mixer.Render(Block.data(), BlockFrames);
        Output->Write(Block.data(), BlockFrames);
    }
}

void FAudioDevice::SetUnfocusedVolumeMultiplier(float Multiplier)
{
    // A non-finite multiplier mutes the unfocused mix; 1.5 becomes 1.
    UnfocusedVolume = std::isfinite(Multiplier) ? std::clamp(Multiplier, 0.0f, 1.0f) : 0.0f;
    ApplyMasterGain();
}

void FAudioDevice::SetApplicationHasFocus(bool bInHasFocus)
{
    bHasFocus = bInHasFocus;
    ApplyMasterGain();
}

void FAudioDevice::ApplyMasterGain()
{
    Mixer.SetMasterGain(bHasFocus ? 1.0f : UnfocusedVolume);
}

void FAudioDevice::Update()
{
    // A copy: a client may remove itself (or another) while it runs.
    const std::vector<IClient*> Current = Clients;
    for (IClient* Client : Current)
    {
        // Looked up again before the call, because a client that ran earlier in this loop may have
        // removed this one, perhaps while being destroyed.
        if (std::find(Clients.begin(), Clients.end(), Client) != Clients.end())
        {
            Client->UpdateOnGameThread();
        }
    }
}

void FAudioDevice::AddClient(IClient* Client)
{
    if (Client != nullptr && std::find(Clients.begin(), Clients.end(), Client) == Clients.end())
    {
        Clients.push_back(Client);
    }
}

void FAudioDevice::RemoveClient(IClient* Client)
{
    std::erase(Clients, Client);
}

FAudioDevice* FAudioDevice::GetMainDevice()
{
    return MainDevice;
}

bool FAudioDevice::StartupMainDevice(bool bNullOutput)
{
    // The old device goes first, so GetMainDevice returns nullptr if no new one starts.
    ShutdownMainDevice();
    if (!bNullOutput && !FCommandLine::HasFlag("NoSound"))
    {
        auto Device = std::make_unique<FAudioDevice>(std::make_unique<FSdlAudioOutput>());
        // A device that fails to start is destroyed at the end of this block, and the null output
        // takes over.
        if (Device->Start())
        {
            OwnedMainDevice = std::move(Device);
            MainDevice = OwnedMainDevice.get();
            return true;
        }
    }
    auto Device = std::make_unique<FAudioDevice>(std::make_unique<FNullAudioOutput>());
    if (!Device->Start())
    {
        return false;
    }
    OwnedMainDevice = std::move(Device);
    MainDevice = OwnedMainDevice.get();
    return true;
}

void FAudioDevice::ShutdownMainDevice()
{
    // Cleared before the reset, so GetMainDevice no longer hands out the device while it is being
    // destroyed.
    MainDevice = nullptr;
    OwnedMainDevice.reset();
}

void FAudioDevice::SetMainDevice(FAudioDevice* Device)
{
    ShutdownMainDevice();
    MainDevice = Device;
}

bool FAudioDevice::IsAlive(const FAudioDevice* Device)
{
    const std::lock_guard Lock(LiveDevicesMutex);
    return Device != nullptr && LiveDevices().count(Device) != 0;
}

FAudioDevice* FAudioDevice::GetAudioMixerDevice(const UWorld* World)
{
    return World != nullptr ? MainDevice : nullptr;
}

bool FAudioDevice::AllowsAudioPlayback(const UWorld* World)
{
    return GetAudioMixerDevice(World) != nullptr;
}
