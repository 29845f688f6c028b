// The volume a projection keeps: the six planes of GL's clip cube (-w <= x, y, z <= w) taken back through a
// row-vector matrix into the space the matrix starts from, so that a box in that space can be tested before it is
// drawn. Works for perspective views and for the sun's orthographic shadow map alike.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Matrix.h"

#include <array>

class FClipVolume
{
public:
    // The volume of ToClip (a point P of the source space goes to clip space as P * ToClip).
    explicit FClipVolume(const FMatrix& ToClip);

    // False only when the whole box lies outside one plane, so a box any of whose points the projection keeps is
    // never refused; boxes near a corner of the volume may be kept without being seen. An invalid box is outside.
    bool Intersects(const FBox& Box) const;

private:
    struct FPlane
    {
        FVector Normal; // unit, pointing into the volume
        double Offset = 0.0;
    };
    std::array<FPlane, 6> Planes;
};
