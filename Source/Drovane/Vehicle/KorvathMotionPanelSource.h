// The HUD as the vehicle's motion report sees it: the layout record of the motion panel it drew, with its frame
// counts ("frames", "overlapFrames").
#pragma once

#include "Engine/Core/Json.h"

class IKorvathMotionPanelSource
{
public:
    virtual FJsonObject BuildMotionPanelLayoutJson() const = 0;

protected:
    ~IKorvathMotionPanelSource() = default;
};
