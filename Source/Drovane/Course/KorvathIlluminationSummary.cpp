/*
 * Reduces one lux value per road sample to order statistics, area-weighted means and coverage
 * shares, for the whole route and by section. The percentiles come from a sorted copy and count
 * each sample once, while means and coverages weigh it by its road area, so the two groups can
 * differ where sample areas do. One pass gathers the sums and the divisions follow it.
 */
#include "Drovane/Course/KorvathIlluminationSummary.h"

#include <algorithm>
#include <vector>

FKorvathIlluminationSummary SummarizeRouteIllumination(std::span<const FKorvathLightingSample> Samples,
                                                       std::span<const double> Values)
{
    FKorvathIlluminationSummary Summary;
    Summary.SampleCount = static_cast<std::int32_t>(Samples.size());
    if (Samples.empty() || Values.size() != Samples.size())
    {
        return Summary;
    }
    // Sorts a copy, because the loop below still pairs Values[I] with Samples[I].
    std::vector<double> Sorted(Values.begin(), Values.end());
    std::sort(Sorted.begin(), Sorted.end());
    const std::size_t N = Sorted.size();
    Summary.MinLux = Sorted.front();
    // The divisions round down, which keeps each index below N: 25 samples read positions 2, 12
    // and 23.
    Summary.P10Lux = Sorted[N / 10];
    Summary.MedianLux = Sorted[N / 2];
    Summary.P95Lux = Sorted[95 * N / 100];
    Summary.MaxLux = Sorted.back();

    double Weighted = 0.0;
    double Above10 = 0.0;
    double Above20 = 0.0;
    double Above50 = 0.0;
    std::array<double, KorvathIlluminationSectionSlots> SectionWeighted{};
    for (std::size_t I = 0; I < N; ++I)
    {
        const double Area = Samples[I].AreaWeight;
        const double Value = Values[I];
        Summary.TotalArea += Area;
        Weighted += Value * Area;
        Above10 += Value >= 10.0 ? Area : 0.0;
        Above20 += Value >= 20.0 ? Area : 0.0;
        Above50 += Value >= 50.0 ? Area : 0.0;
        const std::int32_t Section = Samples[I].Section;
        if (HasIlluminationSectionSlot(Section))
        {
            const std::size_t Slot = static_cast<std::size_t>(Section);
            Summary.SectionArea[Slot] += Area;
            SectionWeighted[Slot] += Value * Area;
            // Holds square metres until the last loop divides it by the section's area.
            Summary.SectionCoverageAbove20[Slot] += Value >= 20.0 ? Area : 0.0;
        }
    }
    // With no area at all, the mean and coverages keep their zeros instead of dividing by zero.
    if (Summary.TotalArea > 0.0)
    {
        Summary.MeanLux = Weighted / Summary.TotalArea;
        Summary.CoverageAbove10 = Above10 / Summary.TotalArea;
        Summary.CoverageAbove20 = Above20 / Summary.TotalArea;
        Summary.CoverageAbove50 = Above50 / Summary.TotalArea;
    }
    for (std::size_t Slot = 0; Slot < Summary.SectionArea.size(); ++Slot)
    {
        if (Summary.SectionArea[Slot] > 0.0)
        {
            Summary.SectionMeanLux[Slot] = SectionWeighted[Slot] / Summary.SectionArea[Slot];
            Summary.SectionCoverageAbove20[Slot] /= Summary.SectionArea[Slot];
        }
        else
        {
            Summary.SectionCoverageAbove20[Slot] = 0.0;
        }
    }
    return Summary;
}
