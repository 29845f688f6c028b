// The fixed catalogue of drivable tracks: each entry ties a track id (also the course layout id) to its map and to
// the name and blurb the track selector shows; with the look-ups by id and by loaded map name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One catalogue entry.
struct FKorvathTrackDefinition
{
    std::string Id;          // track id, equal to the course layout id ("exhibition", ...)
    std::string MapPath;     // long package name of the track's map ("/Game/Maps/VehicleExhibition")
    std::string DisplayName; // Spanish source text of the track's name; shown through Localize
    std::string Description; // Spanish source text of the one-line description; shown through Localize
};

// The three entries in the order the selector shows them (index 0 is its fallback). Built on first use,
// thread-safe, never changed afterwards.
const std::vector<FKorvathTrackDefinition>& GetTrackCatalog();

// The first entry whose id equals Id ignoring ASCII case, or null.
const FKorvathTrackDefinition* FindTrackById(std::string_view Id);

// The entry whose map is named by MapName: its part after the last '/' equals the map's short name, or ends with
// '_' and that name (a play-in-editor prefix), ignoring ASCII case. Null when none matches.
const FKorvathTrackDefinition* FindTrackByMap(std::string_view MapName);
