#include "Drovane/Course/KorvathSurfaceQueries.h"

#include "Drovane/Course/KorvathCourseSurfaceIndex.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>

namespace
{
// The terms of a triangle's containment test, subtracted as GetTriangleHeightAt subtracts them; false for a
// triangle whose plan area is too small for the test, which never contains a point.
bool MakeCandidateTerms(const FKorvathCourseTriangle& T, FKorvathCandidateTerms& Terms)
{
    const FKorvathCourseVector& A = T.V0;
    const FKorvathCourseVector& B = T.V1;
    const FKorvathCourseVector& C = T.V2;
    const double BX = B.X - A.X;
    const double BY = B.Y - A.Y;
    const double CX = C.X - A.X;
    const double CY = C.Y - A.Y;
    const double D = CY * BX - CX * BY;
    if (!(std::abs(D) >= 1e-12))
    {
        return false;
    }
    const double Sign = D < 0.0 ? -1.0 : 1.0;
    Terms.AX = A.X;
    Terms.AY = A.Y;
    Terms.AZ = A.Z;
    Terms.BX = Sign * BX;
    Terms.BY = Sign * BY;
    Terms.CX = Sign * CX;
    Terms.CY = Sign * CY;
    Terms.BZ = B.Z - A.Z;
    Terms.CZ = C.Z - A.Z;
    Terms.D = std::abs(D);
    Terms.Margin = 1e-6 * Terms.D;
    Terms.Upper = Terms.D + Terms.Margin;
    return true;
}

// The plan weights of a point in a candidate triangle and the triangle's height there, with GetTriangleHeightAt's
// arithmetic up to the sign the numerators share with the denominator.
struct FPlanWeights
{
    double U;
    double V;
    double Height; // m
};

FPlanWeights PlanWeightsAt(const FKorvathCandidateTerms& T, double X, double Y)
{
    const double DX = X - T.AX;
    const double DY = Y - T.AY;
    const double U = (DX * T.CY - DY * T.CX) / T.D;
    const double V = (DY * T.BX - DX * T.BY) / T.D;
    return {U, V, T.AZ + U * T.BZ + V * T.CZ};
}

// The containment test of GetTriangleHeightAt with the same arithmetic (up to the sign both numerators and the
// denominator share), after a division-free rejection of points that lie outside by far more than its tolerance.
bool HeightInTriangle(const FKorvathCandidateTerms& T, double X, double Y, double& OutHeight)
{
    const double DX = X - T.AX;
    const double DY = Y - T.AY;
    const double UD = DX * T.CY - DY * T.CX;
    const double VD = DY * T.BX - DX * T.BY;
    if (UD < -T.Margin || VD < -T.Margin || UD + VD > T.Upper)
    {
        return false;
    }
    const double U = UD / T.D;
    const double V = VD / T.D;
    if (!(U >= -1e-8 && V >= -1e-8 && U + V <= 1.00000001))
    {
        return false;
    }
    OutHeight = T.AZ + U * T.BZ + V * T.CZ;
    return true;
}

// Forgets the remembered rectangle: it becomes empty, so that no point lies in it.
void DropRegion(FKorvathSurfaceSampleCache& Cache)
{
    Cache.CandidateCount = -1;
    Cache.RegionMinX = 1e300;
    Cache.RegionMinY = 1e300;
    Cache.RegionMaxX = -1e300;
    Cache.RegionMaxY = -1e300;
}

// The highest top found so far; the sample is written once, from the winner, when the search ends.
struct FBestTop
{
    double Height;            // m, the default floor until a top wins
    double Limit;             // m
    std::int32_t Number = -1; // winning triangle number; -1 = the default floor

    void Offer(const FKorvathCourseSurface& Surface, std::int32_t Triangle, double X, double Y)
    {
        FKorvathCandidateTerms Terms;
        if (MakeCandidateTerms(Surface.TopTriangles[static_cast<std::size_t>(Triangle)], Terms))
        {
            Offer(Terms, Triangle, X, Y);
        }
    }

    // The later triangle wins ties; a top below the current answer never counts.
    void Offer(const FKorvathCandidateTerms& Terms, std::int32_t Triangle, double X, double Y)
    {
        double Candidate = 0.0;
        if (!HeightInTriangle(Terms, X, Y, Candidate) || !(Candidate <= Limit))
        {
            return;
        }
        // Without short-circuits: which of two tops meeting at an edge wins flips from sample to sample.
        const bool bWins = (Candidate > Height) | ((Candidate == Height) & (Triangle > Number));
        Height = bWins ? Candidate : Height;
        Number = bWins ? Triangle : Number;
    }

    // Every candidate of the remembered rectangle, with HeightInTriangle's tests and arithmetic less its
    // division-free rejection (which only ever spares a division) and with no branch on any outcome: where the
    // point lies on an edge that two candidates share, both pass and which of them wins flips from sample to
    // sample. The candidates come in rising triangle order, so a later one wins a tie.
    void OfferCandidates(const FKorvathSurfaceSampleCache& Cache, double X, double Y)
    {
        static_assert(offsetof(FKorvathCandidateTerms, AY) == offsetof(FKorvathCandidateTerms, AX) + 8 &&
                      offsetof(FKorvathCandidateTerms, BX) == offsetof(FKorvathCandidateTerms, CY) + 8 &&
                      offsetof(FKorvathCandidateTerms, BY) == offsetof(FKorvathCandidateTerms, CX) + 8 &&
                      offsetof(FKorvathCachedCandidate, MinY) == offsetof(FKorvathCachedCandidate, MinX) + 8 &&
                      offsetof(FKorvathCachedCandidate, MaxY) == offsetof(FKorvathCachedCandidate, MaxX) + 8);
        // No candidate lies at or below a limit that is not a number, as none lies at or below minus infinity.
        const double Ceiling = Limit == Limit ? Limit : -std::numeric_limits<double>::infinity();
        const __m128d Point = _mm_set_pd(Y, X);
        const __m128d Slack = _mm_set1_pd(1e-8);
        double BestHeight = Height;
        std::int32_t BestNumber = Number;
        for (std::int32_t I = 0; I < Cache.CandidateCount; ++I)
        {
            const FKorvathCachedCandidate& C = Cache.Candidates[I];
            const FKorvathCandidateTerms& T = C.Terms;
            // Lanes (U, V): (DX CY - DY CX, DY BX - DX BY) / D, PlanWeightsAt's arithmetic in each lane.
            const __m128d Offset = _mm_sub_pd(Point, _mm_loadu_pd(&T.AX));
            const __m128d Turned = _mm_shuffle_pd(Offset, Offset, 1);
            const __m128d Weights =
                _mm_div_pd(_mm_sub_pd(_mm_mul_pd(Offset, _mm_loadu_pd(&T.CY)), _mm_mul_pd(Turned, _mm_loadu_pd(&T.CX))),
                           _mm_set1_pd(T.D));
            const double U = _mm_cvtsd_f64(Weights);
            const double V = _mm_cvtsd_f64(_mm_unpackhi_pd(Weights, Weights));
            const double Candidate = T.AZ + U * T.BZ + V * T.CZ;
            // A difference of two numbers has the sign of their exact difference, so each comparison becomes a
            // difference that is at least 0 exactly when the comparison holds, and one minimum tests them all
            // (none is ever not a number, so the order of the minima does not matter).
            const __m128d Lanes = _mm_min_pd(
                _mm_min_pd(_mm_sub_pd(Point, _mm_loadu_pd(&C.MinX)), _mm_sub_pd(_mm_loadu_pd(&C.MaxX), Point)),
                _mm_add_pd(Weights, Slack));
            // Taken in registers: std::min of two values may pick through their addresses.
            const double Least = _mm_cvtsd_f64(_mm_min_sd(
                _mm_min_sd(_mm_min_sd(Lanes, _mm_unpackhi_pd(Lanes, Lanes)), _mm_set_sd(1.00000001 - (U + V))),
                _mm_set_sd(Ceiling - Candidate)));
            const bool bWins = (Least >= 0.0) & (Candidate >= BestHeight);
            BestHeight = bWins ? Candidate : BestHeight;
            BestNumber = bWins ? C.Triangle : BestNumber;
        }
        Height = BestHeight;
        Number = BestNumber;
    }

    void Take(std::int32_t Triangle, double TriangleHeight)
    {
        Height = TriangleHeight;
        Number = Triangle;
    }

    // The default floor or the winner's sample.
    FKorvathSurfaceSample MakeSample(const FKorvathCourseSurface& Surface) const
    {
        if (Number < 0)
        {
            FKorvathSurfaceSample Sample = MakeDefaultSurfaceSample(&Surface, 0.0, 0.0);
            Sample.Height = Height;
            return Sample;
        }
        const FKorvathCourseTriangle& T = Surface.TopTriangles[static_cast<std::size_t>(Number)];
        return {Height, T.Friction, T.RollingResistance, 0.0, T.FaceNormal, {}, {}, nullptr, T.SurfaceKind};
    }
};

bool InCoarseCell(const FKorvathCourseSurface& Surface, std::int32_t Triangle, std::uint64_t Column, std::uint64_t Row)
{
    const std::uint64_t Bounds = Surface.CoarseCellBounds[static_cast<std::size_t>(Triangle)];
    return Column >= (Bounds & 0xffffu) && Column <= ((Bounds >> 16) & 0xffffu) && Row >= ((Bounds >> 32) & 0xffffu) &&
           Row <= ((Bounds >> 48) & 0xffffu);
}

// Evaluated without short-circuits: in a cell's list the outcome is unpredictable, so one branch beats four.
bool PlaneContains(const FKorvathTopTrianglePlane& Plane, double X, double Y)
{
    return (X >= Plane.MinX) & (X <= Plane.MaxX) & (Y >= Plane.MinY) & (Y <= Plane.MaxY);
}

bool PlaneOverlaps(const FKorvathTopTrianglePlane& Plane, double MinX, double MinY, double MaxX, double MaxY)
{
    return Plane.MinX <= MaxX && Plane.MaxX >= MinX && Plane.MinY <= MaxY && Plane.MaxY >= MinY;
}

double PlaneMaximum(const FKorvathTopTrianglePlane& Plane, double MinX, double MinY, double MaxX, double MaxY)
{
    return Plane.Z0 + Plane.DzDx * (Plane.DzDx >= 0.0 ? MaxX : MinX) + Plane.DzDy * (Plane.DzDy >= 0.0 ? MaxY : MinY);
}

double PlaneMinimum(const FKorvathTopTrianglePlane& Plane, double MinX, double MinY, double MaxX, double MaxY)
{
    return Plane.Z0 + Plane.DzDx * (Plane.DzDx >= 0.0 ? MinX : MaxX) + Plane.DzDy * (Plane.DzDy >= 0.0 ? MinY : MaxY);
}

double PlaneTolerance(const FKorvathTopTrianglePlane& Plane, double MinX, double MinY, double MaxX, double MaxY)
{
    return (std::abs(Plane.Z0) + std::max(std::abs(Plane.DzDx * MinX), std::abs(Plane.DzDx * MaxX)) +
            std::max(std::abs(Plane.DzDy * MinY), std::abs(Plane.DzDy * MaxY))) *
           1e-8;
}

// Whether one plane evaluation proves that Level clears every listed top over the box.
bool ClearsByReferencePlane(const FKorvathCourseSurface& Surface, std::span<const std::int32_t> List, float MaxRise,
                            double Level, double MinX, double MinY, double MaxX, double MaxY)
{
    const FKorvathTopTrianglePlane Reference = GetCellReferencePlane(Surface, List);
    const double SX = Reference.DzDx * (Reference.DzDx >= 0.0 ? MaxX : MinX);
    const double SY = Reference.DzDy * (Reference.DzDy >= 0.0 ? MaxY : MinY);
    return Level >= Reference.Z0 + 1e-8 + (std::abs(Reference.Z0) + std::abs(SX) + std::abs(SY)) * 1e-8 + SX + SY +
                        static_cast<double>(MaxRise);
}

std::span<const std::int32_t> CellList(const std::vector<std::int32_t>& Triangles, const FKorvathSurfaceCell& Cell)
{
    return {Triangles.data() + Cell.First, static_cast<std::size_t>(Cell.Count)};
}

// Folds a triangle whose plane bounds meet the box into a conservative box maximum; decks wholly above the limit
// do not count.
void RaiseMeetingBoxMaximum(const FKorvathTopTrianglePlane& Plane, double MinX, double MinY, double MaxX, double MaxY,
                            double Limit, double& Result)
{
    const double Tolerance = PlaneTolerance(Plane, MinX, MinY, MaxX, MaxY);
    if (PlaneMinimum(Plane, MinX, MinY, MaxX, MaxY) - Plane.Thickness > Limit + 2e-4 + Tolerance + 1e-8)
    {
        return;
    }
    Result = std::max(Result, PlaneMaximum(Plane, MinX, MinY, MaxX, MaxY) + 1e-8 + Tolerance);
}

// Folds one triangle into a conservative box maximum.
void RaiseBoxMaximum(const FKorvathTopTrianglePlane& Plane, double MinX, double MinY, double MaxX, double MaxY,
                     double Limit, double& Result)
{
    if (PlaneOverlaps(Plane, MinX, MinY, MaxX, MaxY))
    {
        RaiseMeetingBoxMaximum(Plane, MinX, MinY, MaxX, MaxY, Limit, Result);
    }
}

// A box against a leaf's plan codes: the thresholds of each test, from the box's own coded bounds, as 16-bit lanes
// in the order of a triangle's unpacked codes with its upper bounds negated, (MinX, -MaxX, MinY, -MaxY) twice over,
// so that every test is "code above limit". A code MinX above its reject limit proves the plane's MinX above the
// box's MaxX; one at or below its accept limit proves it below; the same for the other bounds with their sides
// swapped.
struct FLeafCodeLimits
{
    __m128i Reject;
    __m128i Accept;
};

// For integer codes c: c > f(q) exactly when c > floor(f(q)), and c + 1 <= f(q) exactly when c <= floor(f(q)) - 1;
// likewise with the ceiling for the upper bounds. Both axes are worked out at once, in doubles that hold small
// integers exactly, with the scale of GetBvhPlanCodeScale (max(a, b) is b < a ? a : b, as _mm_max_pd(a, b) is for
// numbers); f is clamped to [-4, 260] first, where the outcome over codes 0..255 no longer changes (the walk only
// reaches a leaf with a box of numbers, so f is one), and rounded by truncation, which no rounding mode changes.
[[gnu::always_inline]] inline FLeafCodeLimits MakeLeafCodeLimits(const FKorvathBvhNode& Node, __m128d BoxMin,
                                                                 __m128d BoxMax)
{
    const __m128 Bounds = _mm_load_ps(&Node.MinX);
    const __m128d NodeMin = _mm_cvtps_pd(Bounds);
    const __m128d Extent = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(Bounds, Bounds)), NodeMin);
    const __m128d Scale = _mm_div_pd(_mm_set1_pd(254.0), _mm_max_pd(Extent, _mm_set1_pd(KorvathBvhPlanCodeMinExtent)));
    const __m128d One = _mm_set1_pd(1.0);
    const auto Clamp = [](__m128d Value)
    { return _mm_min_pd(_mm_max_pd(Value, _mm_set1_pd(-4.0)), _mm_set1_pd(260.0)); };
    const __m128d High = Clamp(_mm_mul_pd(_mm_sub_pd(BoxMax, NodeMin), Scale));
    const __m128d Low = Clamp(_mm_mul_pd(_mm_sub_pd(BoxMin, NodeMin), Scale));
    const __m128d HighTruncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(High));
    const __m128d LowTruncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(Low));
    const __m128d CodedMax = _mm_sub_pd(HighTruncated, _mm_and_pd(_mm_cmplt_pd(High, HighTruncated), One));
    const __m128d NegatedMin =
        _mm_sub_pd(_mm_sub_pd(_mm_setzero_pd(), LowTruncated), _mm_and_pd(_mm_cmpgt_pd(Low, LowTruncated), One));
    const __m128d AcceptMin = _mm_min_pd(_mm_sub_pd(CodedMax, One), _mm_set1_pd(254.0));
    const __m128d AcceptMax = _mm_min_pd(_mm_sub_pd(NegatedMin, One), _mm_set1_pd(-1.0));
    const auto Lanes = [](__m128d Mins, __m128d Maxes)
    {
        const __m128i X = _mm_cvttpd_epi32(_mm_unpacklo_pd(Mins, Maxes));
        const __m128i Y = _mm_cvttpd_epi32(_mm_unpackhi_pd(Mins, Maxes));
        const __m128i Both = _mm_unpacklo_epi64(X, Y);
        return _mm_packs_epi32(Both, Both);
    };
    return {Lanes(CodedMax, NegatedMin), Lanes(AcceptMin, AcceptMax)};
}

static_assert(offsetof(FKorvathTopTrianglePlane, MinY) == offsetof(FKorvathTopTrianglePlane, MinX) + 8 &&
              offsetof(FKorvathTopTrianglePlane, MaxX) == offsetof(FKorvathTopTrianglePlane, MinX) + 16 &&
              offsetof(FKorvathTopTrianglePlane, MaxY) == offsetof(FKorvathTopTrianglePlane, MinX) + 24);
static_assert(sizeof(FKorvathBvhPlanCodes) == 4);

// A plan box held as two pairs, so that a plane's bounds (MinX, MinY, MaxX, MaxY in a row) meet it in
// two vector compares: MinX <= box MaxX, MinY <= box MaxY, MaxX >= box MinX and MaxY >= box MinY, each false
// where a number is not one, as the scalar compares are.
struct FBoxLanes
{
    __m128d Min; // m, (MinX, MinY)
    __m128d Max; // m, (MaxX, MaxY)

    FBoxLanes(double MinX, double MinY, double MaxX, double MaxY)
        : Min(_mm_set_pd(MinY, MinX)), Max(_mm_set_pd(MaxY, MaxX))
    {
    }

    bool Meets(const double* Bounds) const
    {
        const __m128d Low = _mm_loadu_pd(Bounds);
        const __m128d High = _mm_loadu_pd(Bounds + 2);
        return _mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(Low, Max), _mm_cmpge_pd(High, Min))) == 3;
    }
};

// RaiseMeetingBoxMaximum over the planes offered, two at once in the lanes of a vector, for a box of finite
// numbers with MinX <= MaxX and MinY <= MaxY; the largest of the planes' bounds does not depend on the order they
// come in. Over such a box a plane's two products per axis are finite, and the one the scalar fold picks by the
// slope's sign is their larger (for the maximum) or smaller (for the minimum): the same value, up to the sign of a
// zero, which no sum that follows keeps (1e-8 is added to the maximum; the minimum is only compared). Likewise the
// larger magnitude of two products P <= Q is max(Q, -P). A skipped plane folds as 0, below every lane's maximum.
class FBoxMaximumFold
{
public:
    FBoxMaximumFold(double MinX, double MinY, double MaxX, double MaxY, double Limit)
        : MinXs(_mm_set1_pd(MinX)), MinYs(_mm_set1_pd(MinY)), MaxXs(_mm_set1_pd(MaxX)), MaxYs(_mm_set1_pd(MaxY)),
          Ceiling(_mm_set1_pd(Limit + 2e-4))
    {
    }

    // Whether the fold gives RaiseMeetingBoxMaximum's result over this box.
    static bool Holds(double MinX, double MinY, double MaxX, double MaxY)
    {
        constexpr double Largest = std::numeric_limits<double>::max();
        return MinX >= -Largest && MinX <= MaxX && MaxX <= Largest && MinY >= -Largest && MinY <= MaxY &&
               MaxY <= Largest;
    }

    void Add(const FKorvathTopTrianglePlane& Plane)
    {
        if (Pending == nullptr)
        {
            Pending = &Plane;
            return;
        }
        Fold(*Pending, Plane);
        Pending = nullptr;
    }

    void AddPair(const FKorvathTopTrianglePlane& A, const FKorvathTopTrianglePlane& B) { Fold(A, B); }

    // The maximum, at least 0, over every plane offered.
    double Finish()
    {
        if (Pending != nullptr)
        {
            Fold(*Pending, *Pending);
            Pending = nullptr;
        }
        return std::max(_mm_cvtsd_f64(Best), _mm_cvtsd_f64(_mm_unpackhi_pd(Best, Best)));
    }

private:
    void Fold(const FKorvathTopTrianglePlane& A, const FKorvathTopTrianglePlane& B)
    {
        static_assert(offsetof(FKorvathTopTrianglePlane, DzDy) == offsetof(FKorvathTopTrianglePlane, DzDx) + 8 &&
                      offsetof(FKorvathTopTrianglePlane, Thickness) == offsetof(FKorvathTopTrianglePlane, Z0) + 8);
        const __m128d SlopesA = _mm_loadu_pd(&A.DzDx);
        const __m128d SlopesB = _mm_loadu_pd(&B.DzDx);
        const __m128d LevelsA = _mm_loadu_pd(&A.Z0);
        const __m128d LevelsB = _mm_loadu_pd(&B.Z0);
        const __m128d DzDx = _mm_unpacklo_pd(SlopesA, SlopesB);
        const __m128d DzDy = _mm_unpackhi_pd(SlopesA, SlopesB);
        const __m128d Z0 = _mm_unpacklo_pd(LevelsA, LevelsB);
        const __m128d Thickness = _mm_unpackhi_pd(LevelsA, LevelsB);
        const __m128d AtMinX = _mm_mul_pd(DzDx, MinXs);
        const __m128d AtMaxX = _mm_mul_pd(DzDx, MaxXs);
        const __m128d AtMinY = _mm_mul_pd(DzDy, MinYs);
        const __m128d AtMaxY = _mm_mul_pd(DzDy, MaxYs);
        const __m128d HighX = _mm_max_pd(AtMinX, AtMaxX);
        const __m128d LowX = _mm_min_pd(AtMinX, AtMaxX);
        const __m128d HighY = _mm_max_pd(AtMinY, AtMaxY);
        const __m128d LowY = _mm_min_pd(AtMinY, AtMaxY);
        const __m128d Maximum = _mm_add_pd(_mm_add_pd(Z0, HighX), HighY);
        const __m128d Minimum = _mm_add_pd(_mm_add_pd(Z0, LowX), LowY);
        const __m128d Sign = _mm_set1_pd(-0.0);
        const __m128d Tolerance =
            _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_andnot_pd(Sign, Z0), _mm_max_pd(HighX, _mm_xor_pd(LowX, Sign))),
                                  _mm_max_pd(HighY, _mm_xor_pd(LowY, Sign))),
                       _mm_set1_pd(1e-8));
        const __m128d Tiny = _mm_set1_pd(1e-8);
        const __m128d Skipped =
            _mm_cmpgt_pd(_mm_sub_pd(Minimum, Thickness), _mm_add_pd(_mm_add_pd(Ceiling, Tolerance), Tiny));
        const __m128d Value = _mm_add_pd(_mm_add_pd(Maximum, Tiny), Tolerance);
        Best = _mm_max_pd(_mm_andnot_pd(Skipped, Value), Best);
    }

    __m128d MinXs;
    __m128d MinYs;
    __m128d MaxXs;
    __m128d MaxYs;
    __m128d Ceiling;                                   // m, the limit plus 2e-4
    __m128d Best = _mm_setzero_pd();                   // m, each lane's maximum so far
    const FKorvathTopTrianglePlane* Pending = nullptr; // offered and not yet folded
};

// The outcome of a leaf code test for the triangles of a leaf, bit t for triangle t.
struct FLeafCodeMasks
{
    std::uint64_t Kept;      // the code does not prove the plane bounds clear of the box
    std::uint64_t Undecided; // the code does not prove the plane bounds meet the box
};

// The leaf code test of Count (1..KorvathBvhLeafSize) triangles, four at once from the codes at Codes[First]. The upper
// bounds' codes are negated so that every test is "code above limit": a code rejects where one lane exceeds its reject
// limit and accepts where none exceeds its accept limit. Every limit lies within [-261, 261] and every code within
// [-255, 255], so 16-bit lanes compare them exactly.
[[gnu::always_inline]] inline FLeafCodeMasks TestLeafCodes(const FLeafCodeLimits& Limits,
                                                           const std::vector<FKorvathBvhPlanCodes>& Codes,
                                                           std::size_t First, std::size_t Count)
{
    const __m128i RejectLimits = Limits.Reject;
    const __m128i AcceptLimits = Limits.Accept;
    const __m128i Negate = _mm_set_epi16(-1, 0, -1, 0, -1, 0, -1, 0);
    const __m128i Zero = _mm_setzero_si128();
    // A whole leaf's worth of codes is read, so that the loop has a fixed count; only a leaf at the very end of the
    // order needs a copy to do so. The bits past Count come from other leaves and are dropped.
    static_assert(KorvathBvhLeafSize == 12);
    const FKorvathBvhPlanCodes* Run = Codes.data() + First;
    FKorvathBvhPlanCodes Padded[KorvathBvhLeafSize];
    if (First + KorvathBvhLeafSize > Codes.size())
    {
        std::copy(Run, Codes.data() + Codes.size(), Padded);
        Run = Padded;
    }
    std::uint64_t Rejected = 0;
    std::uint64_t Undecided = 0;
    for (std::size_t Group = 0; Group < KorvathBvhLeafSize; Group += 4)
    {
        const FKorvathBvhPlanCodes* const Group4 = Run + Group;
        const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Group4));
        const __m128i Low = _mm_sub_epi16(_mm_xor_si128(_mm_unpacklo_epi8(Bytes, Zero), Negate), Negate);
        const __m128i High = _mm_sub_epi16(_mm_xor_si128(_mm_unpackhi_epi8(Bytes, Zero), Negate), Negate);
        // One 32-bit lane per triangle, non-zero where one of its four tests holds.
        const __m128i Rejects =
            _mm_packs_epi16(_mm_cmpgt_epi16(Low, RejectLimits), _mm_cmpgt_epi16(High, RejectLimits));
        const __m128i Fails = _mm_packs_epi16(_mm_cmpgt_epi16(Low, AcceptLimits), _mm_cmpgt_epi16(High, AcceptLimits));
        const auto AnyPerTriangle = [&](__m128i Lanes)
        { return static_cast<std::uint64_t>(15 ^ _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(Lanes, Zero)))); };
        Rejected |= AnyPerTriangle(Rejects) << Group;
        Undecided |= AnyPerTriangle(Fails) << Group;
    }
    return {~Rejected & ((std::uint64_t{1} << Count) - 1), Undecided};
}

// Asks for the cache line at Address ahead of its use; no result depends on it.
void Prefetch(const void* Address)
{
    _mm_prefetch(static_cast<const char*>(Address), _MM_HINT_T0);
}

// The leaves of the tree whose bounds meet the box, in the order of WalkCourseTree, each with its run of tree
// order. The box is rounded outward to float, so that every node that meets it is reached; a leaf reached that
// way has no triangle whose plane bounds meet the box. A node's children are tested four at once. FetchLeaf(leaf)
// comes early for each leaf, for loads that need not wait.
template <typename FFetchLeaf, typename FVisitLeaf>
void WalkOverlappedLeaves(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                          FFetchLeaf&& FetchLeaf, FVisitLeaf&& VisitLeaf)
{
    if (Surface.BvhNodes.empty())
    {
        return;
    }
    const FKorvathBvhNode* const Nodes = Surface.BvhNodes.data();
    const std::int32_t* const Order = Surface.BvhOrder.data();
    const float BoxMinX = RoundDownToFloat(MinX);
    const float BoxMinY = RoundDownToFloat(MinY);
    const float BoxMaxX = RoundUpToFloat(MaxX);
    const float BoxMaxY = RoundUpToFloat(MaxY);
    const FKorvathBvhNode& Root = Nodes[0];
    if (!(Root.MinX <= BoxMaxX && Root.MaxX >= BoxMinX && Root.MinY <= BoxMaxY && Root.MaxY >= BoxMinY))
    {
        return;
    }
    const __m128 LaneMinX = _mm_set1_ps(BoxMinX);
    const __m128 LaneMinY = _mm_set1_ps(BoxMinY);
    const __m128 LaneMaxX = _mm_set1_ps(BoxMaxX);
    const __m128 LaneMaxY = _mm_set1_ps(BoxMaxY);
    std::int32_t Stack[64];
    int Depth = 0;
    Stack[Depth++] = 0;
    while (Depth > 0)
    {
        const FKorvathBvhNode& Node = Nodes[Stack[--Depth]];
        if (Node.Count != 0)
        {
            VisitLeaf(Node, std::span<const std::int32_t>(Order + Node.First, Node.Count));
            continue;
        }
        // Bit c for child c that meets the box; an empty node's bounds are not numbers and meet nothing.
        const FKorvathBvhNode* const Group = Nodes + Node.First;
        __m128 LowX = _mm_load_ps(&Group[0].MinX);
        __m128 LowY = _mm_load_ps(&Group[1].MinX);
        __m128 HighX = _mm_load_ps(&Group[2].MinX);
        __m128 HighY = _mm_load_ps(&Group[3].MinX);
        _MM_TRANSPOSE4_PS(LowX, LowY, HighX, HighY);
        const __m128 Meets = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(LowX, LaneMaxX), _mm_cmple_ps(LowY, LaneMaxY)),
                                        _mm_and_ps(_mm_cmpge_ps(HighX, LaneMinX), _mm_cmpge_ps(HighY, LaneMinY)));
        // Pushed last to first, so that the first child is visited next; what each child will read is asked
        // for now, so that the later children's loads overlap the walk below the first.
        for (unsigned Mask = static_cast<unsigned>(_mm_movemask_ps(Meets)); Mask != 0;)
        {
            const int Child = 31 - __builtin_clz(Mask);
            Mask ^= 1u << Child;
            const FKorvathBvhNode& Next = Group[Child];
            if (Next.Count == 0)
            {
                Prefetch(Nodes + Next.First);
                Prefetch(Nodes + Next.First + 2);
            }
            else
            {
                FetchLeaf(Next);
            }
            Stack[Depth++] = Node.First + Child;
        }
    }
}

// The leaves of the tree whose bounds meet the box, in tree-walk order, each with its run of the order and the
// outcome of its code test. A leaf's codes and run of the order are asked for when the walk first meets it.
template <typename FVisitLeaf>
void VisitBoxLeaves(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                    FVisitLeaf&& VisitLeaf)
{
    const std::int32_t* const Order = Surface.BvhOrder.data();
    const __m128d BoxMin = _mm_set_pd(MinY, MinX);
    const __m128d BoxMax = _mm_set_pd(MaxY, MaxX);
    WalkOverlappedLeaves(
        Surface, MinX, MinY, MaxX, MaxY,
        [&](const FKorvathBvhNode& Node)
        {
            // A leaf's run of codes and of the order may each straddle two lines.
            const FKorvathBvhPlanCodes* const Codes = Surface.BvhPlanCodes.data() + Node.First;
            Prefetch(Codes);
            Prefetch(Codes + Node.Count - 1);
            Prefetch(Order + Node.First);
            Prefetch(Order + Node.First + Node.Count - 1);
        },
        [&](const FKorvathBvhNode& Node, std::span<const std::int32_t> Leaf)
        {
            VisitLeaf(Node, Leaf,
                      TestLeafCodes(MakeLeafCodeLimits(Node, BoxMin, BoxMax), Surface.BvhPlanCodes,
                                    static_cast<std::size_t>(Node.First), Node.Count));
        });
}

// Every triangle of the leaves that meet the box, in tree-walk order, whose leaf code does not prove its plane
// bounds clear of the box; bUndecided tells that the code does not prove them to meet it either. StartLeaf(Node)
// comes before the triangles of each leaf, and what Fetch(triangle) asks for every undecided one before the first
// is visited, so that those loads overlap instead of waiting on one another.
template <typename FFetch, typename FStartLeaf, typename FVisitTriangle>
void VisitBoxLeafTriangles(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                           FFetch&& Fetch, FStartLeaf&& StartLeaf, FVisitTriangle&& VisitTriangle)
{
    VisitBoxLeaves(Surface, MinX, MinY, MaxX, MaxY,
                   [&](const FKorvathBvhNode& Node, std::span<const std::int32_t> Leaf, const FLeafCodeMasks& Masks)
                   {
                       for (std::uint64_t Asked = Masks.Kept & Masks.Undecided; Asked != 0; Asked &= Asked - 1)
                       {
                           Fetch(Leaf[static_cast<unsigned>(__builtin_ctzll(Asked))]);
                       }
                       StartLeaf(Node);
                       for (std::uint64_t Kept = Masks.Kept; Kept != 0; Kept &= Kept - 1)
                       {
                           const unsigned Bit = static_cast<unsigned>(__builtin_ctzll(Kept));
                           VisitTriangle(Leaf[Bit], ((Masks.Undecided >> Bit) & 1u) != 0);
                       }
                   });
}

// Grid column or row of a coordinate, clamped to the grid; a non-number gives 0.
std::int32_t CellIndexOf(double Value, double Origin, std::int32_t Count)
{
    const double Index = std::floor((Value - Origin) * 10.0);
    if (!(Index >= 0.0))
    {
        return 0;
    }
    return static_cast<std::int32_t>(std::min(Index, static_cast<double>(Count - 1)));
}

std::int32_t SubCellIndexOf(double Value, double Corner)
{
    const double Index = std::floor((Value - Corner) * 40.0);
    if (!(Index >= 0.0))
    {
        return 0;
    }
    return static_cast<std::int32_t>(std::min(Index, 3.0));
}

// Whether the containment test rejects every point of the closed rectangle before its division: one of its three
// division-free rejections holds over the whole rectangle with room to spare for rounding. Each tested quantity
// is linear in the point, so its extreme over the rectangle is the sum of its terms' extremes; the test's own
// rounding and that of these bounds are a few 1e-16 of the products' magnitudes, the room 1e-12 of them.
bool RejectsEverywhere(const FKorvathCandidateTerms& T, double MinX, double MinY, double MaxX, double MaxY)
{
    const double DX0 = MinX - T.AX;
    const double DX1 = MaxX - T.AX;
    const double DY0 = MinY - T.AY;
    const double DY1 = MaxY - T.AY;
    const double FarX = std::max(std::abs(DX0), std::abs(DX1));
    const double FarY = std::max(std::abs(DY0), std::abs(DY1));
    const double Slack =
        1e-12 * (FarX * (std::abs(T.CY) + std::abs(T.BY)) + FarY * (std::abs(T.CX) + std::abs(T.BX)) + T.Upper);
    // UD = DX CY - DY CX, VD = DY BX - DX BY, and their sum DX (CY - BY) + DY (BX - CX).
    const double MostU = std::max(DX0 * T.CY, DX1 * T.CY) - std::min(DY0 * T.CX, DY1 * T.CX);
    const double MostV = std::max(DY0 * T.BX, DY1 * T.BX) - std::min(DX0 * T.BY, DX1 * T.BY);
    const double SumX = T.CY - T.BY;
    const double SumY = T.BX - T.CX;
    const double LeastSum = std::min(DX0 * SumX, DX1 * SumX) + std::min(DY0 * SumY, DY1 * SumY);
    return MostU < -T.Margin - Slack || MostV < -T.Margin - Slack || LeastSum > T.Upper + Slack;
}

// The (sub)cell of the point-query grid under a point.
struct FChosenCell
{
    const FKorvathSurfaceCell* Cell = nullptr;
    const std::vector<std::int32_t>* Triangles = nullptr; // the list array the cell indexes
    double X = 0.0;                                       // m, corner
    double Y = 0.0;
    double Size = 0.0; // m, 0.1 or 0.025
};

// The (sub)cell under a point inside the course: the remembered one when the point is safely inside it; a new one
// is remembered, and the remembered rectangle dropped.
FChosenCell ChooseCell(const FKorvathCourseSurface& Surface, double X, double Y, FKorvathSurfaceSampleCache* Cache)
{
    FChosenCell Chosen;
    if (Cache != nullptr && Cache->CellIndex >= 0 && X > Cache->CellMinX && X < Cache->CellMaxX &&
        Y > Cache->CellMinY && Y < Cache->CellMaxY)
    {
        const std::size_t Index = static_cast<std::size_t>(Cache->CellIndex);
        Chosen.Cell = Cache->bSubCell != 0 ? &Surface.SubCells[Index] : &Surface.Cells[Index];
        Chosen.Triangles = Cache->bSubCell != 0 ? &Surface.SubCellTriangles : &Surface.CellTriangles;
        Chosen.X = Cache->CellX;
        Chosen.Y = Cache->CellY;
        Chosen.Size = Cache->CellSize;
        return Chosen;
    }
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const std::int32_t Column = std::min(static_cast<std::int32_t>((X - Layout.MinX) * 10.0), Surface.CellCountX - 1);
    const std::int32_t Row = std::min(static_cast<std::int32_t>((Y - Layout.MinY) * 10.0), Surface.CellCountY - 1);
    std::int32_t Index = GetSurfaceCellIndex(Surface, Column, Row);
    Chosen.Cell = &Surface.Cells[static_cast<std::size_t>(Index)];
    Chosen.Triangles = &Surface.CellTriangles;
    Chosen.X = Layout.MinX + 0.1 * Column;
    Chosen.Y = Layout.MinY + 0.1 * Row;
    Chosen.Size = 0.1;
    if (Chosen.Cell->FirstSubCell >= 0)
    {
        const std::int32_t SubColumn = std::min(std::max(static_cast<std::int32_t>((X - Chosen.X) * 40.0), 0), 3);
        const std::int32_t SubRow = std::min(std::max(static_cast<std::int32_t>((Y - Chosen.Y) * 40.0), 0), 3);
        Index = Chosen.Cell->FirstSubCell + 4 * SubRow + SubColumn;
        Chosen.Cell = &Surface.SubCells[static_cast<std::size_t>(Index)];
        Chosen.Triangles = &Surface.SubCellTriangles;
        Chosen.X += 0.025 * SubColumn;
        Chosen.Y += 0.025 * SubRow;
        Chosen.Size = 0.025;
    }
    if (Cache != nullptr)
    {
        DropRegion(*Cache);
        Cache->CellIndex = Index;
        Cache->CellX = Chosen.X;
        Cache->CellY = Chosen.Y;
        Cache->CellSize = Chosen.Size;
        Cache->CellMinX = Chosen.X + 1e-9;
        Cache->CellMinY = Chosen.Y + 1e-9;
        Cache->CellMaxX = Chosen.X + Chosen.Size - 1e-9;
        Cache->CellMaxY = Chosen.Y + Chosen.Size - 1e-9;
        Cache->bSubCell = Chosen.Size < 0.1 ? 1 : 0;
    }
    return Chosen;
}

// A triangle hit last time that nothing else overlaps answers alone when the point is well inside it: a scan could
// find no other candidate there, and would take it at the floor height too.
bool AnswerFromLastTriangle(const FKorvathCourseSurface& Surface, double X, double Y, double HeightLimit, double Floor,
                            std::uint64_t CoarseColumn, std::uint64_t CoarseRow, FKorvathSurfaceSampleCache& Cache,
                            FBestTop& Best)
{
    const std::int32_t Last = Cache.LastTriangle;
    if (Last < 0)
    {
        return false;
    }
    if (Cache.LastTermsTriangle != Last)
    {
        Cache.LastTermsTriangle = Last;
        Cache.bLastTermsUsable =
            static_cast<std::size_t>(Last) < Surface.CacheableTriangles.size() &&
                    Surface.CacheableTriangles[static_cast<std::size_t>(Last)] != 0 &&
                    MakeCandidateTerms(Surface.TopTriangles[static_cast<std::size_t>(Last)], Cache.LastTerms)
                ? 1
                : 0;
    }
    if (Cache.bLastTermsUsable == 0)
    {
        return false;
    }
    const auto [U, V, Height] = PlanWeightsAt(Cache.LastTerms, X, Y);
    if (!(U > 1e-4 && V > 1e-4 && U + V < 0.9999 && InCoarseCell(Surface, Last, CoarseColumn, CoarseRow) &&
          Height <= HeightLimit && Height >= Floor))
    {
        return false;
    }
    Best.Take(Last, Height);
    return true;
}

// Whether the point lies in the remembered rectangle (never when there is none: it is then empty).
bool InRegion(const FKorvathSurfaceSampleCache& Cache, double X, double Y)
{
    return X > Cache.RegionMinX && X < Cache.RegionMaxX && Y > Cache.RegionMinY && Y < Cache.RegionMaxY;
}

// Inside the remembered rectangle (which lies in one 1 m cell), every other triangle of the remembered cell's list
// fails its plane bounds or coarse-cell test, so the candidates alone give the scan's answer (the candidate rule does
// not depend on the order).
bool AnswerFromRegion(double X, double Y, FKorvathSurfaceSampleCache& Cache, FBestTop& Best)
{
    if (!InRegion(Cache, X, Y))
    {
        return false;
    }
    Best.OfferCandidates(Cache, X, Y);
    Cache.LastTriangle = Best.Number;
    return true;
}

// Most triangles a scan keeps while looking for a smaller rectangle where few of them can count.
constexpr std::int32_t KorvathMaxScanCandidates = 64;

// Remembers the rectangle and the cache's first Count candidates, in rising triangle order so that a later
// candidate always wins a tie.
void KeepRegion(const FKorvathPlanBox& Region, std::int32_t Count, FKorvathSurfaceSampleCache& Cache)
{
    const auto Earlier = [](const FKorvathCachedCandidate& A, const FKorvathCachedCandidate& B)
    { return A.Triangle < B.Triangle; };
    // A cell's list is in rising order already when built by the course's own index.
    if (!std::is_sorted(Cache.Candidates, Cache.Candidates + Count, Earlier))
    {
        std::sort(Cache.Candidates, Cache.Candidates + Count, Earlier);
    }
    Cache.CandidateCount = Count;
    Cache.RegionMinX = Region.MinX;
    Cache.RegionMinY = Region.MinY;
    Cache.RegionMaxX = Region.MaxX;
    Cache.RegionMaxY = Region.MaxY;
}

// Keeps the candidates among Triangles (their terms in Terms) that do not reject the whole rectangle; false when
// more than the cache holds remain.
bool KeepCandidates(const FKorvathCourseSurface& Surface, std::span<const std::int32_t> Triangles,
                    const FKorvathCandidateTerms* Terms, const FKorvathPlanBox& Region,
                    FKorvathSurfaceSampleCache& Cache)
{
    std::int32_t Kept = 0;
    for (std::size_t I = 0; I < Triangles.size(); ++I)
    {
        if (RejectsEverywhere(Terms[I], Region.MinX, Region.MinY, Region.MaxX, Region.MaxY))
        {
            continue;
        }
        if (Kept == FKorvathSurfaceSampleCache::MaxCandidates)
        {
            return false;
        }
        const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(Triangles[I])];
        Cache.Candidates[Kept] = {Plane.MinX, Plane.MinY, Plane.MaxX, Plane.MaxY, Terms[I], Triangles[I]};
        ++Kept;
    }
    KeepRegion(Region, Kept, Cache);
    return true;
}

// The answer of a cell's list by a scan that, with a cache, also remembers a rectangle around the point, inside
// the cell, where only a few candidates can count: every other plane bounds box stays clear of it or its triangle
// lies outside the point's 1 m cell (and, where many boxes hold the point, every other triangle rejects the whole
// rectangle).
void ScanCell(const FKorvathCourseSurface& Surface, const FChosenCell& Chosen, double X, double Y,
              std::uint64_t CoarseColumn, std::uint64_t CoarseRow, FKorvathSurfaceSampleCache* Cache, FBestTop& Best)
{
    double RegionMinX = Chosen.X;
    double RegionMinY = Chosen.Y;
    double RegionMaxX = Chosen.X + Chosen.Size;
    double RegionMaxY = Chosen.Y + Chosen.Size;
    std::int32_t Found[KorvathMaxScanCandidates];
    std::int32_t FoundCount = 0;
    const std::span<const std::int32_t> List = CellList(*Chosen.Triangles, *Chosen.Cell);
    // The plane bounds of the list's first 64 triangles are tested first, with no branch on any of them, so that
    // their loads all wait at once rather than one after another behind each mispredicted test; what a triangle
    // that holds the point reads next (its coarse cells, its corners and its sample fields) is then asked for at
    // once too.
    const std::size_t Tested = std::min<std::size_t>(List.size(), 64);
    // A scan's triangles are seldom in the caches (a cached stream scans only on entering a new cell or leaving
    // its rectangle): what the holding triangles read is asked for together with the plane records, for the first
    // few triangles of the list, rather than once their plane bounds are known, which spares one wait for memory.
    const std::size_t Early = std::min<std::size_t>(List.size(), 16);
    for (std::size_t I = 0; I < Early; ++I)
    {
        const std::size_t Triangle = static_cast<std::size_t>(List[I]);
        const FKorvathCourseTriangle& T = Surface.TopTriangles[Triangle];
        Prefetch(&Surface.TrianglePlanes[Triangle]);
        Prefetch(&Surface.CoarseCellBounds[Triangle]);
        Prefetch(&T.V0);
        Prefetch(&T.V2.Z);
        Prefetch(&T.RollingResistance);
    }
    std::uint64_t Holding = 0;
    for (std::size_t I = 0; I < Tested; ++I)
    {
        const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(List[I])];
        Holding |= static_cast<std::uint64_t>(PlaneContains(Plane, X, Y)) << I;
    }
    for (std::uint64_t Left = Holding; Left != 0; Left &= Left - 1)
    {
        const std::size_t Triangle = static_cast<std::size_t>(List[static_cast<std::size_t>(__builtin_ctzll(Left))]);
        const FKorvathCourseTriangle& T = Surface.TopTriangles[Triangle];
        Prefetch(&Surface.CoarseCellBounds[Triangle]);
        Prefetch(&T.V0);
        Prefetch(&T.V2.Z);
        Prefetch(&T.RollingResistance);
    }
    for (std::size_t I = 0; I < List.size(); ++I)
    {
        const std::int32_t Triangle = List[I];
        const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(Triangle)];
        if (I < Tested ? ((Holding >> I) & 1u) != 0 : PlaneContains(Plane, X, Y))
        {
            FKorvathCandidateTerms Terms;
            if (InCoarseCell(Surface, Triangle, CoarseColumn, CoarseRow) &&
                MakeCandidateTerms(Surface.TopTriangles[static_cast<std::size_t>(Triangle)], Terms))
            {
                Best.Offer(Terms, Triangle, X, Y);
                if (Cache != nullptr && FoundCount < FKorvathSurfaceSampleCache::MaxCandidates)
                {
                    Cache->Candidates[FoundCount] = {Plane.MinX, Plane.MinY, Plane.MaxX, Plane.MaxY, Terms, Triangle};
                }
                if (FoundCount < KorvathMaxScanCandidates)
                {
                    Found[FoundCount] = Triangle;
                }
                ++FoundCount;
            }
        }
        else if (Cache != nullptr && PlaneOverlaps(Plane, RegionMinX, RegionMinY, RegionMaxX, RegionMaxY) &&
                 InCoarseCell(Surface, Triangle, CoarseColumn, CoarseRow))
        {
            // Of the sides the box lies beyond, cut along the one that keeps the most of the rectangle.
            const double Width = RegionMaxX - RegionMinX;
            const double Height = RegionMaxY - RegionMinY;
            const double KeepLeft = X < Plane.MinX ? (std::min(RegionMaxX, Plane.MinX) - RegionMinX) * Height : -1.0;
            const double KeepRight = X > Plane.MaxX ? (RegionMaxX - std::max(RegionMinX, Plane.MaxX)) * Height : -1.0;
            const double KeepBelow = Y < Plane.MinY ? (std::min(RegionMaxY, Plane.MinY) - RegionMinY) * Width : -1.0;
            const double KeepAbove = Y > Plane.MaxY ? (RegionMaxY - std::max(RegionMinY, Plane.MaxY)) * Width : -1.0;
            const double Kept = std::max(std::max(KeepLeft, KeepRight), std::max(KeepBelow, KeepAbove));
            if (Kept == KeepLeft)
            {
                RegionMaxX = std::min(RegionMaxX, Plane.MinX);
            }
            else if (Kept == KeepRight)
            {
                RegionMinX = std::max(RegionMinX, Plane.MaxX);
            }
            else if (Kept == KeepBelow)
            {
                RegionMaxY = std::min(RegionMaxY, Plane.MinY);
            }
            else
            {
                RegionMinY = std::max(RegionMinY, Plane.MaxY);
            }
        }
    }
    if (Cache == nullptr)
    {
        return;
    }
    Cache->LastTriangle = Best.Number;
    DropRegion(*Cache);
    // Kept inside the cell's safe interior, so that a point in the rectangle keeps the cell, and inside the course
    // and the 1 m cell's interior less 1e-9 (far more than the rounding of X - MinX), so that such a point lies in
    // the same 1 m cell.
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const double CoarseX = Layout.MinX + static_cast<double>(CoarseColumn);
    const double CoarseY = Layout.MinY + static_cast<double>(CoarseRow);
    const FKorvathPlanBox Region{
        std::max(std::max(RegionMinX, Cache->CellMinX), CoarseX + 1e-9),
        std::max(std::max(RegionMinY, Cache->CellMinY), CoarseY + 1e-9),
        std::min(std::min(std::min(RegionMaxX, Cache->CellMaxX), CoarseX + 1.0 - 1e-9), Layout.MaxX),
        std::min(std::min(std::min(RegionMaxY, Cache->CellMaxY), CoarseY + 1.0 - 1e-9), Layout.MaxY)};
    if (FoundCount <= FKorvathSurfaceSampleCache::MaxCandidates)
    {
        // The candidates are in the cache already.
        KeepRegion(Region, FoundCount, *Cache);
        return;
    }
    if (FoundCount > KorvathMaxScanCandidates)
    {
        return;
    }
    // Too many plane bounds boxes hold the point (long thin triangles side by side): a smaller square around it,
    // which most of them reject everywhere, may still keep few enough candidates.
    FKorvathCandidateTerms Terms[KorvathMaxScanCandidates];
    for (std::int32_t I = 0; I < FoundCount; ++I)
    {
        MakeCandidateTerms(Surface.TopTriangles[static_cast<std::size_t>(Found[I])], Terms[I]);
    }
    const std::span<const std::int32_t> Triangles{Found, static_cast<std::size_t>(FoundCount)};
    for (double Half = 0.02; Half >= 0.0025; Half *= 0.5)
    {
        const FKorvathPlanBox Square{std::max(Region.MinX, X - Half), std::max(Region.MinY, Y - Half),
                                     std::min(Region.MaxX, X + Half), std::min(Region.MaxY, Y + Half)};
        if (KeepCandidates(Surface, Triangles, Terms, Square, *Cache))
        {
            return;
        }
    }
}
} // namespace

bool GetTriangleHeightAt(const FKorvathCourseTriangle& Triangle, double X, double Y, double& OutHeight)
{
    const FKorvathCourseVector& A = Triangle.V0;
    const FKorvathCourseVector& B = Triangle.V1;
    const FKorvathCourseVector& C = Triangle.V2;
    const double D = (C.Y - A.Y) * (B.X - A.X) - (C.X - A.X) * (B.Y - A.Y);
    if (!(std::abs(D) >= 1e-12))
    {
        return false;
    }
    const double U = ((X - A.X) * (C.Y - A.Y) - (Y - A.Y) * (C.X - A.X)) / D;
    const double V = ((Y - A.Y) * (B.X - A.X) - (X - A.X) * (B.Y - A.Y)) / D;
    if (!(U >= -1e-8 && V >= -1e-8 && U + V <= 1.00000001))
    {
        return false;
    }
    OutHeight = A.Z + U * (B.Z - A.Z) + V * (C.Z - A.Z);
    return true;
}

namespace
{
// Every sample but the one that the remembered rectangle answers at once.
FKorvathSurfaceSample SampleCourseSurfaceFully(const FKorvathCourseSurface& Surface, double X, double Y,
                                               double HeightLimit, bool* bOutHit, FKorvathSurfaceSampleCache* Cache)
{
    if (Cache != nullptr && Cache->Surface != &Surface)
    {
        *Cache = FKorvathSurfaceSampleCache{};
        Cache->Surface = &Surface;
    }
    if (bOutHit != nullptr)
    {
        *bOutHit = false;
    }
    const double Floor = HeightLimit >= 0.0 ? 0.0 : KorvathNoGroundHeight;
    FBestTop Best{Floor, HeightLimit};
    // The remembered rectangle lies inside the course and inside one 1 m cell, so a point in it needs neither test.
    bool bAnswered = Cache != nullptr && Cache->bLastTriangleAnswered == 0 && AnswerFromRegion(X, Y, *Cache, Best);
    if (bAnswered && bOutHit == nullptr)
    {
        return Best.MakeSample(Surface);
    }
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    if (!(X >= Layout.MinX && X < Layout.MaxX && Y >= Layout.MinY && Y < Layout.MaxY))
    {
        return Best.MakeSample(Surface);
    }
    const std::uint64_t CoarseColumn = static_cast<std::uint64_t>(X - Layout.MinX);
    const std::uint64_t CoarseRow = static_cast<std::uint64_t>(Y - Layout.MinY);

    if (Surface.Cells.empty())
    {
        WalkCourseTree(
            Surface,
            [&](const FKorvathBvhNode& Node)
            { return X >= Node.MinX && X <= Node.MaxX && Y >= Node.MinY && Y <= Node.MaxY; },
            [&](std::int32_t Triangle)
            {
                if (InCoarseCell(Surface, Triangle, CoarseColumn, CoarseRow))
                {
                    Best.Offer(Surface, Triangle, X, Y);
                }
                return true;
            });
        return Best.MakeSample(Surface);
    }

    // The last triangle alone, then (when it answered last time and so went first) the remembered rectangle; the
    // cell is needed only for a scan or the hit flag.
    if (!bAnswered && Cache != nullptr)
    {
        const bool bTriedRegion = Cache->bLastTriangleAnswered == 0;
        Cache->bLastTriangleAnswered =
            AnswerFromLastTriangle(Surface, X, Y, HeightLimit, Floor, CoarseColumn, CoarseRow, *Cache, Best) ? 1 : 0;
        bAnswered = Cache->bLastTriangleAnswered != 0 || (!bTriedRegion && AnswerFromRegion(X, Y, *Cache, Best));
        if (bAnswered && bOutHit == nullptr)
        {
            return Best.MakeSample(Surface);
        }
    }
    const FChosenCell Chosen = ChooseCell(Surface, X, Y, Cache);
    if (!bAnswered)
    {
        ScanCell(Surface, Chosen, X, Y, CoarseColumn, CoarseRow, Cache, Best);
    }
    const FKorvathSurfaceSample Sample = Best.MakeSample(Surface);
    if (bOutHit == nullptr)
    {
        return Sample;
    }
    const std::span<const std::int32_t> List = CellList(*Chosen.Triangles, *Chosen.Cell);
    const double CellX = Chosen.X;
    const double CellY = Chosen.Y;
    const double CellSize = Chosen.Size;
    // The answer holds over the small square when nothing else of the cell can rise above it there.
    const double MinX = X - 2e-4;
    const double MaxX = X + 2e-4;
    const double MinY = Y - 2e-4;
    const double MaxY = Y + 2e-4;
    if (!(MinX >= CellX && MaxX <= CellX + CellSize && MinY >= CellY && MaxY <= CellY + CellSize))
    {
        return Sample;
    }
    const double Level = std::min(Sample.Height + 0.002, HeightLimit);
    if (!(Level >= 0.0))
    {
        return Sample;
    }
    if (List.empty() || ClearsByReferencePlane(Surface, List, Chosen.Cell->MaxRise, Level, MinX, MinY, MaxX, MaxY))
    {
        *bOutHit = true;
        return Sample;
    }
    double Highest = 0.0;
    for (const std::int32_t Triangle : List)
    {
        const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(Triangle)];
        if (!PlaneOverlaps(Plane, MinX, MinY, MaxX, MaxY))
        {
            continue;
        }
        const double Tolerance = PlaneTolerance(Plane, MinX, MinY, MaxX, MaxY);
        if (PlaneMinimum(Plane, MinX, MinY, MaxX, MaxY) - Plane.Thickness > HeightLimit + 2.0001e-4 + Tolerance)
        {
            continue;
        }
        Highest = std::max(Highest, PlaneMaximum(Plane, MinX, MinY, MaxX, MaxY) + 1e-8 + Tolerance);
    }
    *bOutHit = Highest <= Level;
    return Sample;
}

} // namespace

FKorvathSurfaceSample SampleCourseSurface(const FKorvathCourseSurface& Surface, double X, double Y, double HeightLimit,
                                          bool* bOutHit, FKorvathSurfaceSampleCache* Cache)
{
    // The common cases of a stream of samples, kept apart so that they pay for nothing of the others: the
    // remembered rectangle, or the last triangle when it answered last time and its terms are at hand (a try that
    // fails changes nothing, so the full sample then runs as if untried).
    if (Cache != nullptr && bOutHit == nullptr && Cache->Surface == &Surface)
    {
        const double Floor = HeightLimit >= 0.0 ? 0.0 : KorvathNoGroundHeight;
        if (Cache->bLastTriangleAnswered == 0)
        {
            if (InRegion(*Cache, X, Y))
            {
                FBestTop Best{Floor, HeightLimit};
                Best.OfferCandidates(*Cache, X, Y);
                Cache->LastTriangle = Best.Number;
                return Best.MakeSample(Surface);
            }
        }
        else if (Cache->LastTermsTriangle == Cache->LastTriangle && Cache->bLastTermsUsable != 0 &&
                 !Surface.Cells.empty())
        {
            const FKorvathCourseLayout& Layout = *Surface.Layout;
            FBestTop Best{Floor, HeightLimit};
            if (X >= Layout.MinX && X < Layout.MaxX && Y >= Layout.MinY && Y < Layout.MaxY &&
                AnswerFromLastTriangle(Surface, X, Y, HeightLimit, Floor, static_cast<std::uint64_t>(X - Layout.MinX),
                                       static_cast<std::uint64_t>(Y - Layout.MinY), *Cache, Best))
            {
                return Best.MakeSample(Surface);
            }
        }
    }
    return SampleCourseSurfaceFully(Surface, X, Y, HeightLimit, bOutHit, Cache);
}

void QueryCourseTrianglesInBox(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                               double MinZ, double MaxZ, std::vector<FKorvathTriangleCandidate>& OutCandidates)
{
    OutCandidates.clear();
    if (!(MinX <= MaxX && MinY <= MaxY && MinZ <= MaxZ) || Surface.BvhNodes.empty())
    {
        return;
    }
    const FKorvathCourseTriangleIndex* const TriangleIndex = Surface.TriangleIndex.get();
    const FKorvathTopTrianglePlane* const Planes = Surface.TrianglePlanes.data();
    const FKorvathCourseTriangle* const Triangles = Surface.TopTriangles.data();
    const FBoxLanes Box(MinX, MinY, MaxX, MaxY);
    // Found candidates gather here and join the output a run at a time, which costs less than one append each.
    // The buffer's bytes are left as they are until a candidate is written there.
    constexpr std::size_t BufferSize = 64;
    alignas(FKorvathTriangleCandidate) std::byte Storage[BufferSize * sizeof(FKorvathTriangleCandidate)];
    FKorvathTriangleCandidate* const Buffer = reinterpret_cast<FKorvathTriangleCandidate*>(Storage);
    std::size_t Buffered = 0;
    // When a leaf's bounds on its solids lie within the height range, every triangle of it whose plane bounds meet
    // the box is found without reading its corners.
    bool bSolidsMeet = false;
    double LeafThickness = 0.0; // m
    VisitBoxLeafTriangles(
        Surface, MinX, MinY, MaxX, MaxY, [&](std::int32_t Triangle) { Prefetch(&Planes[Triangle]); },
        [&](const FKorvathBvhNode& Node)
        {
            if (Buffered + KorvathBvhLeafSize > BufferSize)
            {
                OutCandidates.insert(OutCandidates.end(), Buffer, Buffer + Buffered);
                Buffered = 0;
            }
            bSolidsMeet = Node.Depth < 2 && Node.TopFloor > 0 && Node.BottomCeiling < 255 &&
                          static_cast<double>(Node.TopFloor) / 512.0 >= MinZ &&
                          MaxZ >= static_cast<double>(Node.BottomCeiling) / 32.0;
            LeafThickness = Node.Depth == 0 ? KorvathSolidThickness : KorvathDeckThickness;
        },
        [&](std::int32_t Triangle, bool bUndecided)
        {
            if (bUndecided && !Box.Meets(&Planes[Triangle].MinX))
            {
                return;
            }
            const FKorvathCourseTriangle& T = Triangles[Triangle];
            if (bSolidsMeet)
            {
                std::construct_at(Buffer + Buffered++,
                                  FKorvathTriangleCandidate{&T, LeafThickness, TriangleIndex, Triangle});
                return;
            }
            const double Thickness = Planes[Triangle].Thickness;
            const double Highest = std::max({T.V0.Z, T.V1.Z, T.V2.Z});
            const double Bottom = std::max(std::min({T.V0.Z, T.V1.Z, T.V2.Z}) - Thickness, 0.0);
            if (Highest >= MinZ && MaxZ >= Bottom)
            {
                std::construct_at(Buffer + Buffered++,
                                  FKorvathTriangleCandidate{&T, Thickness, TriangleIndex, Triangle});
            }
        });
    OutCandidates.insert(OutCandidates.end(), Buffer, Buffer + Buffered);
}

double GetMaxSurfaceHeightInBox(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX,
                                double MaxY, double HeightLimit)
{
    double Result = 0.0;
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    if (!Surface.Cells.empty())
    {
        const std::int32_t X0 = CellIndexOf(MinX, Layout.MinX, Surface.CellCountX);
        const std::int32_t X1 = CellIndexOf(MaxX, Layout.MinX, Surface.CellCountX);
        const std::int32_t Y0 = CellIndexOf(MinY, Layout.MinY, Surface.CellCountY);
        const std::int32_t Y1 = CellIndexOf(MaxY, Layout.MinY, Surface.CellCountY);
        if (X1 - X0 <= 1 && Y1 - Y0 <= 1)
        {
            for (std::int32_t IY = Y0; IY <= Y1; ++IY)
            {
                for (std::int32_t IX = X0; IX <= X1; ++IX)
                {
                    const FKorvathSurfaceCell& Cell =
                        Surface.Cells[static_cast<std::size_t>(GetSurfaceCellIndex(Surface, IX, IY))];
                    const auto Fold = [&](std::span<const std::int32_t> List)
                    {
                        for (const std::int32_t Triangle : List)
                        {
                            RaiseBoxMaximum(Surface.TrianglePlanes[static_cast<std::size_t>(Triangle)], MinX, MinY,
                                            MaxX, MaxY, HeightLimit, Result);
                        }
                    };
                    if (Cell.FirstSubCell < 0)
                    {
                        Fold(CellList(Surface.CellTriangles, Cell));
                        continue;
                    }
                    const double CornerX = Layout.MinX + 0.1 * IX;
                    const double CornerY = Layout.MinY + 0.1 * IY;
                    const std::int32_t C0 = SubCellIndexOf(MinX, CornerX);
                    const std::int32_t C1 = SubCellIndexOf(MaxX, CornerX);
                    const std::int32_t R0 = SubCellIndexOf(MinY, CornerY);
                    const std::int32_t R1 = SubCellIndexOf(MaxY, CornerY);
                    for (std::int32_t R = R0; R <= R1; ++R)
                    {
                        for (std::int32_t C = C0; C <= C1; ++C)
                        {
                            Fold(CellList(Surface.SubCellTriangles,
                                          Surface.SubCells[static_cast<std::size_t>(Cell.FirstSubCell + 4 * R + C)]));
                        }
                    }
                }
            }
            return Result;
        }
    }
    // The largest of the triangles' bounds does not depend on the order they come in, so the leaves' codes may
    // spare the planes they prove clear of the box and the bounds test of those they prove to meet it.
    const FKorvathTopTrianglePlane* const Planes = Surface.TrianglePlanes.data();
    // The kept planes of a leaf; a plane record may straddle two lines.
    const auto FetchPlanes = [&](std::span<const std::int32_t> Leaf, std::uint64_t Kept)
    {
        for (; Kept != 0; Kept &= Kept - 1)
        {
            const FKorvathTopTrianglePlane& Plane = Planes[Leaf[static_cast<unsigned>(__builtin_ctzll(Kept))]];
            Prefetch(&Plane);
            Prefetch(&Plane.Thickness);
        }
    };
    if (!FBoxMaximumFold::Holds(MinX, MinY, MaxX, MaxY))
    {
        VisitBoxLeaves(Surface, MinX, MinY, MaxX, MaxY,
                       [&](const FKorvathBvhNode&, std::span<const std::int32_t> Leaf, const FLeafCodeMasks& Masks)
                       {
                           FetchPlanes(Leaf, Masks.Kept);
                           for (std::uint64_t Kept = Masks.Kept; Kept != 0; Kept &= Kept - 1)
                           {
                               const unsigned Bit = static_cast<unsigned>(__builtin_ctzll(Kept));
                               const FKorvathTopTrianglePlane& Plane = Planes[Leaf[Bit]];
                               if (((Masks.Undecided >> Bit) & 1u) != 0)
                               {
                                   RaiseBoxMaximum(Plane, MinX, MinY, MaxX, MaxY, HeightLimit, Result);
                                   continue;
                               }
                               RaiseMeetingBoxMaximum(Plane, MinX, MinY, MaxX, MaxY, HeightLimit, Result);
                           }
                       });
        return Result;
    }
    // The kept planes of every leaf are gathered while the walk goes on and folded once it is done (or the
    // gathering is full), so that the loads of all leaves' planes overlap rather than waiting leaf by leaf.
    const FBoxLanes Box(MinX, MinY, MaxX, MaxY);
    FBoxMaximumFold Fold(MinX, MinY, MaxX, MaxY, HeightLimit);
    constexpr std::int32_t Gathered = 96;
    std::int32_t Meeting[Gathered];   // planes the codes prove to meet the box
    std::int32_t Undecided[Gathered]; // planes whose own bounds decide
    std::int32_t MeetingCount = 0;
    std::int32_t UndecidedCount = 0;
    const auto FoldGathered = [&]
    {
        for (std::int32_t I = 0; I < UndecidedCount; ++I)
        {
            const FKorvathTopTrianglePlane& Plane = Planes[Undecided[I]];
            if (Box.Meets(&Plane.MinX))
            {
                Fold.Add(Plane);
            }
        }
        std::int32_t I = 0;
        for (; I + 1 < MeetingCount; I += 2)
        {
            Fold.AddPair(Planes[Meeting[I]], Planes[Meeting[I + 1]]);
        }
        if (I < MeetingCount)
        {
            Fold.Add(Planes[Meeting[I]]);
        }
        MeetingCount = 0;
        UndecidedCount = 0;
    };
    VisitBoxLeaves(Surface, MinX, MinY, MaxX, MaxY,
                   [&](const FKorvathBvhNode&, std::span<const std::int32_t> Leaf, const FLeafCodeMasks& Masks)
                   {
                       if (MeetingCount + KorvathBvhLeafSize > Gathered ||
                           UndecidedCount + KorvathBvhLeafSize > Gathered)
                       {
                           FoldGathered();
                       }
                       FetchPlanes(Leaf, Masks.Kept);
                       for (std::uint64_t Kept = Masks.Kept; Kept != 0; Kept &= Kept - 1)
                       {
                           const unsigned Bit = static_cast<unsigned>(__builtin_ctzll(Kept));
                           if (((Masks.Undecided >> Bit) & 1u) != 0)
                           {
                               Undecided[UndecidedCount++] = Leaf[Bit];
                               continue;
                           }
                           Meeting[MeetingCount++] = Leaf[Bit];
                       }
                   });
    FoldGathered();
    return Fold.Finish();
}

bool IsAboveSurfaceInBox(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                         double Z, double HeightLimit)
{
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    if (!Surface.Cells.empty() && MinX >= Layout.MinX && MaxX < Layout.MaxX && MinY >= Layout.MinY &&
        MaxY < Layout.MaxY && Z >= 0.0)
    {
        const double X0 = std::floor((MinX - Layout.MinX) * 10.0);
        const double Y0 = std::floor((MinY - Layout.MinY) * 10.0);
        if (X0 == std::floor((MaxX - Layout.MinX) * 10.0) && Y0 == std::floor((MaxY - Layout.MinY) * 10.0) &&
            X0 < Surface.CellCountX && Y0 < Surface.CellCountY)
        {
            const std::int32_t IX = static_cast<std::int32_t>(X0);
            const std::int32_t IY = static_cast<std::int32_t>(Y0);
            const FKorvathSurfaceCell* Cell =
                &Surface.Cells[static_cast<std::size_t>(GetSurfaceCellIndex(Surface, IX, IY))];
            const std::vector<std::int32_t>* Triangles = &Surface.CellTriangles;
            bool bOneCell = true;
            if (Cell->FirstSubCell >= 0)
            {
                const double CornerX = Layout.MinX + 0.1 * IX;
                const double CornerY = Layout.MinY + 0.1 * IY;
                const std::int32_t C = SubCellIndexOf(MinX, CornerX);
                const std::int32_t R = SubCellIndexOf(MinY, CornerY);
                bOneCell = C == SubCellIndexOf(MaxX, CornerX) && R == SubCellIndexOf(MaxY, CornerY);
                Cell = &Surface.SubCells[static_cast<std::size_t>(Cell->FirstSubCell + 4 * R + C)];
                Triangles = &Surface.SubCellTriangles;
            }
            if (bOneCell)
            {
                const std::span<const std::int32_t> List = CellList(*Triangles, *Cell);
                if (List.empty() || ClearsByReferencePlane(Surface, List, Cell->MaxRise, Z, MinX, MinY, MaxX, MaxY))
                {
                    return true;
                }
            }
        }
    }
    return Z >= GetMaxSurfaceHeightInBox(Surface, MinX, MinY, MaxX, MaxY, HeightLimit);
}
