// Start-up of the input layer for a running game: native events go to the input system, and at the start of every
// frame the window focus, the keys, the mouse and the first gamepad reach player controller 0. Real gamepads are
// read in windowed runs; a headless run has none.
#pragma once

struct FInputModule
{
    // Binds to the frame hooks; call once from the game's module start-up.
    static void Startup();
    // Unbinds and lets go of the gamepads.
    static void Shutdown();
};
