// The night sky's stars: a fixed field of spheres on a dome over the track, the same in every run.
#pragma once

#include "Engine/Core/Transform.h"

#include <vector>

inline constexpr int KorvathStarCount = 420;
inline constexpr int KorvathStarSeed = 41723;

// The stars' instance transforms (cm, in the star component's space): on a 3500 m dome from 8.6 degrees above the
// horizon to 81 degrees, unrotated, uniformly scaled from 2.5 to 5.
std::vector<FTransform> BuildKorvathStarTransforms();
