/*
 * Holds one process-wide atomic flag that Initialize sets and nothing clears, so IsInitialized and
 * BuildDiagnostics can read it from another thread without a lock.
 */
#include "Drovane/Session/KorvathGraphicsSettings.h"

#include <atomic>

namespace
{
std::atomic<bool> GInitialized{false};
}

void FKorvathGraphicsSettings::Initialize()
{
    GInitialized.store(true);
}

void FKorvathGraphicsSettings::Tick(float) {}

void FKorvathGraphicsSettings::Apply() {}

FJsonObject FKorvathGraphicsSettings::BuildDiagnostics()
{
    FJsonObject Diagnostics;
    Diagnostics.SetBoolField("initialized", GInitialized.load());
    return Diagnostics;
}

bool FKorvathGraphicsSettings::IsInitialized()
{
    return GInitialized.load();
}
