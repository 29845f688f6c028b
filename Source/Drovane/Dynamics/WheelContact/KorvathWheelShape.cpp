#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include "Drovane/Dynamics/WheelContact/KorvathGaussLegendre.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace
{
constexpr double Pi = 3.14159265358979323846;
// Just inside pi/2 so that a crossing at a tread edge never duplicates the interval end.
constexpr double AngleWindow = 1.5707963267938965;

double Clamp(double Value, double Low, double High)
{
    return std::min(std::max(Value, Low), High);
}

bool IsFiniteVector(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}
} // namespace

FKorvathWheelShape MakeWheelShape(const FKorvathCourseVector& Center, const FKorvathCourseVector& Axis, double Radius,
                                  double TireWidth)
{
    FKorvathWheelShape Shape;
    Shape.Center = Center;
    Shape.Axis = Axis * (1.0 / std::max(Length(Axis), 1e-12));
    Shape.Radius = Radius;
    Shape.HalfWidth = 0.5 * TireWidth;
    Shape.RimRadius = KorvathRimRadiusRatio * Radius;
    Shape.SidewallRadius = KorvathSidewallRadiusRatio * Radius;
    return Shape;
}

double TyreSupportExtent(const FKorvathWheelShape& Shape, double AxialComponent)
{
    const double B = Shape.HalfWidth;
    const double A = Shape.SidewallRadius;
    const double Radial = std::max(1.0 - AxialComponent * AxialComponent, 0.0);
    return std::sqrt(B * B * AxialComponent * AxialComponent + A * A * Radial) + Shape.RimRadius * std::sqrt(Radial);
}

double GetTyreReachSquared(const FKorvathWheelShape& Shape)
{
    const double B2 = Shape.HalfWidth * Shape.HalfWidth;
    const double A = Shape.SidewallRadius;
    const double Rc = Shape.RimRadius;
    const double L = B2 > A * A ? Clamp(A * Rc / (B2 - A * A), 0.0, 1.0) : 1.0;
    return (1.0 - L * L) * B2 + (Rc + A * L) * (Rc + A * L);
}

bool IsWithinTyreReach(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Point)
{
    return Point.Z >= Shape.Center.Z || IsWithinTyreReach(Shape, Point, GetTyreReachSquared(Shape));
}

namespace
{
// The three moments of one disc segment at once: they share the arc angle and the half chord, which cost an
// arcsine and a square root each.
struct FDiscSegmentMoments
{
    FKorvathValueRate Moments[3]; // integrals of rho^0, rho^1 and rho^2
};

// Inlined into the plane integral's node loop, where it runs for every node.
[[gnu::always_inline]] inline FDiscSegmentMoments ComputeDiscSegmentMoments(double R, double Q)
{
    FDiscSegmentMoments Result;
    if (R <= 0.0 || Q <= -R)
    {
        return Result;
    }
    if (Q >= R)
    {
        const double R2 = R * R;
        Result.Moments[0] = {2.0 * Pi * R2 / 2.0, 0.0};
        Result.Moments[1] = {2.0 * Pi * R2 * R / 3.0, 0.0};
        Result.Moments[2] = {2.0 * Pi * R2 * R2 / 4.0, 0.0};
        return Result;
    }
    const double A = std::asin(Clamp(Q / R, -1.0, 1.0)) + 0.5 * Pi;
    const double S = std::sqrt(std::max(R * R - Q * Q, 0.0));
    const double L = std::fabs(Q) <= 1e-14 ? 0.0 : std::log((S + R) / std::fabs(Q));
    Result.Moments[0] = {R * R * A + Q * S, 2.0 * S};
    Result.Moments[1] = {(2.0 / 3.0) * R * R * R * A + (R * Q * S + Q * Q * Q * L) / 3.0, Q * Q * L + R * S};
    Result.Moments[2] = {(2.0 * Q * Q + R * R) * S * Q / 6.0 + R * R * R * R * A / 2.0,
                         (2.0 / 3.0) * S * S * S + 2.0 * Q * Q * S};
    return Result;
}
} // namespace

FKorvathValueRate DiscSegmentIntegrals(double DiscRadius, double Q, int K)
{
    return ComputeDiscSegmentMoments(DiscRadius, Q).Moments[std::clamp(K, 0, 2)];
}

namespace
{
[[gnu::always_inline]] inline FKorvathValueRate CutSection(const FKorvathWheelShape& Shape, double Z, double Q)
{
    const double B = Shape.HalfWidth;
    const double A = Shape.SidewallRadius;
    const double Rc = Shape.RimRadius;
    const double W = std::max(1.0 - Z * Z / (B * B), 0.0);
    const double Ro = Rc + A * std::sqrt(W);
    if (Q <= -Ro)
    {
        return {}; // the cut misses the section
    }

    const FDiscSegmentMoments Outer = ComputeDiscSegmentMoments(Ro, Q);
    const FDiscSegmentMoments Rim = ComputeDiscSegmentMoments(Rc, Q);
    const FKorvathValueRate& AreaO = Outer.Moments[0];
    const FKorvathValueRate& AreaC = Rim.Moments[0];
    const FKorvathValueRate& FirstO = Outer.Moments[1];
    const FKorvathValueRate& FirstC = Rim.Moments[1];
    const FKorvathValueRate& SecondO = Outer.Moments[2];
    const FKorvathValueRate& SecondC = Rim.Moments[2];

    // The shoulder's deficit (rho - Rc)^2 / a^2 integrated over the part of the annulus Rc < rho < Ro.
    const double InvA2 = 1.0 / (A * A);
    const double Deficit = SecondO.Value - SecondC.Value - 2.0 * Rc * (FirstO.Value - FirstC.Value) +
                           Rc * Rc * (AreaO.Value - AreaC.Value);
    const double DeficitRate =
        SecondO.Rate - SecondC.Rate - 2.0 * Rc * (FirstO.Rate - FirstC.Rate) + Rc * Rc * (AreaO.Rate - AreaC.Rate);
    const double W2 = W * W;
    return {W2 * (W * AreaO.Value - Deficit * InvA2), W2 * (W * AreaO.Rate - DeficitRate * InvA2)};
}
} // namespace

FKorvathValueRate TyreSectionCut(const FKorvathWheelShape& Shape, double Z, double Q)
{
    return CutSection(Shape, Z, Q);
}

namespace
{
// The sizes every section cut of one plane integral shares.
struct FSectionSizes
{
    double A = 0.0;     // SidewallRadius
    double Rc = 0.0;    // RimRadius
    double TwoRc = 0.0; // 2 RimRadius
    double Rc2 = 0.0;   // RimRadius^2
    double InvA2 = 0.0; // 1 / SidewallRadius^2
};

// The moments of one disc segment as CutSection takes them, kept in registers, without their logarithm terms:
// a cut subtracts the rim's moments from the outer ones, so the two logarithms enter only as one difference.
struct FSegment
{
    double Area = 0.0, AreaRate = 0.0, First = 0.0, FirstRate = 0.0, Second = 0.0, SecondRate = 0.0;
    double LogNumerator = 0.0; // m, S + R of a partial segment (its logarithm term is log((S + R) / |Q|)), else 0
};

// Taylor coefficients of asin v / v in v^2: (2k)! / (4^k k!^2 (2k + 1)) for k = 0..12.
constexpr std::array<double, 13> ArcsineSeries = []
{
    std::array<double, 13> C{};
    double Central = 1.0; // (2k)! / (4^k k!^2)
    for (int K = 0; K < 13; ++K)
    {
        C[K] = Central / (2.0 * K + 1.0);
        Central = Central * (2.0 * K + 1.0) / (2.0 * K + 2.0);
    }
    return C;
}();

// The segment's arc angle asin(Q / R) + pi/2 (rad, 0 to pi). A shallow segment (R + Q <= R / 10, the usual one
// at a tyre's shoulder) takes the equal 2 asin(sqrt((R + Q) / 2R)) from its series, whose remainder there is
// below 1e-17 and which keeps the small angle's relative accuracy.
[[gnu::always_inline]] inline double SegmentArcAngle(double R, double Q)
{
    const double Rise = R + Q;
    if (Rise > 0.1 * R)
    {
        return std::asin(Clamp(Q / R, -1.0, 1.0)) + 0.5 * Pi;
    }
    const double V2 = std::max(Rise, 0.0) * 0.5 / R;
    double P = ArcsineSeries[12];
#pragma GCC unroll 12
    for (int K = 11; K >= 0; --K)
    {
        P = P * V2 + ArcsineSeries[K];
    }
    return 2.0 * std::sqrt(V2) * P;
}

[[gnu::always_inline]] inline FSegment SegmentMoments(double R, double Q)
{
    FSegment M;
    if (R <= 0.0 || Q <= -R)
    {
        return M;
    }
    if (Q >= R)
    {
        const double R2 = R * R;
        M.Area = 2.0 * Pi * R2 / 2.0;
        M.First = 2.0 * Pi * R2 * R / 3.0;
        M.Second = 2.0 * Pi * R2 * R2 / 4.0;
        return M;
    }
    const double A = SegmentArcAngle(R, Q);
    const double S = std::sqrt(std::max(R * R - Q * Q, 0.0));
    M.Area = R * R * A + Q * S;
    M.AreaRate = 2.0 * S;
    M.First = (2.0 / 3.0) * R * R * R * A + R * Q * S / 3.0;
    M.FirstRate = R * S;
    M.Second = (2.0 * Q * Q + R * R) * S * Q / 6.0 + R * R * R * R * A / 2.0;
    M.SecondRate = (2.0 / 3.0) * S * S * S + 2.0 * Q * Q * S;
    M.LogNumerator = S + R;
    return M;
}

// CutSection with the shared sizes worked out once per plane integral, for the section at angle t (z = b sin t,
// so that 1 - z^2 / b^2 = cos^2 t), given cos t >= 0.
[[gnu::always_inline]] inline FKorvathValueRate CutSectionWith(const FSectionSizes& Sizes, double CosT, double Q)
{
    const double W = CosT * CosT;
    const double Ro = Sizes.Rc + Sizes.A * CosT;
    if (Q <= -Ro)
    {
        return {};
    }
    const FSegment O = SegmentMoments(Ro, Q);
    const FSegment Rim = SegmentMoments(Sizes.Rc, Q);
    // The outer logarithm less the rim's: the |Q| of both cancels; a rim segment that is empty or whole has none.
    double LogDifference = 0.0;
    if (O.LogNumerator > 0.0)
    {
        if (Rim.LogNumerator > 0.0)
        {
            LogDifference = std::log(O.LogNumerator / Rim.LogNumerator);
        }
        else if (std::fabs(Q) > 1e-14)
        {
            LogDifference = std::log(O.LogNumerator / std::fabs(Q));
        }
    }
    const double Q2 = Q * Q;
    const double Deficit = O.Second - Rim.Second - Sizes.TwoRc * (O.First - Rim.First + Q2 * Q * LogDifference / 3.0) +
                           Sizes.Rc2 * (O.Area - Rim.Area);
    const double DeficitRate = O.SecondRate - Rim.SecondRate -
                               Sizes.TwoRc * (O.FirstRate - Rim.FirstRate + Q2 * LogDifference) +
                               Sizes.Rc2 * (O.AreaRate - Rim.AreaRate);
    const double W2 = W * W;
    return {W2 * (W * O.Area - Deficit * Sizes.InvA2), W2 * (W * O.AreaRate - DeficitRate * Sizes.InvA2)};
}

// Taylor coefficients (-1)^k / (2k + 1)! and (-1)^k / (2k)! for k = 0..11.
constexpr std::array<double, 12> SineSeries = []
{
    std::array<double, 12> C{};
    double Term = 1.0;
    for (int K = 0; K < 12; ++K)
    {
        C[K] = Term;
        Term = -Term / ((2.0 * K + 2.0) * (2.0 * K + 3.0));
    }
    return C;
}();
constexpr std::array<double, 12> CosineSeries = []
{
    std::array<double, 12> C{};
    double Term = 1.0;
    for (int K = 0; K < 12; ++K)
    {
        C[K] = Term;
        Term = -Term / ((2.0 * K + 1.0) * (2.0 * K + 2.0));
    }
    return C;
}();

// sin t and cos t for |t| <= pi/2 (every node angle of the plane integral lies there) from their series to
// t^23 and t^22, whose remainders there are below 1e-18: round-off apart the library's values, without its
// range reduction. Cos is floored at 0.
struct FSinCos
{
    double Sin = 0.0;
    double Cos = 0.0;
};

[[gnu::always_inline]] inline FSinCos WindowSinCos(double T)
{
    const double T2 = T * T;
    double S = SineSeries[11];
    double C = CosineSeries[11];
#pragma GCC unroll 11
    for (int K = 10; K >= 0; --K)
    {
        S = S * T2 + SineSeries[K];
        C = C * T2 + CosineSeries[K];
    }
    return {S * T, std::max(C, 0.0)};
}
} // namespace

namespace
{
// The plane integral's sixteen node terms of one sub-interval, four nodes to a 256-bit vector: each lane runs
// the scalar code's operations in its order (std::max(X, 0) as max(0, X), which keeps X unless it is below 0),
// and the arcsines and logarithms are taken by the library one lane at a time, so that every term equals the
// scalar one.
#define KORVATH_AVX_INLINE [[gnu::always_inline]] inline __attribute__((target("avx2")))

// The terms one node adds to the three sums, at 2 n for node Mid - Half x_n and 2 n + 1 for Mid + Half x_n.
struct FNodeTerms
{
    alignas(32) double Penetration[16];
    alignas(32) double Patch[16];
    alignas(32) double Tilt[16];
};

struct FSegmentLanes
{
    __m256d Area, AreaRate, First, FirstRate, Second, SecondRate, LogNumerator;
};

KORVATH_AVX_INLINE __m256d Splat(double Value)
{
    return _mm256_set1_pd(Value);
}

KORVATH_AVX_INLINE __m256d ZeroFloor(__m256d Value)
{
    return _mm256_max_pd(_mm256_setzero_pd(), Value);
}

KORVATH_AVX_INLINE __m256d Choose(__m256d Mask, __m256d IfSet, __m256d IfClear)
{
    return _mm256_blendv_pd(IfClear, IfSet, Mask);
}

// SegmentArcAngle in four lanes; the arcsine is taken only in the lanes of Needed.
KORVATH_AVX_INLINE __m256d SegmentArcAngleAvx(__m256d R, __m256d Q, __m256d Needed)
{
    const __m256d Rise = _mm256_add_pd(R, Q);
    const __m256d V2 = _mm256_div_pd(_mm256_mul_pd(ZeroFloor(Rise), Splat(0.5)), R);
    __m256d P = Splat(ArcsineSeries[12]);
    for (int K = 11; K >= 0; --K)
    {
        P = _mm256_add_pd(_mm256_mul_pd(P, V2), Splat(ArcsineSeries[K]));
    }
    __m256d Angle = _mm256_mul_pd(_mm256_mul_pd(Splat(2.0), _mm256_sqrt_pd(V2)), P);
    const int Deep =
        _mm256_movemask_pd(_mm256_and_pd(Needed, _mm256_cmp_pd(Rise, _mm256_mul_pd(Splat(0.1), R), _CMP_GT_OQ)));
    if (Deep != 0)
    {
        alignas(32) double Angles[4];
        alignas(32) double Rs[4];
        alignas(32) double Qs[4];
        _mm256_store_pd(Angles, Angle);
        _mm256_store_pd(Rs, R);
        _mm256_store_pd(Qs, Q);
        for (int Lane = 0; Lane < 4; ++Lane)
        {
            if ((Deep >> Lane) & 1)
            {
                Angles[Lane] = std::asin(Clamp(Qs[Lane] / Rs[Lane], -1.0, 1.0)) + 0.5 * Pi;
            }
        }
        Angle = _mm256_load_pd(Angles);
    }
    return Angle;
}

// SegmentMoments in four lanes; a lane whose segment is neither empty nor whole takes the partial moments.
KORVATH_AVX_INLINE FSegmentLanes SegmentMomentsAvx(__m256d R, __m256d Q)
{
    const __m256d Zero = _mm256_setzero_pd();
    const __m256d Empty =
        _mm256_or_pd(_mm256_cmp_pd(R, Zero, _CMP_LE_OQ), _mm256_cmp_pd(Q, _mm256_xor_pd(R, Splat(-0.0)), _CMP_LE_OQ));
    const __m256d Whole = _mm256_andnot_pd(Empty, _mm256_cmp_pd(Q, R, _CMP_GE_OQ));
    const __m256d Partial = _mm256_andnot_pd(_mm256_or_pd(Empty, Whole), _mm256_castsi256_pd(_mm256_set1_epi64x(-1)));
    FSegmentLanes M;
    const __m256d R2 = _mm256_mul_pd(R, R);
    const __m256d Circle = _mm256_mul_pd(Splat(2.0 * Pi), R2);
    const __m256d WholeArea = _mm256_div_pd(Circle, Splat(2.0));
    const __m256d WholeFirst = _mm256_div_pd(_mm256_mul_pd(Circle, R), Splat(3.0));
    const __m256d WholeSecond = _mm256_div_pd(_mm256_mul_pd(Circle, R2), Splat(4.0));
    if (_mm256_movemask_pd(Partial) == 0)
    {
        M.Area = _mm256_and_pd(Whole, WholeArea);
        M.First = _mm256_and_pd(Whole, WholeFirst);
        M.Second = _mm256_and_pd(Whole, WholeSecond);
        M.AreaRate = M.FirstRate = M.SecondRate = M.LogNumerator = Zero;
        return M;
    }
    const __m256d A = SegmentArcAngleAvx(R, Q, Partial);
    const __m256d S = _mm256_sqrt_pd(ZeroFloor(_mm256_sub_pd(R2, _mm256_mul_pd(Q, Q))));
    const __m256d TwoThirds = Splat(2.0 / 3.0);
    const __m256d Area = _mm256_add_pd(_mm256_mul_pd(R2, A), _mm256_mul_pd(Q, S));
    const __m256d AreaRate = _mm256_mul_pd(Splat(2.0), S);
    const __m256d First =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(TwoThirds, R), R), R), A),
                      _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(R, Q), S), Splat(3.0)));
    const __m256d FirstRate = _mm256_mul_pd(R, S);
    const __m256d TwoQQ = _mm256_mul_pd(_mm256_mul_pd(Splat(2.0), Q), Q);
    const __m256d Second =
        _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_add_pd(TwoQQ, R2), S), Q), Splat(6.0)),
                      _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(R2, R), R), A), Splat(2.0)));
    const __m256d SecondRate =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(TwoThirds, S), S), S), _mm256_mul_pd(TwoQQ, S));
    M.Area = Choose(Partial, Area, _mm256_and_pd(Whole, WholeArea));
    M.First = Choose(Partial, First, _mm256_and_pd(Whole, WholeFirst));
    M.Second = Choose(Partial, Second, _mm256_and_pd(Whole, WholeSecond));
    M.AreaRate = _mm256_and_pd(Partial, AreaRate);
    M.FirstRate = _mm256_and_pd(Partial, FirstRate);
    M.SecondRate = _mm256_and_pd(Partial, SecondRate);
    M.LogNumerator = _mm256_and_pd(Partial, _mm256_add_pd(S, R));
    return M;
}

// CutSectionWith in four lanes: the section value and rate of each lane's cos t and Q.
KORVATH_AVX_INLINE void CutSectionAvx(const FSectionSizes& Sizes, __m256d CosT, __m256d Q, __m256d& Value,
                                      __m256d& Rate)
{
    const __m256d Zero = _mm256_setzero_pd();
    const __m256d W = _mm256_mul_pd(CosT, CosT);
    const __m256d Ro = _mm256_add_pd(Splat(Sizes.Rc), _mm256_mul_pd(Splat(Sizes.A), CosT));
    const __m256d Missed = _mm256_cmp_pd(Q, _mm256_xor_pd(Ro, Splat(-0.0)), _CMP_LE_OQ);
    if (_mm256_movemask_pd(Missed) == 0xF)
    {
        Value = Rate = Zero;
        return;
    }
    const FSegmentLanes O = SegmentMomentsAvx(Ro, Q);
    const FSegmentLanes Rim = SegmentMomentsAvx(Splat(Sizes.Rc), Q);
    const __m256d AbsQ = _mm256_andnot_pd(Splat(-0.0), Q);
    const __m256d RimHasLog = _mm256_cmp_pd(Rim.LogNumerator, Zero, _CMP_GT_OQ);
    const __m256d Takes = _mm256_and_pd(_mm256_cmp_pd(O.LogNumerator, Zero, _CMP_GT_OQ),
                                        _mm256_or_pd(RimHasLog, _mm256_cmp_pd(AbsQ, Splat(1e-14), _CMP_GT_OQ)));
    __m256d LogDifference = Zero;
    const int TakesLog = _mm256_movemask_pd(_mm256_andnot_pd(Missed, Takes));
    if (TakesLog != 0)
    {
        alignas(32) double Ratios[4];
        alignas(32) double Logs[4] = {};
        _mm256_store_pd(Ratios, _mm256_div_pd(O.LogNumerator, Choose(RimHasLog, Rim.LogNumerator, AbsQ)));
        for (int Lane = 0; Lane < 4; ++Lane)
        {
            if ((TakesLog >> Lane) & 1)
            {
                Logs[Lane] = std::log(Ratios[Lane]);
            }
        }
        LogDifference = _mm256_load_pd(Logs);
    }
    const __m256d Q2 = _mm256_mul_pd(Q, Q);
    const __m256d TwoRc = Splat(Sizes.TwoRc);
    const __m256d Rc2 = Splat(Sizes.Rc2);
    const __m256d InvA2 = Splat(Sizes.InvA2);
    const __m256d Deficit = _mm256_add_pd(
        _mm256_sub_pd(
            _mm256_sub_pd(O.Second, Rim.Second),
            _mm256_mul_pd(
                TwoRc, _mm256_add_pd(_mm256_sub_pd(O.First, Rim.First),
                                     _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(Q2, Q), LogDifference), Splat(3.0))))),
        _mm256_mul_pd(Rc2, _mm256_sub_pd(O.Area, Rim.Area)));
    const __m256d DeficitRate =
        _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(O.SecondRate, Rim.SecondRate),
                                    _mm256_mul_pd(TwoRc, _mm256_add_pd(_mm256_sub_pd(O.FirstRate, Rim.FirstRate),
                                                                       _mm256_mul_pd(Q2, LogDifference)))),
                      _mm256_mul_pd(Rc2, _mm256_sub_pd(O.AreaRate, Rim.AreaRate)));
    const __m256d W2 = _mm256_mul_pd(W, W);
    Value = _mm256_andnot_pd(Missed,
                             _mm256_mul_pd(W2, _mm256_sub_pd(_mm256_mul_pd(W, O.Area), _mm256_mul_pd(Deficit, InvA2))));
    Rate = _mm256_andnot_pd(
        Missed, _mm256_mul_pd(W2, _mm256_sub_pd(_mm256_mul_pd(W, O.AreaRate), _mm256_mul_pd(DeficitRate, InvA2))));
}

// The node terms of the sub-interval Mid -+ Half of a plane integral whose cut is not along the axis (S > 0):
// C = n . Axis, SS = S^2, K the plane's offset below the centre.
__attribute__((target("avx2"))) void SubIntervalTermsAvx(const FSectionSizes& Sizes, double B, double C, double S,
                                                         double SS, double K, const FSinCos& Mid, double Half,
                                                         FNodeTerms& Terms)
{
    const __m256d Zero = _mm256_setzero_pd();
    for (int First = 0; First < 8; First += 4)
    {
        const __m256d T = _mm256_mul_pd(Splat(Half), _mm256_loadu_pd(&KorvathGaussNodes[First]));
        const __m256d T2 = _mm256_mul_pd(T, T);
        __m256d OffsetSin = Splat(SineSeries[11]);
        __m256d OffsetCos = Splat(CosineSeries[11]);
        for (int K2 = 10; K2 >= 0; --K2)
        {
            OffsetSin = _mm256_add_pd(_mm256_mul_pd(OffsetSin, T2), Splat(SineSeries[K2]));
            OffsetCos = _mm256_add_pd(_mm256_mul_pd(OffsetCos, T2), Splat(CosineSeries[K2]));
        }
        OffsetSin = _mm256_mul_pd(OffsetSin, T);
        OffsetCos = ZeroFloor(OffsetCos);
        const __m256d SinMidCosOffset = _mm256_mul_pd(Splat(Mid.Sin), OffsetCos);
        const __m256d CosMidSinOffset = _mm256_mul_pd(Splat(Mid.Cos), OffsetSin);
        const __m256d CosMidCosOffset = _mm256_mul_pd(Splat(Mid.Cos), OffsetCos);
        const __m256d SinMidSinOffset = _mm256_mul_pd(Splat(Mid.Sin), OffsetSin);
        const __m256d Weights = _mm256_loadu_pd(&KorvathGaussWeights[First]);
        for (int Side = 0; Side < 2; ++Side)
        {
            const __m256d Sin = Side == 0 ? _mm256_sub_pd(SinMidCosOffset, CosMidSinOffset)
                                          : _mm256_add_pd(SinMidCosOffset, CosMidSinOffset);
            const __m256d Cos = ZeroFloor(Side == 0 ? _mm256_add_pd(CosMidCosOffset, SinMidSinOffset)
                                                    : _mm256_sub_pd(CosMidCosOffset, SinMidSinOffset));
            const __m256d Z = _mm256_mul_pd(Splat(B), Sin);
            const __m256d Dz = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(Splat(B), Cos), Splat(Half)), Weights);
            const __m256d Q = _mm256_div_pd(_mm256_sub_pd(Splat(K), _mm256_mul_pd(Splat(C), Z)), Splat(S));
            __m256d Value = Zero;
            __m256d Rate = Zero;
            CutSectionAvx(Sizes, Cos, Q, Value, Rate);
            const __m256d RateDz = _mm256_mul_pd(Rate, Dz);
            const __m256d Tilt =
                _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_div_pd(_mm256_mul_pd(Q, Splat(C)), Splat(SS)),
                                                          _mm256_div_pd(Z, Splat(S))),
                                            Rate),
                              Dz);
            alignas(32) double Lanes[3][4];
            _mm256_store_pd(Lanes[0], _mm256_mul_pd(Value, Dz));
            _mm256_store_pd(Lanes[1], _mm256_div_pd(RateDz, Splat(S)));
            _mm256_store_pd(Lanes[2], Tilt);
            for (int Lane = 0; Lane < 4; ++Lane)
            {
                const int Slot = 2 * (First + Lane) + Side;
                Terms.Penetration[Slot] = Lanes[0][Lane];
                Terms.Patch[Slot] = Lanes[1][Lane];
                Terms.Tilt[Slot] = Lanes[2][Lane];
            }
        }
    }
}
#undef KORVATH_AVX_INLINE
} // namespace

void AddSectionCrossingAngles(std::array<double, KorvathMaxSectionAngles>& Angles, int& Count, double X, double Y,
                              double C)
{
    // Half the calls have Y = 0, where hypot and atan2 are exactly |X| and a signed 0 or pi.
    const bool bOnAxis = Y == 0.0;
    const double H = bOnAxis ? std::fabs(X) : std::hypot(X, Y);
    if (!(H >= 1e-15) || H < std::fabs(C))
    {
        return;
    }
    const double Psi = bOnAxis ? std::copysign(X > 0.0 ? 0.0 : Pi, Y) : std::atan2(Y, X);
    const double Alpha = std::asin(Clamp(C / H, -1.0, 1.0));
    const double Solutions[2] = {Alpha - Psi, Pi - Alpha - Psi};
    for (double T : Solutions)
    {
        if (Count >= KorvathMaxSectionAngles)
        {
            return;
        }
        if (T > 4.71238898038569 && T < 7.853981633973483)
        {
            Angles[Count++] = T - 2.0 * Pi;
        }
        else if (T > -AngleWindow && T < AngleWindow)
        {
            Angles[Count++] = T;
        }
        else if (T > -7.853981633973483 && T < -4.71238898038569)
        {
            Angles[Count++] = T + 2.0 * Pi;
        }
    }
}

namespace
{
// bVectorNodes: the node terms of a cut not along the axis may be taken by SubIntervalTermsAvx.
FKorvathPatchIntegral IntegrateSection(const FKorvathWheelShape& Shape, FKorvathCourseVector& PlaneNormal,
                                       double PlaneOffset, bool bVectorNodes)
{
    PlaneNormal = PlaneNormal * (1.0 / std::max(Length(PlaneNormal), 1e-12));
    const FKorvathCourseVector& N = PlaneNormal;
    const double B = Shape.HalfWidth;
    const double A = Shape.SidewallRadius;
    const double Rc = Shape.RimRadius;
    const double C = Clamp(Dot(N, Shape.Axis), -1.0, 1.0);
    const double S = std::sqrt(std::max(1.0 - C * C, 0.0));
    const double J = Dot(N, Shape.Center) - PlaneOffset; // height of the centre above the plane
    const double K = -J;

    FKorvathPatchIntegral Result;
    const bool bFiniteInputs = IsFiniteVector(Shape.Center) && IsFiniteVector(Shape.Axis) && IsFiniteVector(N) &&
                               std::isfinite(PlaneOffset) && std::isfinite(Shape.Radius) &&
                               std::isfinite(Shape.HalfWidth) && std::isfinite(Rc) && std::isfinite(A);
    if (bFiniteInputs && Shape.Radius > 0.0 && Shape.HalfWidth > 0.0 &&
        std::sqrt(B * B * C * C + A * A * S * S) + S * Rc + 1e-9 < J)
    {
        return Result;
    }

    const bool bAlongAxis = S < 1e-8;
    std::array<double, KorvathMaxSectionAngles> Angles{};
    int Count = 0;
    Angles[Count++] = -0.5 * Pi;
    Angles[Count++] = 0.5 * Pi;
    for (double Side : {-1.0, 1.0})
    {
        AddSectionCrossingAngles(Angles, Count, C * B, Side * S * A, K - Side * S * Rc);
        AddSectionCrossingAngles(Angles, Count, C * B, 0.0, K - Side * S * Rc);
    }
    if (bAlongAxis)
    {
        AddSectionCrossingAngles(Angles, Count, C * B, 0.0, K);
    }
    std::sort(Angles.begin(), Angles.begin() + Count);

    const FSectionSizes Sizes{A, Rc, 2.0 * Rc, Rc * Rc, 1.0 / (A * A)};
    const double SS = S * S;
    double Penetration = 0.0;
    double PatchIntegral = 0.0; // S of the patch: the potential density integrated over the cut surface
    double TiltIntegral = 0.0;  // derivative of Penetration with respect to n . Axis
    FNodeTerms Terms;
    for (int Index = 0; Index + 1 < Count; ++Index)
    {
        const double Half = 0.5 * (Angles[Index + 1] - Angles[Index]);
        if (Half < 1e-13)
        {
            continue;
        }
        const double Mid = 0.5 * (Angles[Index + 1] + Angles[Index]);
        const FSinCos MidAngle = WindowSinCos(Mid);
        if (!bAlongAxis)
        {
            // The cut meets the outer circle only at break points, so a sub-interval whose middle section is
            // missed is missed throughout and adds exactly nothing.
            const double MidZ = B * MidAngle.Sin;
            const double MidOuter = Rc + A * MidAngle.Cos;
            if ((K - C * MidZ) / S <= -MidOuter)
            {
                continue;
            }
        }
        if (bVectorNodes && !bAlongAxis)
        {
            SubIntervalTermsAvx(Sizes, B, C, S, SS, K, MidAngle, Half, Terms);
            for (int Slot = 0; Slot < 16; ++Slot)
            {
                Penetration += Terms.Penetration[Slot];
                PatchIntegral += Terms.Patch[Slot];
                TiltIntegral += Terms.Tilt[Slot];
            }
            continue;
        }
        for (int Node = 0; Node < 8; ++Node)
        {
            // Both nodes Mid -+ Half x from one offset angle by angle addition.
            const FSinCos Offset = WindowSinCos(Half * KorvathGaussNodes[Node]);
            const double SinMidCosOffset = MidAngle.Sin * Offset.Cos;
            const double CosMidSinOffset = MidAngle.Cos * Offset.Sin;
            const double CosMidCosOffset = MidAngle.Cos * Offset.Cos;
            const double SinMidSinOffset = MidAngle.Sin * Offset.Sin;
            const FSinCos Nodes[2] = {
                {SinMidCosOffset - CosMidSinOffset, std::max(CosMidCosOffset + SinMidSinOffset, 0.0)},
                {SinMidCosOffset + CosMidSinOffset, std::max(CosMidCosOffset - SinMidSinOffset, 0.0)}};
            for (const FSinCos& Angle : Nodes)
            {
                const double Z = B * Angle.Sin;
                const double Dz = B * Angle.Cos * Half * KorvathGaussWeights[Node];
                if (!bAlongAxis)
                {
                    const double Q = (K - C * Z) / S;
                    const FKorvathValueRate Cut = CutSectionWith(Sizes, Angle.Cos, Q);
                    Penetration += Cut.Value * Dz;
                    PatchIntegral += Cut.Rate * Dz / S;
                    TiltIntegral += (Q * C / SS - Z / S) * Cut.Rate * Dz;
                }
                else if (C * Z + J < 0.0)
                {
                    Penetration += CutSection(Shape, Z, Rc + Shape.Radius).Value * Dz;
                }
            }
        }
    }
    if (bAlongAxis)
    {
        const double Z0 = K / std::copysign(std::max(std::fabs(C), 1e-12), C);
        if (std::fabs(Z0) < B)
        {
            PatchIntegral = TyreSectionCut(Shape, Z0, Rc + Shape.Radius).Value;
        }
    }
    Result.Penetration = Penetration;
    Result.CenterGradient = N * (-PatchIntegral);
    Result.RotationGradient = Cross(Shape.Axis, N) * TiltIntegral;
    return Result;
}
} // namespace

FKorvathPatchIntegral IntegrateSectionAgainstPlane(const FKorvathWheelShape& Shape, FKorvathCourseVector& PlaneNormal,
                                                   double PlaneOffset)
{
    return IntegrateSection(Shape, PlaneNormal, PlaneOffset, UseAvxQuadrature());
}

FKorvathPatchIntegral IntegrateSectionAgainstPlaneScalar(const FKorvathWheelShape& Shape,
                                                         FKorvathCourseVector& PlaneNormal, double PlaneOffset)
{
    return IntegrateSection(Shape, PlaneNormal, PlaneOffset, false);
}

FKorvathPatchIntegral TyreColumnIntegrals(const FKorvathWheelShape& Shape, double X, double Y)
{
    FKorvathPatchIntegral Result;
    const double R2 = Shape.Radius * Shape.Radius;
    const double B2 = Shape.HalfWidth * Shape.HalfWidth;
    const FKorvathCourseVector& E = Shape.Axis;
    const double Dx = X - Shape.Center.X;
    const double Dy = Y - Shape.Center.Y;
    const double Kappa = 1.0 / B2 - 1.0 / R2;
    const double G = Dx * E.X + Dy * E.Y;

    // Q(t) = Qtt t^2 + Qt t + Q0 on the line p = (Dx, Dy, t); the tyre holds the chord where Q < 1.
    const double Qtt = 1.0 / R2 + Kappa * E.Z * E.Z;
    const double Qt = 2.0 * Kappa * G * E.Z;
    const double Q0 = (Dx * Dx + Dy * Dy) / R2 + Kappa * G * G;
    const double Discriminant = Qt * Qt - 4.0 * Qtt * (Q0 - 1.0);
    if (!(Discriminant > 0.0) || !(Qtt > 0.0))
    {
        return Result;
    }
    const double HalfChord = std::sqrt(Discriminant) / (2.0 * Qtt);
    if (!(HalfChord > 0.0))
    {
        return Result;
    }
    const double Mid = -Qt / (2.0 * Qtt);
    const double M0 = 2.0 * HalfChord;
    const double M1 = M0 * Mid;
    const double M2 = M0 * (Mid * Mid + HalfChord * HalfChord / 3.0);

    Result.Penetration = (4.0 / 3.0) * Qtt * HalfChord * HalfChord * HalfChord;

    // grad Q = 2 p / r^2 + 2 kappa (p . Axis) Axis; its integral along the chord has no vertical part.
    const double AxialIntegral = G * M0 + E.Z * M1;
    Result.CenterGradient = {2.0 * Dx * M0 / R2 + 2.0 * Kappa * AxialIntegral * E.X,
                             2.0 * Dy * M0 / R2 + 2.0 * Kappa * AxialIntegral * E.Y, 0.0};

    // p x grad Q = 2 kappa (p . Axis) (p x Axis) with p x Axis linear in t: F0 + F1 t per component.
    const auto Moment = [&](double F0, double F1) { return G * F0 * M0 + (G * F1 + E.Z * F0) * M1 + E.Z * F1 * M2; };
    Result.RotationGradient = {2.0 * Kappa * Moment(Dy * E.Z, -E.Y), 2.0 * Kappa * Moment(-Dx * E.Z, E.X),
                               2.0 * Kappa * Moment(Dx * E.Y - Dy * E.X, 0.0)};
    return Result;
}
