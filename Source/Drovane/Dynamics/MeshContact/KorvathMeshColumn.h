// One ground column of the mesh contact: a plan point standing for a plan area, with its solid intervals.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathColumnInterval.h"

#include <vector>

struct FKorvathMeshColumn
{
    double X = 0.0;                                // m, world
    double Y = 0.0;                                // m, world
    double Weight = 0.0;                           // m^2: the plan area the column stands for
    std::vector<FKorvathColumnInterval> Intervals; // lowest first; a kept column has at least one
};
