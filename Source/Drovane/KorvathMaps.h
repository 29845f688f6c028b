// The code-built maps of the game: one driving map per course, each with its environment actor and the driving game
// mode, and the start map with the start-screen game mode.
#pragma once

#include "Drovane/Shared/KorvathMapNames.h"

// Registers the three driving maps, and the start map when none is registered yet. Game thread; may be called again.
void RegisterKorvathMaps();
