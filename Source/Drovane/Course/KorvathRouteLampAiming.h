// Finishing the exhibition's route lamps: the illumination model of one lamp at one road sample, the value of a
// lux level, the exhibition's road samples, and the greedy solver that picks each lamp's aim, intensity and range.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathLightingSample.h"
#include "Drovane/Course/KorvathRouteLamp.h"

#include <cstdint>
#include <vector>

// One possible aim of one lamp and the light it would add to the road samples, kept only where it is not zero.
struct FKorvathAimCandidate
{
    FKorvathCourseVector Point;              // m, on the road surface
    FKorvathCourseVector Normal{0, 0, 1};    // unit surface normal at Point
    std::vector<std::int32_t> SampleIndices; // road samples lit by this aim, ascending
    std::vector<float> Contributions;        // lux added at each of SampleIndices
};

// Illuminance (lux) of the lamp at the sample; 0 for a disabled lamp, at the lamp or at or beyond its range.
double ComputeLampIlluminance(const FKorvathRouteLamp& Lamp, const FKorvathLightingSample& Sample);

// The value of lux on the road: steep up to 20, then slope 1 to 60, 0.12 to 120, flat to 180, falling beyond.
double IlluminanceUtility(double Lux);

// Road samples of the exhibition, three across the road (four on the twin strips) every Spacing (at least 0.5) m;
// SegmentStation runs along the whole loop.
std::vector<FKorvathLightingSample> BuildExhibitionLightSamples(const FKorvathCourseSurface& Surface, double Spacing);

// Chooses aim points, intensities and ranges of the lamps in place; Light, Yaw and the towers stay.
void SolveRouteLampAiming(std::vector<FKorvathRouteLamp>& Lamps, const FKorvathCourseSurface& ExhibitionSurface);
