// One result of the track selector's input test: what was checked, which card it found and whether it passed.
#pragma once

#include <string>

struct FKorvathSelectionInputCheck
{
    std::string Name;            // the check's label
    std::string SelectedTrackId; // id of the card selected when the check was taken; empty without a selector
    bool bPassed = false;
    bool bContinuing = false; // the controller had accepted a track or was leaving the welcome
};
