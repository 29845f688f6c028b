/*
 * Matches device ids to profile text, testing for emptiness first because two empty strings would
 * compare equal.
 */
#include "Drovane/Input/KorvathInputDeviceInfo.h"

#include "Drovane/Shared/KorvathTextMatch.h"

bool IsSameDevice(std::string_view DeviceId, std::string_view ProfileDevice)
{
    return !ProfileDevice.empty() && KorvathText::EqualsIgnoreCase(DeviceId, ProfileDevice);
}
