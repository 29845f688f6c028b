/*
 * Supplies the rock shape as two shared constant tables and finds how low a squashed rock reaches.
 * The directions are built and normalised once, on first request, and callers get references to
 * that one copy. The faces refer to directions by position, so the two tables must be reordered
 * together.
 */
#include "Drovane/Environment/KorvathFacetedRock.h"

#include <algorithm>

namespace
{
constexpr double Phi = 1.618033988749895;

std::array<FKorvathCourseVector, 12> MakeDirections()
{
    std::array<FKorvathCourseVector, 12> Directions{{
        {-1, Phi, 0},
        {1, Phi, 0},
        {-1, -Phi, 0},
        {1, -Phi, 0},
        {0, -1, Phi},
        {0, 1, Phi},
        {0, -1, -Phi},
        {0, 1, -Phi},
        {Phi, 0, -1},
        {Phi, 0, 1},
        {-Phi, 0, -1},
        {-Phi, 0, 1},
    }};
    for (FKorvathCourseVector& Direction : Directions)
    {
        // Each raw corner has length sqrt(1 + Phi^2), about 1.902, so the components become about
        // 0.526 and 0.851.
        Direction = Direction * (1.0 / Length(Direction));
    }
    return Directions;
}
} // namespace

const std::array<FKorvathCourseVector, 12>& GetRockVertexDirections()
{
    static const std::array<FKorvathCourseVector, 12> Directions = MakeDirections();
    return Directions;
}

const std::array<std::array<int, 3>, 20>& GetRockFaces()
{
    static constexpr std::array<std::array<int, 3>, 20> Faces{{
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1},
    }};
    return Faces;
}

double GetRockLowestVertexHeight(double HeightFactor)
{
    double Lowest = 0.0;
    bool bFirst = true;
    for (const FKorvathCourseVector& Direction : GetRockVertexDirections())
    {
        const double Height = GetRockVertexHeight(Direction.Z, HeightFactor);
        // The first height replaces the initial 0, which would otherwise win whenever every height
        // is positive. For a factor of 100 the lowest vertex has Z -0.851 and gives about -19.5.
        Lowest = bFirst ? Height : std::min(Lowest, Height);
        bFirst = false;
    }
    return Lowest;
}
