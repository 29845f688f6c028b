#include "Drovane/SettingsPanel/Graphics/KorvathRenderedFrames.h"

std::string FKorvathRenderedFrames::ReadRenderedUpscaler()
{
    FScopeLock Lock(UpscalerLock);
    return RenderedUpscaler;
}

void FKorvathRenderedFrames::WriteRenderedUpscaler(const std::string& Name)
{
    FScopeLock Lock(UpscalerLock);
    RenderedUpscaler = Name;
}

void FKorvathRenderedFrames::Reset()
{
    ObservedMode.store(StartMode);
    for (std::int32_t Mode = 0; Mode < KorvathAntiAliasingModeCount; ++Mode)
    {
        DlssFrames[Mode].store(0);
        NativeFrames[Mode].store(0);
    }
    WriteRenderedUpscaler("pending");
}

FKorvathRenderedFrames& GetKorvathRenderedFrames()
{
    static FKorvathRenderedFrames Frames;
    return Frames;
}
