/*
 * Builds a new backend on each call, through a replaceable factory kept in one shared static.
 */
#include "Engine/Input/JoystickBackendFactory.h"

#include "Engine/Input/SdlJoystickBackend.h"

namespace
{
FJoystickBackendFactory::FFactory& Override()
{
    // Constructed on first use, so it is ready however early SetOverride is called.
    static FJoystickBackendFactory::FFactory Factory;
    return Factory;
}
} // namespace

std::unique_ptr<IJoystickBackend> FJoystickBackendFactory::Create()
{
    if (Override())
    {
        return Override()();
    }
    return std::make_unique<FSdlJoystickBackend>();
}

void FJoystickBackendFactory::SetOverride(FFactory Factory)
{
    Override() = std::move(Factory);
}
