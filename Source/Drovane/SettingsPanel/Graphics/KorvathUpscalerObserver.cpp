/*
 * Counts each view family with views of its own, scene captures aside, under the mode the settings
 * last published, split by whether the upscaler's name contains DLSS, and passes that name on. The
 * constructor subscribes the static callback and the destructor removes it. The counts live in the
 * process-wide record, so the callback needs no instance.
 */
#include "Drovane/SettingsPanel/Graphics/KorvathUpscalerObserver.h"

#include "Drovane/SettingsPanel/Graphics/KorvathRenderedFrames.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Render/RenderModule.h"
#include "Engine/Render/SceneViewFamily.h"

#include <algorithm>
#include <string_view>

FKorvathUpscalerObserver::FKorvathUpscalerObserver()
    : Listener(FRenderModule::Get().OnBeginRenderViewFamily.Add(&FKorvathUpscalerObserver::CountRenderedFrame))
{
}

FKorvathUpscalerObserver::~FKorvathUpscalerObserver()
{
    FRenderModule::Get().OnBeginRenderViewFamily.Remove(Listener);
}

void FKorvathUpscalerObserver::CountRenderedFrame(const FSceneViewFamilyInfo& Family)
{
    if (Family.ViewCount <= 0 || Family.bFirstViewIsSceneCapture)
    {
        return;
    }
    std::string_view Name = Family.TemporalUpscalerName;
    if (Name.empty())
    {
        Name = Family.AntiAliasingMethod == KorvathTemporalSuperResolutionMethod ? "TSR" : "Engine temporal";
    }
    FKorvathRenderedFrames& Frames = GetKorvathRenderedFrames();
    // A value outside 0..5 would index past the arrays; 7 counts under 5.
    const std::int32_t Index = std::clamp(Frames.ObservedMode.load(), 0, KorvathAntiAliasingModeCount - 1);
    if (KorvathText::ContainsIgnoreCase(Name, "DLSS"))
    {
        Frames.DlssFrames[Index].fetch_add(1);
    }
    else
    {
        Frames.NativeFrames[Index].fetch_add(1);
    }
    Frames.WriteRenderedUpscaler(Name);
}
