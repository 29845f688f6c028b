// Where the wheel manager gets its device backend: SDL's joysticks and haptics, unless a test has put a factory of
// its own (a scripted fake) in place.
#pragma once

#include "Engine/Input/JoystickBackend.h"

#include <functional>
#include <memory>

struct FJoystickBackendFactory
{
    using FFactory = std::function<std::unique_ptr<IJoystickBackend>()>;

    // A new backend, not yet initialised.
    static std::unique_ptr<IJoystickBackend> Create();
    // Replaces the SDL backend for every later Create; an empty function restores it. Game thread.
    static void SetOverride(FFactory Factory);
};
