// The statistics of a lighting estimate over a course's road samples, overall and per section; shared by the lamp
// aiming and the lighting report.
#pragma once

#include "Drovane/Course/KorvathLightingSample.h"

#include <array>
#include <cstdint>
#include <span>

inline constexpr int KorvathIlluminationSectionSlots = 23; // sections 0..22; no course has more

struct FKorvathIlluminationSummary
{
    std::int32_t SampleCount = 0;
    double TotalArea = 0.0;                                                       // m^2
    double MinLux = 0.0;                                                          // lux
    double MeanLux = 0.0;                                                         // lux, area-weighted
    double P10Lux = 0.0;                                                          // lux, sorted value at n/10
    double MedianLux = 0.0;                                                       // lux, sorted value at n/2
    double P95Lux = 0.0;                                                          // lux, sorted value at 95 n/100
    double MaxLux = 0.0;                                                          // lux
    double CoverageAbove10 = 0.0;                                                 // 0..1 of TotalArea at 10 lux or more
    double CoverageAbove20 = 0.0;                                                 // 0..1
    double CoverageAbove50 = 0.0;                                                 // 0..1
    std::array<double, KorvathIlluminationSectionSlots> SectionArea{};            // m^2
    std::array<double, KorvathIlluminationSectionSlots> SectionMeanLux{};         // lux, 0 for an empty section
    std::array<double, KorvathIlluminationSectionSlots> SectionCoverageAbove20{}; // 0..1 of the section's area
};

// Summary of one value (lux) per sample. Without samples, or with a value count that differs from the sample
// count, only SampleCount is set. A sample whose section has no slot counts in the totals only.
FKorvathIlluminationSummary SummarizeRouteIllumination(std::span<const FKorvathLightingSample> Samples,
                                                       std::span<const double> Values);

// Whether the section index has a slot in the per-section arrays.
inline bool HasIlluminationSectionSlot(std::int32_t Section)
{
    return Section >= 0 && Section < KorvathIlluminationSectionSlots;
}
