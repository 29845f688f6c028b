// Per-triangle plane and edge identities of the shared adjacency index used by the mesh contact.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"

#include <array>
#include <cstdint>

struct FKorvathTriangleEdgeRecord
{
    FKorvathCourseVector Normal; // unit normal, z >= 0; the raw cross product when bNormalValid is 0
    double PlaneOffset = 0.0;    // m, Normal . V0; 0 when bNormalValid is 0
    double MinX = 0.0;           // m, plan bounds of the vertices (not widened)
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    std::array<std::int32_t, 3> EdgeIds{}; // edge i runs from vertex i to vertex (i + 1) mod 3
    std::uint8_t EdgeFlags = 0;            // bit i: edge i runs from the larger to the smaller endpoint of its key
    std::uint8_t bNormalValid = 0;         // 1 when the cross product's z part is at least 1e-12 in magnitude
};
