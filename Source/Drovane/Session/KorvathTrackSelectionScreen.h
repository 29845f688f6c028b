// A player controller that can bring up the track selection in place, so that the session returns to it without
// travelling to the start map.
#pragma once

class IKorvathTrackSelectionScreen
{
public:
    virtual void ShowTrackSelection() = 0;

protected:
    ~IKorvathTrackSelectionScreen() = default;
};
