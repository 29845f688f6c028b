// A point or spot lamp that may light one volume of thruster vapour, and the order the vapour takes them in.
#pragma once

#include <cstdint>
#include <vector>

struct FKorvathRcsLightCandidate
{
    std::int32_t SourceIndex = -1; // into the vehicle's gathered light sources
    double Score = 0.0;            // luminance over squared distance (cm^-2); higher lights the vapour more
};

// Highest score first. Lamps of equal score keep the order they were gathered in, so the same scene always fills
// the vapour's light slots the same way.
void SortRcsLightCandidates(std::vector<FKorvathRcsLightCandidate>& Candidates);
