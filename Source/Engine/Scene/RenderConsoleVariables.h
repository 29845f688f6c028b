// The renderer settings game code sets and reads by name ("r.VolumetricFog", ...), registered in the console
// variable registry with the values they start from.
#pragma once

// Registers every such variable; calling it again leaves existing values alone. Game thread.
void RegisterRenderConsoleVariables();
