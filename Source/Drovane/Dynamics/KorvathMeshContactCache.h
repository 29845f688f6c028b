// The per-wheel cache of the mesh contact solver (prepared geometry, its history and the cell-result
// cache). The vehicle model only holds it through a shared handle; the solver that fills it defines it.
#pragma once

struct FKorvathMeshContactCache;
