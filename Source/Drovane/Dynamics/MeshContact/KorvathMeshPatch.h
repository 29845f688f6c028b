// An edge-connected group of mesh triangles of a prepared mesh-contact set.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

struct FKorvathMeshPatch
{
    std::vector<std::size_t> Members;            // mesh-triangle ids, ascending
    bool bCoplanar = true;                       // every member lies in the reference triangle's plane
    bool bManifold = true;                       // no edge of the patch is used by more than two members
    std::size_t Reference = 0;                   // the lowest member id
    std::vector<std::array<double, 4>> Boundary; // plan segments (x1, y1, x2, y2), m, of edges used once
};
