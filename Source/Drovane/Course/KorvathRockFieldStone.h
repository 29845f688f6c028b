// The polygonal stones of the obstacle course's rock field: a Voronoi tiling of the field, inset into stones with
// small gaps, each a truncated pyramid. Stones live in section coordinates (station, lateral offset, height).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct FKorvathStoneVertex
{
    double Station = 0.0; // m along the section
    double Lateral = 0.0; // m, positive to the left of the road direction
    double Z = 0.0;       // m
};

struct FKorvathRockFieldStone
{
    bool bValid = false;                                // the cell has 3..12 vertices
    std::int32_t Row = -1;                              // seed row; -1 in an empty record
    std::int32_t Column = -1;                           // seed column 0..2; -1 in an empty record
    std::int32_t VertexCount = 0;                       // vertices in each polygon; 0 when not valid
    double MinX = 0.0;                                  // m, station bounds of the base polygon
    double MaxX = 0.0;                                  // m
    double MinY = 0.0;                                  // m, lateral bounds of the base polygon
    double MaxY = 0.0;                                  // m
    double Height = 0.0;                                // m, TopZ - 0.12
    double CentroidX = 0.0;                             // m, station of the base polygon's area centroid
    double CentroidY = 0.0;                             // m, lateral offset of the centroid
    double TopZ = 0.0;                                  // m, apex height
    std::array<FKorvathStoneVertex, 12> BaseVertices{}; // counter-clockwise, z 0.12
    std::array<FKorvathStoneVertex, 12> TopVertices{};
};

// Rows of three stones in the rock field of a section of length L (m); at least 1.
int GetRockFieldRowCount(double L);

// Station (m) where the rock field of a section of length L ends; it starts at L / 2.
double GetRockFieldEnd(double L);

// Whether station S lies in the rock field zone of a section of length L (m).
bool IsInRockField(double S, double L);

// The calling thread's stones for a section of length L, rebuilt when L differs from the last call on this thread.
const std::vector<FKorvathRockFieldStone>& GetRockFieldStones(double L);

// A copy of the first valid stone whose base polygon contains (S, Y), or the empty record.
FKorvathRockFieldStone GetRockFieldStone(double S, double Y, double L);

// Raises Height to the highest stone face above the plan point (S, Y); callers start at 0.12 (road level).
void GetStoneHeightAt(const FKorvathRockFieldStone& Stone, double S, double Y, double& Height);

// Raises Slope to the steepest face slope (rise over run) of the stone; callers start at 0.
void GetStoneMaxSlope(const FKorvathRockFieldStone& Stone, double& Slope);

// Builds the stones of a section of length L; GetRockFieldStones caches this per thread.
std::vector<FKorvathRockFieldStone> BuildRockFieldStones(double L);
