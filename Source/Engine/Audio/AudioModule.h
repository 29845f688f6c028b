// Start-up of the audio layer for a running game: the main device (the sound card, or the null output for
// headless runs, -NoSound, or when no card opens) and its per-frame game-thread update, bound to the frame hooks.
#pragma once

struct FAudioModule
{
    // Starts the main device and binds its update (playback events, focus volume) to the start of every frame.
    // Call once from the game's module start-up, before the game instance exists: sounds start in its Init and in
    // the first map's begin-play. Headless means -Headless or no display, as the application decides. False when
    // not even the null output could start.
    [[nodiscard]] static bool Startup();
    // Unbinds and stops the main device.
    static void Shutdown();
};
