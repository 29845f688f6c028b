// How a boulder mesh is fitted into the bounds of a faceted rock that it stands in for. Boxes and transforms are
// in cm, in the space the rock's bounds are given in.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Transform.h"

#include <cstdint>
#include <optional>

// The yaw (degrees, [0, 360)) of the RockIndex-th boulder on the obstacle course: steps of 137.507764 degrees
// from 23, so that neighbouring rocks never show the same face.
double GetBoulderYawDegrees(std::int32_t RockIndex);

// The boulder turned about the vertical by YawDegrees, scaled evenly in X and Y so that its turned bounds fit the
// rock's horizontally, stretched in Z to the rock's height, its turned bounds centred on the rock's. Nullopt when
// either box is invalid, has no extent on an axis or is not finite.
std::optional<FTransform> FitTurnedBoulder(const FBox& Rock, const FBox& Boulder, double YawDegrees);

// The boulder unturned, each axis scaled to the rock's size, its bounds centred on the rock's. Nullopt as above.
std::optional<FTransform> FitBoulder(const FBox& Rock, const FBox& Boulder);
