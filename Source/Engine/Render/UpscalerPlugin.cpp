/*
 * Passes each upscaler call to one process-wide backend, or to a built-in one that supports
 * nothing while none is installed. The backend is looked up anew on every call, so SetBackend
 * takes effect from the next one. Nothing here locks the shared pointer, so swaps and calls must
 * not overlap.
 */
#include "Engine/Render/UpscalerPlugin.h"

namespace
{
// No plug-in: nothing is supported, and an enable request has nothing to switch on.
class FAbsentUpscaler final : public IUpscalerBackend
{
public:
    bool IsDLSSSupported() const override { return false; }
    bool IsDLSSModeSupported(EDLSSMode) const override { return false; }
    FDLSSModeInformation GetDLSSModeInformation(EDLSSMode, const FVector2D&) const override { return {}; }
    void EnableDLSS(bool) override {}
    void EnableDLSSRR(bool) override {}
    bool IsDLSSEnabled() const override { return false; }
    bool IsDLSSRREnabled() const override { return false; }
};

// A function-local static is built on first use, so a backend can be installed even during static
// initialization.
std::shared_ptr<IUpscalerBackend>& Installed()
{
    static std::shared_ptr<IUpscalerBackend> Backend;
    return Backend;
}

// The reference does not keep the backend alive; use it for one call and do not store it.
IUpscalerBackend& Current()
{
    static FAbsentUpscaler Absent;
    IUpscalerBackend* Backend = Installed().get();
    return Backend != nullptr ? *Backend : Absent;
}
} // namespace

bool FUpscalerPlugin::IsDLSSSupported()
{
    return Current().IsDLSSSupported();
}

bool FUpscalerPlugin::IsDLSSModeSupported(EDLSSMode Mode)
{
    return Current().IsDLSSModeSupported(Mode);
}

FDLSSModeInformation FUpscalerPlugin::GetDLSSModeInformation(EDLSSMode Mode, const FVector2D& OutputSize)
{
    return Current().GetDLSSModeInformation(Mode, OutputSize);
}

void FUpscalerPlugin::EnableDLSS(bool bEnabled)
{
    Current().EnableDLSS(bEnabled);
}

void FUpscalerPlugin::EnableDLSSRR(bool bEnabled)
{
    Current().EnableDLSSRR(bEnabled);
}

bool FUpscalerPlugin::IsDLSSEnabled()
{
    return Current().IsDLSSEnabled();
}

bool FUpscalerPlugin::IsDLSSRREnabled()
{
    return Current().IsDLSSRREnabled();
}

void FUpscalerPlugin::SetBackend(std::shared_ptr<IUpscalerBackend> Backend)
{
    Installed() = std::move(Backend);
}
