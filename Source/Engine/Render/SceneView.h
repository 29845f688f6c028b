// One camera's view of the world: the engine frame (X forward, Y right, Z up, left-handed) maps to GL clip space
// as view Y -> clip x, view Z -> clip y, view X -> depth, a rotation of the axes, so nothing is mirrored and a
// triangle that faces the camera under the engine's winding rule stays front-facing (counter-clockwise on
// screen). Positions go to the GPU relative to the view origin so float precision holds far from the world origin.
#pragma once

#include "Engine/Core/Matrix.h"
#include "Engine/Core/Rotator.h"
#include "Engine/Core/Vector.h"
#include "Engine/Core/Vector2D.h"

#include <array>
#include <cstdint>

struct FSceneView
{
    FVector Origin = FVector::ZeroVector; // cm, world
    FRotator Rotation;                    // degrees
    float FieldOfView = 90.0f;            // degrees, horizontal
    std::int32_t Width = 1920;            // pixels
    std::int32_t Height = 1080;           // pixels
    double NearPlane = 10.0;              // cm
    double FarPlane = 2.0e7;              // cm: beyond the star field and the farthest scenery

    // View-relative world (world minus Origin) to clip space, in the engine's row-vector form.
    FMatrix GetRelativeWorldToClip() const;
    // World to clip space.
    FMatrix GetWorldToClip() const;
    // Pixel position (X right, Y down from the top-left corner) of a world point; false when the point is behind
    // the near plane or off the screen.
    bool ProjectWorldToScreen(const FVector& WorldPosition, FVector2D& OutPixel) const;
    // The world direction through the centre of a pixel (X right, Y down).
    FVector DeprojectPixel(double PixelX, double PixelY) const;
};

// A matrix in the column-major float layout GL's uniforms take; row-vector engine matrices upload unchanged
// because GL reads their rows as columns, which is their transpose, the column-vector form.
std::array<float, 16> ToGlMatrix(const FMatrix& Matrix);
