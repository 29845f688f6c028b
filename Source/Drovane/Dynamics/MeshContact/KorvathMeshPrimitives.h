// Small building blocks of the mesh contact's connectivity work: union-find, adjacency counting, 1e-8 m
// quantisation and the key hashes of its standard maps.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshTriangle.h"
#include "Drovane/Dynamics/MeshContact/KorvathTriangleAdjacency.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Root of I's set; every visited entry is pointed at its grandparent on the way (path halving).
std::int32_t FindRoot(std::vector<std::int32_t>& Parents, std::int32_t I);

// Counts the touch of mesh triangles A and B in the higher one's list when both carry the same surface source,
// slab thickness and bottom plane and their plan boxes overlap within 1e-9 m. Nothing when A == B.
void RecordTriangleAdjacency(std::span<const FKorvathMeshTriangle> Triangles,
                             std::vector<std::vector<FKorvathTriangleAdjacency>>& Adjacency, std::size_t A,
                             std::size_t B);

// A float-to-integer conversion defined for every input: out-of-range values saturate, NaN gives the lowest.
std::int64_t SaturatingInt64(double Value);

// Each coordinate to floor(1e8 x): 1e-8 m cells.
std::array<std::int64_t, 3> QuantisePoint(const FKorvathCourseVector& Point);

// Hash combining of the words' 64-bit FNV-1a hashes, for maps keyed by quantised points and by edges.
std::uint64_t HashKeyWords(std::span<const std::int64_t> Words);
