/*
 * Computes the obstacle height at station S along a section of length L and offset Y across it.
 * The course kind picks one of three formula sets, the section number picks the formula, and
 * sections without one give zero. Many shapes are multiplied by a factor that falls to zero at
 * both section ends, so they start and finish without a step. The roller table serves both the
 * height formula and outside callers, and the jump gap test tells other code which centreline
 * segments to leave out.
 */
#include "Drovane/Course/KorvathFeatureHeight.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseMath.h"
#include "Drovane/Course/KorvathRockFieldStone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double Pi = std::numbers::pi;

// Neighbouring rollers touch: 0.78 + 0.18 and 1.14 - 0.18 both give 0.96. The row fills stations
// 0.60 to 14.40, the same span as GetRollerHill, so a changed station or radius opens a gap or an
// overlap.
constexpr FKorvathRoller Rollers[KorvathRollerCount] = {
    {0.78, 0.18, 0},  {1.14, 0.18, 0},  {1.50, 0.18, 0},  {1.86, 0.18, 0},  {2.22, 0.18, 0},  {2.64, 0.24, 8},
    {3.12, 0.24, 8},  {3.60, 0.24, 8},  {4.08, 0.24, 8},  {4.56, 0.24, 8},  {5.08, 0.28, 0},  {5.64, 0.28, 0},
    {6.20, 0.28, 0},  {6.76, 0.28, 0},  {7.32, 0.28, 0},  {7.80, 0.20, 8},  {8.20, 0.20, 8},  {8.60, 0.20, 8},
    {9.00, 0.20, 8},  {9.40, 0.20, 8},  {9.86, 0.26, 0},  {10.38, 0.26, 0}, {10.90, 0.26, 0}, {11.42, 0.26, 0},
    {11.94, 0.26, 0}, {12.42, 0.22, 8}, {12.86, 0.22, 8}, {13.30, 0.22, 8}, {13.74, 0.22, 8}, {14.18, 0.22, 8},
};

double Clamp11(double T)
{
    return std::clamp(T, -1.0, 1.0);
}

double GetBasicTestFeatureHeight(std::int32_t Section, double S, double Y, double L)
{
    if (Section == 4)
    {
        return 0.0;
    }
    // A 6-degree cross fall, zero at one road edge, faded in after station F and out over the section's end.
    const double F = Section == 5 ? 0.0 : 53.0;
    // The fade takes 12 m at each end, and stations before F give zero.
    const double G = KorvathClamp01(std::min(L - S, S - F) * 0.08333333333333333);
    const double G3 = G * G * G;
    // This quintic has zero slope and curvature at both ends, so the tilt begins without a jolt.
    // Six metres into the fade G is 0.5 and Fade is 0.5.
    const double Fade = 10.0 * G3 - 15.0 * G3 * G + 6.0 * G3 * G * G;
    const double Lateral = Section == 1 ? -Y : Y;
    // At full fade a Lateral of -4.4 m gives zero and 4.4 m gives about 0.92 m; section 1 is
    // mirrored.
    return Fade * (Lateral * 0.10510423526567646 + 0.46245863516897645);
}

// Base hill of the roller section: rises at 0.2051282051282051 to 1.2 m with rounded foot and top.
double GetRollerHill(double S)
{
    if (!(S > 0.6 && S < 14.4))
    {
        return 0.0;
    }
    // Distance from the nearer end makes the hill symmetric about station 7.5.
    const double B = std::min(S - 0.6, 14.4 - S);
    if (B < 1.2)
    {
        const double Foot = KorvathClamp01(B * 0.8333333333333334);
        // At B = 1.2 this gives 0.6 times the slope, the same height and gradient as the straight
        // part that follows.
        return (1.2 - 0.6 * Foot) * Foot * Foot * Foot * 0.2051282051282051;
    }
    if (B <= 6.0)
    {
        return (B - 0.6) * 0.2051282051282051;
    }
    const double Top = KorvathClamp01((B - 6.0) * 1.1111111111111112);
    // The subtracted term flattens the slope to zero at B = 6.9, where 5.85 times 0.2051282 gives
    // the 1.2 m crest.
    return (B - 0.5999999999999996 - (0.9 - 0.45 * Top) * Top * Top * Top) * 0.2051282051282051;
}

double GetRollerTop(double S)
{
    double Top = 0.0;
    for (const FKorvathRoller& Roller : Rollers)
    {
        const double Along = S - Roller.Station;
        if (std::abs(Along) <= Roller.Radius)
        {
            // Each roller shows as a half circle centred on the base line, so its peak equals its
            // radius.
            Top = std::max(Top, std::sqrt(std::max(Roller.Radius * Roller.Radius - Along * Along, 0.0)));
        }
    }
    return Top;
}

// Hashed elliptical stones of 0.045..0.095 m, one per 0.97 x 0.82 m cell; no stored state.
double GetStoneBumps(double S, double Y)
{
    // The limit keeps the casts to int in range, and the negated form also turns NaN away.
    if (!(std::abs(S) < 1e6 && std::abs(Y) < 1e6))
    {
        return 0.0;
    }
    const int CellI = static_cast<int>(std::floor(S * 1.0309278350515465));
    const int CellJ = static_cast<int>(std::floor(Y * 1.2195121951219512));
    double Highest = 0.0;
    // A stone can reach beyond its own cell: its centre lies up to 0.595 m along the cell and its
    // half-length is up to 0.6 m. The surrounding cells are therefore searched as well.
    for (int I = CellI - 1; I <= CellI + 1; ++I)
    {
        for (int J = CellJ - 1; J <= CellJ + 1; ++J)
        {
            // The unsigned casts wrap negative cell numbers in a defined way, so a cell gives the
            // same stone on every call.
            const std::uint32_t E =
                (static_cast<std::uint32_t>(I) * 0x9e3779b9u) ^ (static_cast<std::uint32_t>(J) * 0x85ebca6bu);
            const std::uint32_t F = KorvathMixHash(E ^ ((E ^ 0x20261028u) >> 16) ^ 0x20261028u);
            const std::uint32_t G = F ^ (F >> 16);
            // Separate bit fields of the hash set centre offset, half-axes and height. The offset
            // along is within 0.11 m of the cell centre and the half-length is 0.45 to 0.60 m.
            const double U = (S - 0.485 - 0.97 * I - ((G & 0xffu) * 0.0008627450980392157 - 0.11)) /
                             (((F >> 16) & 0xfu) * 0.01 + 0.45);
            const double V = (Y - 0.41 - (((G >> 8) & 0xffu) * 0.0006274509803921569 - 0.08) - 0.82 * J) /
                             (((G >> 20) & 0xfu) * 0.007 + 0.37);
            const double Dome = std::max(1.0 - U * U - V * V, 0.0);
            // Squaring the dome lets it meet the ground with zero slope; overlapping stones take
            // the higher value and are not summed.
            Highest = std::max(Highest, (((G >> 24) & 0xfu) * 0.0033333333333333335 + 0.045) * Dome * Dome);
        }
    }
    return Highest;
}

double GetHumps(double S, double Y, double L)
{
    // The length test also keeps the divisor of P positive.
    if (!(L > 3.5 && S > 1.0 && S < L - 2.5))
    {
        return 0.0;
    }
    const double P = (S - 1.0) / (L - 3.5);
    const double V = KorvathClamp01((2.2 - std::abs(Y)) * 0.8);
    // A5 climbs from 0 at Y = -1.2 to 1 at Y = 1.2 and B5 does the reverse, so the middle hump
    // rises on the opposite side.
    const double A5 = KorvathClamp01(0.4166666666666667 * Y + 0.5);
    const double B5 = KorvathClamp01(0.5 - 0.4166666666666667 * Y);
    const auto Profile = [P](double Centre)
    {
        // Each bell reaches 0.16 either side of its centre in P, so the three meet at 0.33 and
        // 0.65 without overlapping.
        const double Bell = std::max(1.0 - 39.0625 * (P - Centre) * (P - Centre), 0.0);
        return Bell * Bell;
    };
    // At its centre the first hump is 0.34 m high on one side and 0.055 m deep on the other; the
    // later ones reach 0.39 and 0.44 m.
    return KorvathSmoothStep(V) * (((1.185 - 0.79 * A5) * A5 * A5 - 0.055) * Profile(0.17) +
                                   ((1.335 - 0.89 * B5) * B5 * B5 - 0.055) * Profile(0.49) +
                                   ((1.4849999999999999 - 0.99 * A5) * A5 * A5 - 0.055) * Profile(0.81));
}

double GetRocksOrRuts(double S, double Y, double L)
{
    if (IsInRockField(S, L))
    {
        const FKorvathRockFieldStone Stone = GetRockFieldStone(S, Y, L);
        if (!Stone.bValid)
        {
            return 0.0;
        }
        // Starting at the base height of 0.12 m means that an untouched value yields zero.
        double Height = 0.12;
        GetStoneHeightAt(Stone, S, Y, Height);
        return Height - 0.12;
    }
    if (!(S > 17.5 && S < L / 2.0))
    {
        return 0.0;
    }
    // Two ruts 0.84 m either side of a line that weaves by 0.16 m.
    const double W = S - 17.5;
    const double Blend = KorvathClamp01(0.5 * std::min(W, L / 2.0 - S));
    const double Q = 2.0 * Pi * W / (L / 2.0 - 17.5);
    const double Weave = 0.16 * std::sin(Q);
    // The switch of side leaves no step, because each rut is only 0.42 m wide either side of its
    // line and ends before the middle.
    const double Side = Y < Weave ? -1.0 : 1.0;
    const double T = Y - Weave - 0.84 * Side;
    const double R = std::max(1.0 - 5.668934240362812 * T * T, 0.0);
    // The ruts trade depth along the weave: where cos(Q) is 1, one is 0.08 m deep and the other
    // 0.05 m.
    return -(0.065 + 0.015 * Side * std::cos(Q)) * KorvathSmoothStep(Blend) * R * R;
}

double GetObstacleFeatureHeight(std::int32_t Section, double S, double Y, double L)
{
    const double R = KorvathClamp01(0.4 * std::min(S, L - S));
    const double M = KorvathSmoothStep(R);
    // The lower bound protects the divisions by Span from a zero length.
    const double Span = std::max(L, 1.0);
    const double A = std::abs(Y);
    switch (Section)
    {
    case 1:
        // Only the rollers fade near the road edges, from 1.95 to 2.05 m; the hill already ends
        // inside the section.
        return GetRollerTop(S) * M * KorvathClamp01((2.0500000000000003 - A) * 10.0) + GetRollerHill(S);
    case 2:
        return (std::sin(2.0 * Pi * S / Span) * Y * 0.045 + std::sin(0.5711986642890533 * S) * 0.08 + 0.16) * M;
    case 4:
        // A 30-degree bank, zero at Y = -2.2, fades over 6.5 m at each end, with stones laid on
        // top.
        return KorvathSmoothStep(KorvathClamp01(std::min(S, L - S) * 0.15384615384615385)) *
                   (0.5773502691896257 * Y + 1.2701705922171767) +
               KorvathSmoothStep(KorvathClamp01((2.1500000000000004 - A) * 5.0)) * M * GetStoneBumps(S, Y);
    case 5:
        return GetHumps(S, Y, L);
    case 6:
    {
        const double W = S + 34.0 - L;
        const double A6 = KorvathClamp01(W / 3.0);
        const double B6 = KorvathClamp01((34.0 - W) / 3.0);
        // Within the last 34 m, C6 levels the twisted road from W = 19 to 25 and restores it fully
        // 3 m further out.
        const double C6 = KorvathClamp01((std::abs(W - 22.0) - 3.0) / 3.0);
        return KorvathSmoothStep(A6) * KorvathSmoothStep(B6) * KorvathSmoothStep(C6) *
               (0.25 * Y * std::sin((W - 1.0) * Pi / 6.0) + 0.58);
    }
    case 7:
        return (std::sin(Pi * S / Span) * Y * 0.025 + (1.0 - std::cos(0.39269908169872414 * S)) * 0.04 + 0.08) * M;
    case 11:
    {
        const double Across = std::cos(0.65 * Y);
        return (1.0 - std::cos(1.9039955476301778 * S)) * (0.036000000000000004 - 0.024 * R) * R * R * Across * Across;
    }
    case 12:
        return GetRocksOrRuts(S, Y, L);
    case 15:
        return (std::sin(Pi * S / Span) * Y * 0.02 + (1.0 - std::cos(0.6981317007977318 * S)) * 0.04) * M;
    default:
        return 0.0;
    }
}
} // namespace

const FKorvathRoller* GetObstacleRollers()
{
    return Rollers;
}

double GetExhibitionFeatureHeight(std::int32_t Section, double S, double Y, double L)
{
    const double R = KorvathClamp01(std::min(S, L - S) / 3.0);
    const double Sr = KorvathSmoothStep(R);
    switch (Section)
    {
    case 1:
        // The ramp starts 2 m in and takes 5 m, so the full 1.2 m is reached at S = 7 if the
        // section is long enough.
        return 1.2 * KorvathClamp01(0.2 * std::min(S - 2.0, L - S - 2.0));
    case 2:
        return (0.66 - 0.44 * R) * R * R * (1.0 - std::cos(S * Pi / 3.0));
    case 4:
    {
        // Five bevelled steps of 0.12 m up to the middle and down again.
        const double Q = std::min(5.0, std::max(0.0, 0.625 * std::min(S - 3.0, L - S - 3.0)));
        const double Step = std::floor(Q);
        // Each step is 1.6 m long with its rise in the first 0.12 m. At S = 5, Q is 1.25 and the
        // height is 0.24 m.
        return 0.12 * (Step + KorvathClamp01(13.333333333333336 * (Q - Step)));
    }
    case 6:
        return (0.4 * Y + 0.98) * Sr;
    case 7:
        return 0.85 * KorvathClamp01(0.2 * std::min(S - 2.0, L - S - 2.0));
    case 9:
    {
        double Highest = 0.0;
        for (int K = 0; K < 5; ++K)
        {
            const double Along = S - (3.2 * K + 4.0);
            const double Across = Y - (K % 2 == 0 ? -0.85 : 0.85);
            // Fourth powers give flat tops and steep sides; a bump falls to 1/e at 1.15 m along or
            // 0.85 m across.
            const double Bump =
                ((K % 3) * 0.035 + 0.22) * std::exp(-0.5717532455930333 * Along * Along * Along * Along -
                                                    1.9156858754085802 * Across * Across * Across * Across);
            Highest = std::max(Highest, Bump);
        }
        return Sr * Highest;
    }
    case 10:
        // The clamped factor changes sign across the road, so the two sides rise in opposite phase
        // and the middle stays level.
        return (0.6000000000000001 - 0.4 * R) * R * R *
               (1.0 - std::cos(S * Pi / 3.0) * Clamp11(Y * -0.8333333333333334));
    case 11:
        // The Y term slants the 3 m waves: a crest moves back 0.7 m for each metre of Y.
        return (0.24 - 0.16 * R) * R * R * (1.0 - std::cos(2.0943951023931953 * S + 1.4660765716752366 * Y));
    case 12:
        return (std::sin(0.6283185307179586 * S) * Y * 0.065 + 0.24) * Sr;
    case 15:
        return 1.6 * KorvathClamp01(std::min(S - 3.0, L - S - 3.0) * 0.14285714285714285);
    case 16:
        return (0.066 - 0.044 * R) * R * R * (1.0 - std::cos(7.853981633974483 * S));
    default:
        return 0.0;
    }
}

double GetFeatureHeight(const FKorvathCourseLayout& Layout, std::int32_t Section, double S, double Y, double L)
{
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return GetExhibitionFeatureHeight(Section, S, Y, L);
    case EKorvathCourseKind::BasicTest:
        return GetBasicTestFeatureHeight(Section, S, Y, L);
    case EKorvathCourseKind::ObstacleCourse:
        return GetObstacleFeatureHeight(Section, S, Y, L);
    default:
        return 0.0;
    }
}

bool IsJumpGapSegment(const FKorvathCourseLayout& Layout, std::int32_t Segment)
{
    // A negative index must be refused before the cast below, which would make it huge.
    if (Layout.Kind != EKorvathCourseKind::ObstacleCourse || Segment < 0)
    {
        return false;
    }
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // The segment needs both end points, and the section of its first point decides.
    return static_cast<std::size_t>(Segment) + 1 < Points.size() && Points[Segment].Section == 9;
}
