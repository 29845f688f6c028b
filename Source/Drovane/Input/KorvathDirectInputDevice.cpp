/*
 * Undoes what was changed on a device, the effect first and the autocentre spring after it.
 */
#include "Drovane/Input/KorvathDirectInputDevice.h"

void FKorvathDirectInputDevice::ReleaseEffect()
{
    if (Device->HasEffect())
    {
        (void)Device->StopEffect();
        Device->ReleaseEffect();
    }
    RestoreAutoCenter();
    EffectAxis = -1;
}

void FKorvathDirectInputDevice::RestoreAutoCenter()
{
    if (!bAutoCenterSaved)
    {
        return;
    }
    // The device stays unacquired afterwards, so StartEffect acquires it again.
    Device->Unacquire();
    (void)Device->SetAutoCenter(SavedAutoCenter);
    bAutoCenterSaved = false;
}
