// The unit icosahedron the scenery rocks are cut from: its twelve vertex directions and twenty outward faces, and
// where a rock built on it reaches vertically.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <array>

// Unit vertex directions, in the order the faces index them.
const std::array<FKorvathCourseVector, 12>& GetRockVertexDirections();
const std::array<std::array<int, 3>, 20>& GetRockFaces();

// Height above the rock's centre of a vertex with direction Z component Dz, for height factor HeightFactor (m):
// the icosahedron squashed to 0.7 and raised by 0.4 of the factor.
inline double GetRockVertexHeight(double Dz, double HeightFactor)
{
    return (0.4 + 0.7 * Dz) * HeightFactor;
}

// The lowest vertex height of a rock of HeightFactor relative to its centre (m, negative: below it).
double GetRockLowestVertexHeight(double HeightFactor);
