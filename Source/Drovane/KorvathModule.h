// The game module's start-up: what must be in place before the game instance exists.
#pragma once

struct FKorvathModule
{
    // Loads the language setting (and with it the engine's language and locale) and registers the game's
    // code-built maps. Once per process, after the command line is set. The module has no shut-down work.
    static void StartupModule();
};
