/*
 * Passes the upscaler's name from the render thread to its readers under a lock and clears the
 * frame counts, with a reset counter that makes the writer publish an unchanged name again.
 */
#include "Drovane/SettingsPanel/Graphics/KorvathRenderedFrames.h"

std::string FKorvathRenderedFrames::ReadRenderedUpscaler()
{
    FScopeLock Lock(UpscalerLock);
    return RenderedUpscaler;
}

void FKorvathRenderedFrames::WriteRenderedUpscaler(std::string_view Name)
{
    // Read before the write: a reset landing in between leaves an older count here, so the next
    // frame writes again.
    const std::uint32_t Resets = UpscalerResets.load();
    if (Resets == WrittenUpscalerResets && Name == WrittenUpscaler)
    {
        return;
    }
    {
        FScopeLock Lock(UpscalerLock);
        RenderedUpscaler.assign(Name);
    }
    WrittenUpscaler.assign(Name);
    WrittenUpscalerResets = Resets;
}

void FKorvathRenderedFrames::Reset()
{
    ObservedMode.store(StartMode);
    for (std::int32_t Mode = 0; Mode < KorvathAntiAliasingModeCount; ++Mode)
    {
        DlssFrames[Mode].store(0);
        NativeFrames[Mode].store(0);
    }
    {
        FScopeLock Lock(UpscalerLock);
        RenderedUpscaler = "pending";
    }
    UpscalerResets.fetch_add(1);
}

FKorvathRenderedFrames& GetKorvathRenderedFrames()
{
    static FKorvathRenderedFrames Frames;
    return Frames;
}
