// Finds sound waves by the game's asset paths. "/Game/<folder>/<Name>.<Name>" (or without the ".<Name>") is the
// file <root>/<folder>/<Name>.wav under the first content root that has it: the build's generated content (the
// stand-in soundtracks), then the project's Content folder. Loaded waves are shared by every caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class USoundWave;

struct FSoundWaveLoader
{
    // The wave at ObjectPath, loaded once and then kept; nullptr when the path is malformed or no root has a
    // readable wave there. The object is named after the asset ("Track03"). Game thread.
    static USoundWave* Load(std::string_view ObjectPath);

    // The file the path maps to under the first root where it exists; empty when none has it.
    static std::string ResolveFilePath(std::string_view ObjectPath);

    // The roots searched, in order. Setting an empty list restores the default roots; the cache is dropped.
    static std::vector<std::string> GetContentRoots();
    static void SetContentRoots(std::vector<std::string> Roots);
};
