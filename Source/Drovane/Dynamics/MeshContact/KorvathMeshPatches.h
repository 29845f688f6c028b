// Joining the triangles of a prepared mesh-contact set into patches (connected pieces of one kind of slab),
// their open edges in plan view, and the per-patch byte masks of the cells near those edges.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshPatch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Largest mask the solver builds (bytes); larger grids answer boundary questions from the segments.
inline constexpr std::uint64_t KorvathBoundaryMaskLimit = 1048576;

// Most keys of the owner-row lookup (triangles of a group) and of the edge-id lookup (three per member of a patch);
// larger groups and patches are joined and bounded from their vertices. It is the key count that a 16 MiB
// open-addressing index of 24-byte slots (two per key) and 128-byte edge slots (six per key) holds.
inline constexpr std::size_t KorvathPatchLookupKeys = 5461;

// The plan segment (X1, Y1)-(X2, Y2) meets the closed box [MinX, MaxX] x [MinY, MaxY]. The segment itself is
// tested, not its bounding box: a long diagonal edge must not count as near every cell of its box.
bool SegmentMeetsBox(const std::array<double, 4>& Segment, double MinX, double MinY, double MaxX, double MaxY);

// Three-way lexicographic order of two quantised points (x, then y, then z): -1, 0 or 1.
int CompareQuantisedPoints(const std::array<std::int64_t, 3>& A, const std::array<std::int64_t, 3>& B);

// Fills Cache.Patches from Cache.MeshTriangles (each patch's members ascending, its coplanar and manifold flags and
// its open edges), Cache.TrianglePatch and Cache.CommonOwner. bHasCellRange: the caller fixed the cell range.
void BuildMeshPatches(FKorvathMeshContactCache& Cache, bool bHasCellRange);

// Marks, per patch, the cells of the Nx x Ny range within Pad cells of one of its open edges (patch-major bytes).
// False (masks empty) for an empty or unrepresentable grid, more than ByteLimit bytes, or a non-finite edge.
bool RasterisePatchBoundaryMasks(std::span<const FKorvathMeshPatch> Patches, std::int32_t Nx, std::int32_t Ny,
                                 std::int32_t CellMinX, std::int32_t CellMinY, double CellSize, std::int32_t Pad,
                                 std::vector<std::uint8_t>& Masks, std::uint64_t ByteLimit);
