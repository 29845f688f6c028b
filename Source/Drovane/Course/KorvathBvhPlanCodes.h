// The plan bounds of one triangle of the bounding-volume tree's order, coded against its leaf's bounds so that a
// box query reads a leaf's triangles in one small run before it reads any of their planes.
#pragma once

#include <cstdint>

// Codes of a bound v in the leaf [L0, L1] (its stored float bounds) are taken from f(v) = (v - L0) * S with
// S = 254 / max(L1 - L0, 1e-6); f rises with v, so f(v) < f(q) proves v < q and f(v) > f(q) proves v > q. S is
// positive and finite on every leaf, so a query's coded box needs no special case.
struct FKorvathBvhPlanCodes
{
    std::uint8_t MinX = 255; // floor of f(MinX) of the plane bounds, at most 255; 255 for a triangle with no plane
    std::uint8_t MaxX = 0;   // ceiling of f(MaxX), at least 0; 0 for a triangle with no plane
    std::uint8_t MinY = 255;
    std::uint8_t MaxY = 0;
};

// Least extent (m) a scale is taken from.
inline constexpr double KorvathBvhPlanCodeMinExtent = 1e-6;

// The scale S of one axis of a leaf.
inline double GetBvhPlanCodeScale(double LeafMin, double LeafMax)
{
    const double Extent = LeafMax - LeafMin;
    return 254.0 / (KorvathBvhPlanCodeMinExtent < Extent ? Extent : KorvathBvhPlanCodeMinExtent);
}
