/*
 * Chooses aim, intensity and range for each lamp of a list by a greedy, deterministic search over
 * sample points on the exhibition road. Samples and occluders are built first, then each lamp gets
 * a list of candidate aim points with the light each would cast on the samples. The aim, intensity
 * and range steps then run in that order, sharing one running array of lux per sample that each
 * step must keep equal to the current choices. Illuminance here is direct light only, and the lamp
 * formula itself ignores occlusion, so the solver pairs it with a cached visibility test.
 */
#include "Drovane/Course/KorvathRouteLampAiming.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathIlluminationSummary.h"
#include "Drovane/Course/KorvathOccluderSet.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr double DegreesToRadians = Pi / 180.0;
constexpr double SolverSampleSpacing = 2.0;    // m
// This and ConeRamp are precomputed for one cone shape, so they must change together with the 45
// and 30 degrees the solver writes into each lamp; otherwise candidate scores and
// ComputeLampIlluminance would disagree.
constexpr double Cos45 = 0.7071067811865476;   // outer edge of the solver's 45/30 degree cone
constexpr double ConeRamp = 6.292528739883944; // 1 / (cos 30 degrees - cos 45 degrees)
constexpr double ContributionFloor = 0.001;    // lux; smaller contributions do not score
constexpr double ExtendedRange = 70.0;         // m
constexpr int AimPasses = 5;
constexpr int IntensityPasses = 5;
// Upper bound on how many lamps can end with the longer range, since each round extends at most
// one.
constexpr int RangeExtensions = 4;
constexpr std::array<double, 6> IntensityScales{0.25, 0.35, 0.5, 0.65, 0.8, 1.0};

FKorvathCourseVector SamplePoint(const FKorvathLightingSample& Sample)
{
    return {Sample.X, Sample.Y, Sample.Z};
}

// Search state of one lamp, at the same index as the lamp itself. Contributions in the candidates
// are stored at scale 1, so the lamp's share of the lux array is its chosen contributions times
// Scale.
struct FLampWork
{
    std::vector<FKorvathAimCandidate> Candidates;
    // Index into Candidates; -1 until the first aim pass chooses, and for good when the lamp has
    // no candidates.
    std::int32_t Choice = -1;
    double Scale = 1.0;
};

// Light-to-sample visibility of every lamp, tested at most once per pair: lamps and occluders never move here.
class FVisibilityCache
{
public:
    // The occluders and samples are held by reference, so both must outlive the cache, and the
    // sample count must not change because it sets the row length of States.
    FVisibilityCache(const FKorvathOccluderSet& InOccluders, const std::vector<FKorvathLightingSample>& InSamples,
                     std::size_t LampCount)
        : Occluders(InOccluders), Samples(InSamples), States(LampCount * InSamples.size(), 0)
    {
    }

    // The result is stored per lamp index, not per light position, so Light must be the same point
    // on each call for a given lamp.
    bool IsVisible(std::size_t Lamp, const FKorvathCourseVector& Light, std::size_t Sample)
    {
        // One row of samples per lamp: with 1000 samples, lamp 2 and sample 5 use entry 2005.
        std::uint8_t& State = States[Lamp * Samples.size() + Sample];
        if (State == 0)
        {
            State = IsSegmentVisible(Occluders, Light, SamplePoint(Samples[Sample])) ? 1 : 2;
        }
        return State == 1;
    }

private:
    const FKorvathOccluderSet& Occluders;
    const std::vector<FKorvathLightingSample>& Samples;
    std::vector<std::uint8_t> States; // 0 untested, 1 visible, 2 blocked
};

// Illuminance of the lamp's bare beam (no cone) at every sample, 0 where the sample faces away or is hidden.
std::vector<double> ComputeBareIlluminance(const FKorvathRouteLamp& Lamp, std::size_t LampIndex,
                                           const std::vector<FKorvathLightingSample>& Samples,
                                           FVisibilityCache& Visibility)
{
    // Samples left at 0 are out of range, at a grazing angle or hidden, and are skipped by the
    // candidate search.
    std::vector<double> Bare(Samples.size(), 0.0);
    for (std::size_t K = 0; K < Samples.size(); ++K)
    {
        const FKorvathCourseVector V = SamplePoint(Samples[K]) - Lamp.Light;
        const double D = Length(V);
        if (D >= Lamp.Range)
        {
            continue;
        }
        const double Q = std::max(Dot(V * (-1.0 / D), Samples[K].Normal), 0.0);
        // The cheap incidence test runs first, so the segment test is spent only on samples that
        // could receive light.
        if (Q > 0.02 && Visibility.IsVisible(LampIndex, Lamp.Light, K))
        {
            const double Ratio = D / Lamp.Range;
            const double Falloff = 1.0 - Ratio * Ratio * Ratio * Ratio;
            // With 90000 cd, range 60 m, a sample 30 m away and facing the lamp: the ratio is 0.5,
            // the falloff 0.9375, and the result 90000 * 0.879 / 900, about 88 lux.
            Bare[K] = Q * Lamp.Intensity * Falloff * Falloff / std::max(D * D, 0.01);
        }
    }
    return Bare;
}

// Turns the bare illuminance into candidates: unit directions to the lit samples are computed
// once, then each candidate axis applies the cone to them and keeps only what it lights. Scoring
// can then add stored numbers without repeating geometry or visibility.
std::vector<FKorvathAimCandidate> BuildAimCandidates(const FKorvathRouteLamp& Lamp,
                                                     const std::vector<FKorvathLightingSample>& Samples,
                                                     const std::vector<double>& Bare)
{
    std::vector<std::int32_t> Lit;
    std::vector<FKorvathCourseVector> Directions;
    for (std::size_t J = 0; J < Samples.size(); ++J)
    {
        if (Bare[J] > 0.0)
        {
            const FKorvathCourseVector V = SamplePoint(Samples[J]) - Lamp.Light;
            Lit.push_back(static_cast<std::int32_t>(J));
            Directions.push_back(V * (1.0 / Length(V)));
        }
    }
    const double MinPitch = 12.0 * DegreesToRadians;
    const double MaxPitch = 70.0 * DegreesToRadians;
    std::vector<FKorvathAimCandidate> Candidates;
    // Ordinary road rows hold three samples, left, middle and right, so starting at 1 and stepping
    // by 6 takes the middle of every second row. Rows of four on the twin strips shift that
    // pattern.
    for (std::size_t K = 1; K < Samples.size(); K += 6)
    {
        if (!(Bare[K] > 0.0))
        {
            continue;
        }
        const FKorvathLightingSample& S = Samples[K];
        const FKorvathCourseVector V = SamplePoint(S) - Lamp.Light;
        const double D = Length(V);
        // A positive bare value implies a non-zero distance, so the division is defined. A light
        // 10 m above a sample 20 m away gives 30 degrees and passes; at 60 m it gives about 9.6
        // degrees and is rejected.
        const double Pitch = std::asin((Lamp.Light.Z - S.Z) / D);
        // Share of the direction that runs horizontally along the lamp's yaw; it is negative for
        // samples behind the tower, which the test below rejects.
        const double Facing = (V.X * std::cos(Lamp.Yaw) + V.Y * std::sin(Lamp.Yaw)) / D;
        if (Pitch < MinPitch || Pitch > MaxPitch || Facing < 0.12)
        {
            continue;
        }
        FKorvathAimCandidate& C = Candidates.emplace_back();
        // Samples float 0.04 m off the ground along the normal; taking that off puts the aim point
        // back on the surface.
        C.Point = SamplePoint(S) - S.Normal * 0.04;
        C.Normal = S.Normal;
        const FKorvathCourseVector ToPoint = C.Point - Lamp.Light;
        const FKorvathCourseVector Axis = ToPoint * (1.0 / Length(ToPoint));
        for (std::size_t I = 0; I < Lit.size(); ++I)
        {
            // The squared ramp is 0 at 45 degrees off the axis and 1 from 30 degrees inward; at
            // 37.5 degrees it is about 0.54, or 0.29 once squared.
            const double Cone = std::clamp((Dot(Directions[I], Axis) - Cos45) * ConeRamp, 0.0, 1.0);
            const float Value = static_cast<float>(Bare[static_cast<std::size_t>(Lit[I])] * Cone * Cone);
            if (Value > 0.0f)
            {
                C.SampleIndices.push_back(Lit[I]);
                C.Contributions.push_back(Value);
            }
        }
    }
    return Candidates;
}

// A negative scale takes a lamp out again. It must match the scale the lamp was added with, or its
// leftover light distorts the scores of the others.
void AddContributions(std::vector<double>& Lux, const FKorvathAimCandidate& C, double Scale)
{
    for (std::size_t I = 0; I < C.SampleIndices.size(); ++I)
    {
        Lux[static_cast<std::size_t>(C.SampleIndices[I])] += Scale * static_cast<double>(C.Contributions[I]);
    }
}

// Value of aiming at the candidate: the area-weighted rise in utility over the light of the other
// lamps, less a penalty for crowding their aims. Lux must not include this lamp's own light when
// this is called.
double ScoreAim(const FKorvathAimCandidate& C, std::size_t LampIndex, const std::vector<FLampWork>& Work,
                const std::vector<double>& Lux, const std::vector<FKorvathLightingSample>& Samples)
{
    double Score = 0.0;
    for (std::size_t Other = 0; Other < Work.size(); ++Other)
    {
        // Lamps without a choice yet exert no push, so in the first pass a lamp only avoids those
        // placed before it.
        if (Other == LampIndex || Work[Other].Choice < 0)
        {
            continue;
        }
        const double R = Length(Work[Other].Candidates[static_cast<std::size_t>(Work[Other].Choice)].Point - C.Point);
        if (R < 5.0)
        {
            // Aim points 4 m apart cost 25000 and 3 m apart cost 100000, so close aims are
            // discouraged steeply but not forbidden.
            Score -= 25000.0 * (5.0 - R) * (5.0 - R);
        }
    }
    double Gain = 0.0;
    for (std::size_t I = 0; I < C.SampleIndices.size(); ++I)
    {
        const double Value = C.Contributions[I];
        if (Value > ContributionFloor)
        {
            const std::size_t K = static_cast<std::size_t>(C.SampleIndices[I]);
            Gain += (IlluminanceUtility(Lux[K] + Value) - IlluminanceUtility(Lux[K])) * Samples[K].AreaWeight;
        }
    }
    return Score + Gain;
}

// Penalty of road below 30 lux (strong) and above 120 lux (mild) where the candidate lights, at one scale.
double ScoreIntensity(const FKorvathAimCandidate& C, double Scale, const std::vector<double>& Lux,
                      const std::vector<FKorvathLightingSample>& Samples)
{
    double Penalty = 0.0;
    for (std::size_t I = 0; I < C.SampleIndices.size(); ++I)
    {
        const double Value = C.Contributions[I];
        if (Value > ContributionFloor)
        {
            const std::size_t K = static_cast<std::size_t>(C.SampleIndices[I]);
            const double X = Lux[K] + Scale * Value;
            const double Dark = std::max(30.0 - X, 0.0);
            const double Bright = std::max(X - 120.0, 0.0);
            // Being 10 lux short costs 16 * 100 = 1600 per square metre, the same as being 200 lux
            // over at 0.04 * 40000.
            Penalty += (16.0 * Dark * Dark + 0.04 * Bright * Bright) * Samples[K].AreaWeight;
        }
    }
    return -Penalty;
}

// Improves one lamp at a time while the others stand still: take its light out, score its
// candidates, put the winner back. Later passes let early lamps react to lamps chosen after them.
// All lamps count at scale 1 here.
void RunAimPasses(std::vector<FKorvathRouteLamp>& Lamps, std::vector<FLampWork>& Work,
                  const std::vector<std::size_t>& Order, std::vector<double>& Lux,
                  const std::vector<FKorvathLightingSample>& Samples)
{
    for (int Pass = 0; Pass < AimPasses; ++Pass)
    {
        for (const std::size_t L : Order)
        {
            FLampWork& W = Work[L];
            if (W.Candidates.empty())
            {
                continue;
            }
            if (W.Choice >= 0)
            {
                AddContributions(Lux, W.Candidates[static_cast<std::size_t>(W.Choice)], -1.0);
            }
            std::int32_t Best = 0;
            double BestScore = ScoreAim(W.Candidates[0], L, Work, Lux, Samples);
            for (std::size_t C = 1; C < W.Candidates.size(); ++C)
            {
                const double Score = ScoreAim(W.Candidates[C], L, Work, Lux, Samples);
                // The strict comparison keeps the earlier candidate on a tie, which makes the
                // outcome repeatable.
                if (Score > BestScore)
                {
                    BestScore = Score;
                    Best = static_cast<std::int32_t>(C);
                }
            }
            W.Choice = Best;
            const FKorvathAimCandidate& Chosen = W.Candidates[static_cast<std::size_t>(Best)];
            Lamps[L].Aim = Chosen.Point;
            Lamps[L].AimNormal = Chosen.Normal;
            AddContributions(Lux, Chosen, 1.0);
        }
    }
}

// Same remove, score and add back scheme as the aim passes, now over the fixed scales with the
// aims frozen. It relies on Scale starting at 1, the scale at which the aim passes left each lamp
// in Lux.
void RunIntensityPasses(std::vector<FLampWork>& Work, const std::vector<std::size_t>& Order, std::vector<double>& Lux,
                        const std::vector<FKorvathLightingSample>& Samples)
{
    for (int Pass = 0; Pass < IntensityPasses; ++Pass)
    {
        for (const std::size_t L : Order)
        {
            FLampWork& W = Work[L];
            if (W.Choice < 0)
            {
                continue;
            }
            const FKorvathAimCandidate& Chosen = W.Candidates[static_cast<std::size_t>(W.Choice)];
            AddContributions(Lux, Chosen, -W.Scale);
            double BestScale = IntensityScales[0];
            double BestScore = ScoreIntensity(Chosen, BestScale, Lux, Samples);
            for (std::size_t S = 1; S < IntensityScales.size(); ++S)
            {
                const double Score = ScoreIntensity(Chosen, IntensityScales[S], Lux, Samples);
                // On a tie the lower scale wins, because the scales are tried in ascending order.
                if (Score > BestScore)
                {
                    BestScore = Score;
                    BestScale = IntensityScales[S];
                }
            }
            W.Scale = BestScale;
            AddContributions(Lux, Chosen, W.Scale);
        }
    }
}

// Gains (lux, per sample) of giving a lamp the longer range, where the extra light is seen.
struct FRangeGain
{
    std::vector<std::int32_t> Samples;
    std::vector<double> Gains;
};

// Compares the lamp with a copy at 70 m range. Light is gained inside the old range too, since the
// falloff weakens: at 59 m the squared falloff rises from about 0.004 to 0.245. Aim and intensity
// must be final before this runs.
FRangeGain ComputeRangeGain(const FKorvathRouteLamp& Lamp, std::size_t LampIndex,
                            const std::vector<FKorvathLightingSample>& Samples, FVisibilityCache& Visibility)
{
    FKorvathRouteLamp Extended = Lamp;
    Extended.Range = ExtendedRange;
    FRangeGain Result;
    for (std::size_t K = 0; K < Samples.size(); ++K)
    {
        const double G = ComputeLampIlluminance(Extended, Samples[K]) - ComputeLampIlluminance(Lamp, Samples[K]);
        if (G > ContributionFloor && Visibility.IsVisible(LampIndex, Lamp.Light, K))
        {
            Result.Samples.push_back(static_cast<std::int32_t>(K));
            Result.Gains.push_back(G);
        }
    }
    return Result;
}

// Each round extends the one lamp whose extra light most helps poorly covered sections, then
// updates Lux so the next round sees the new state. It stops early when no lamp brings a
// worthwhile gain.
void ExtendRanges(std::vector<FKorvathRouteLamp>& Lamps, std::vector<double>& Lux,
                  const std::vector<FKorvathLightingSample>& Samples, FVisibilityCache& Visibility)
{
    std::vector<FRangeGain> Gains(Lamps.size());
    std::vector<bool> bGainKnown(Lamps.size(), false);
    for (int Extension = 0; Extension < RangeExtensions; ++Extension)
    {
        const FKorvathIlluminationSummary Summary = SummarizeRouteIllumination(Samples, Lux);
        std::size_t BestLamp = Lamps.size();
        double BestGain = 0.0;
        for (std::size_t L = 0; L < Lamps.size(); ++L)
        {
            if (!(Lamps[L].Range < ExtendedRange))
            {
                continue;
            }
            // A gain depends only on the lamp itself, so it stays valid when another lamp is
            // extended; only its weighting by coverage and Lux is redone each round.
            if (!bGainKnown[L])
            {
                Gains[L] = ComputeRangeGain(Lamps[L], L, Samples, Visibility);
                bGainKnown[L] = true;
            }
            double Gain = 0.0;
            for (std::size_t I = 0; I < Gains[L].Samples.size(); ++I)
            {
                const std::size_t K = static_cast<std::size_t>(Gains[L].Samples[I]);
                const std::int32_t Section = Samples[K].Section;
                // A sample outside the section slots has no coverage to go by; it counts as an unlit section.
                const double Coverage = HasIlluminationSectionSlot(Section)
                                            ? Summary.SectionCoverageAbove20[static_cast<std::size_t>(Section)]
                                            : 0.0;
                const double G = Gains[L].Gains[I];
                // Only light up to 30 lux counts, and only in sections below 0.8 coverage. A
                // sample at 25 lux gaining 10 counts as 5, which at coverage 0.5 is weighted by
                // 0.3 and its area.
                Gain += std::max(0.8 - Coverage, 0.0) * Samples[K].AreaWeight *
                        (std::min(Lux[K] + G, 30.0) - std::min(Lux[K], 30.0));
            }
            if (Gain > BestGain)
            {
                BestGain = Gain;
                BestLamp = L;
            }
        }
        if (BestLamp == Lamps.size() || BestGain < ContributionFloor)
        {
            return;
        }
        Lamps[BestLamp].Range = ExtendedRange;
        for (std::size_t I = 0; I < Gains[BestLamp].Samples.size(); ++I)
        {
            Lux[static_cast<std::size_t>(Gains[BestLamp].Samples[I])] += Gains[BestLamp].Gains[I];
        }
    }
}
} // namespace

// Direct light of one lamp at a sample, from cone, incidence and range falloff. It tests no
// occlusion, so callers that care must check visibility themselves.
double ComputeLampIlluminance(const FKorvathRouteLamp& Lamp, const FKorvathLightingSample& Sample)
{
    if (!Lamp.bEnabled)
    {
        return 0.0;
    }
    const FKorvathCourseVector V = SamplePoint(Sample) - Lamp.Light;
    const double D = Length(V);
    // Written as a negated range test so that a NaN distance also yields 0.
    if (!(D > 0.01 && D < Lamp.Range))
    {
        return 0.0;
    }
    const FKorvathCourseVector Beam = Lamp.Aim - Lamp.Light;
    const FKorvathCourseVector Axis = Beam * (1.0 / std::max(Length(Beam), 1e-12));
    const double Co = std::cos(Lamp.OuterConeDegrees * DegreesToRadians);
    const double Ci = std::cos(Lamp.InnerConeDegrees * DegreesToRadians);
    // The floor of 1e-4 keeps the division defined when inner and outer cone angles are equal; the
    // edge then becomes nearly hard.
    const double Cone = std::clamp((Dot(V * (1.0 / D), Axis) - Co) / std::max(Ci - Co, 1e-4), 0.0, 1.0);
    const double Incidence = std::max(Dot(V * (-1.0 / D), Sample.Normal), 0.0);
    const double Ratio = D / Lamp.Range;
    const double Falloff = 1.0 - Ratio * Ratio * Ratio * Ratio;
    return Lamp.Intensity * Cone * Cone * Incidence * Falloff * Falloff / (D * D);
}

// Diminishing return of light: 4 per lux up to 20, 1 up to 60, 0.12 up to 120, flat to 180, then
// falling. So 60 lux is worth 120, 120 lux 127.2, and 200 lux drops to 126.4.
double IlluminanceUtility(double Lux)
{
    const double Beyond = std::max(Lux - 180.0, 0.0);
    return 4.0 * std::min(Lux, 20.0) + std::min(std::max(Lux - 20.0, 0.0), 40.0) +
           0.12 * std::min(std::max(Lux - 60.0, 0.0), 60.0) - 0.002 * Beyond * Beyond;
}

// Walks the centreline segment by segment, cuts each into cells of at most Step metres and places
// a row of samples across the middle of each cell. A centreline of fewer than two points gives
// none.
std::vector<FKorvathLightingSample> BuildExhibitionLightSamples(const FKorvathCourseSurface& Surface, double Spacing)
{
    const FKorvathCenterline& Points = GetExhibitionCenterline();
    std::vector<FKorvathLightingSample> Samples;
    if (Points.size() <= 1)
    {
        return Samples;
    }
    const double Step = std::max(Spacing, 0.5);
    double Before = 0.0;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        const double SegmentLength = GetSegmentPlanLength(Points, I);
        // Cells restart at each segment and the last may be shorter: a 5 m segment at step 2 gives
        // cells of 2, 2 and 1 m, sampled at 1, 3 and 4.5 m. A zero-length segment gives no cell.
        for (std::int64_t M = 0; static_cast<double>(M) * Step < SegmentLength; ++M)
        {
            const double Station = static_cast<double>(M) * Step;
            const double Covered = std::min(SegmentLength - Station, Step);
            const FKorvathCenterlineFrame F =
                GetExhibitionCenterlineFrame(static_cast<std::int32_t>(I), Station + 0.5 * Covered);
            if (F.SegmentIndex < 0)
            {
                continue;
            }
            const std::int32_t Section = Points[static_cast<std::size_t>(F.SegmentIndex)].Section;
            // The twin strips of section 7 are sampled 0.08 m either side of each strip's middle.
            static constexpr std::array<double, 4> TwinOffsets{-0.98, -0.82, 0.82, 0.98};
            const std::array<double, 3> RoadOffsets{-0.36 * F.Width, 0.0, 0.36 * F.Width};
            const bool bTwin = Section == 7;
            const std::size_t Across = bTwin ? TwinOffsets.size() : RoadOffsets.size();
            for (std::size_t E = 0; E < Across; ++E)
            {
                const double Offset = bTwin ? TwinOffsets[E] : RoadOffsets[E];
                // The offset runs along the tangent turned a quarter turn to the left, so positive
                // offsets lie left of the direction of travel.
                const double X = F.X - Offset * F.Tangent.Y;
                const double Y = F.Y + Offset * F.Tangent.X;
                const FKorvathSurfaceSample Ground = SampleCourseSurface(Surface, X, Y, F.Z + 0.8);
                FKorvathLightingSample& S = Samples.emplace_back();
                // The sample is lifted 0.04 m off the ground along its normal; the solver's aim
                // points and its final reading at the aim depend on this same distance.
                S.X = X + 0.04 * Ground.Normal.X;
                S.Y = Y + 0.04 * Ground.Normal.Y;
                S.Z = Ground.Height + 0.04 * Ground.Normal.Z;
                S.Normal = Ground.Normal;
                // The cell's road area is shared equally by its row: 10 m wide and 2 m long with
                // three samples gives about 6.67 square metres each.
                S.AreaWeight = F.Width * Covered / static_cast<double>(Across);
                // Plan distance from the start of the whole centreline, not from the start of the
                // segment.
                S.SegmentStation = Before + Station + 0.5 * Covered;
                S.Section = Section;
            }
        }
        Before += SegmentLength;
    }
    return Samples;
}

// Overwrites cone, range, intensity and aim illuminance of each lamp, and the aim of those that
// have candidates. Light position, yaw and tower size must be set beforehand, as they are inputs
// to the search.
void SolveRouteLampAiming(std::vector<FKorvathRouteLamp>& Lamps, const FKorvathCourseSurface& ExhibitionSurface)
{
    if (Lamps.empty())
    {
        return;
    }
    const std::vector<FKorvathLightingSample> Samples =
        BuildExhibitionLightSamples(ExhibitionSurface, SolverSampleSpacing);
    const FKorvathOccluderSet Occluders = BuildLampOccluders(ExhibitionSurface, Lamps);
    FVisibilityCache Visibility(Occluders, Samples, Lamps.size());

    std::vector<FLampWork> Work(Lamps.size());
    for (std::size_t L = 0; L < Lamps.size(); ++L)
    {
        FKorvathRouteLamp& Lamp = Lamps[L];
        Lamp.OuterConeDegrees = 45.0;
        Lamp.InnerConeDegrees = 30.0;
        Lamp.Range = 60.0;
        Lamp.Intensity = Lamp.bLargeTower ? 120000.0 : 90000.0;
        const std::vector<double> Bare = ComputeBareIlluminance(Lamp, L, Samples, Visibility);
        Work[L].Candidates = BuildAimCandidates(Lamp, Samples, Bare);
    }

    // Lamps with the fewest candidates choose first, before more flexible lamps take up the road
    // they can reach. The stable sort keeps list order among equals, so results repeat.
    std::vector<std::size_t> Order(Lamps.size());
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    std::stable_sort(Order.begin(), Order.end(),
                     [&Work](std::size_t A, std::size_t B)
                     { return Work[A].Candidates.size() < Work[B].Candidates.size(); });

    std::vector<double> Lux(Samples.size(), 0.0);
    RunAimPasses(Lamps, Work, Order, Lux, Samples);
    RunIntensityPasses(Work, Order, Lux, Samples);
    for (std::size_t L = 0; L < Lamps.size(); ++L)
    {
        // Moves the chosen scale into the lamp itself, matching what Lux already holds. This must
        // come before the range step, which computes its gains from the lamp's intensity.
        Lamps[L].Intensity *= Work[L].Scale;
    }
    ExtendRanges(Lamps, Lux, Samples, Visibility);

    for (FKorvathRouteLamp& Lamp : Lamps)
    {
        // Reads the lamp's own light at its aim point, lifted like the road samples, after
        // intensity and range are final. Light from other lamps is not included.
        FKorvathLightingSample AtAim;
        AtAim.X = Lamp.Aim.X + 0.04 * Lamp.AimNormal.X;
        AtAim.Y = Lamp.Aim.Y + 0.04 * Lamp.AimNormal.Y;
        AtAim.Z = Lamp.Aim.Z + 0.04 * Lamp.AimNormal.Z;
        AtAim.Normal = Lamp.AimNormal;
        Lamp.AimIlluminance = ComputeLampIlluminance(Lamp, AtAim);
    }
}
