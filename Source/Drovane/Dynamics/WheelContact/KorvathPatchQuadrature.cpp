/*
 * Finds where a vertical ground column enters and leaves the tyre, then integrates the tyre
 * potential and its derivatives over the part of that chord below the ground. Preparing a record
 * starts with a closed-form height bracket, which is already the answer for a level wheel axis;
 * otherwise a height inside the tyre is sought and two Newton searches close in on the surface
 * from the bracket's ends. Integrating cuts the chord at the ground height, sums sixteen
 * Gauss-Legendre points and adds the terms of the moving ends. A record points to its wheel shape,
 * which must stay alive and unchanged until integration is done. The AVX2 functions need a
 * processor that passes CpuHasAvx.
 */
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"

#include "Drovane/Dynamics/WheelContact/KorvathGaussLegendre.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cpuid.h>
#include <cstdint>
#include <immintrin.h>
#include <limits>

#if !defined(__x86_64__)
#error "The patch quadrature's vector builds need an x86-64 processor."
#endif

namespace
{
// The second derivative is used only by FindPatchInside, which looks for the height where F is
// least; the boundary searches need F and D1 and use the vector versions below.
struct FShapeValue
{
    // (axial coordinate / half width)^2 plus (distance beyond the rim radius / sidewall radius)^2,
    // so F = 1 is the tyre surface.
    double F = 0.0;
    double D1 = 0.0; // dF/dt
    double D2 = 0.0; // d2F/dt2
};

// The tyre sizes the shape function needs, taken from the column shape.
struct FShapeConstants
{
    // Axis.Z: the change of the axial coordinate per metre of column height.
    double Ez = 0.0;
    double InvB2 = 0.0; // 1 / HalfWidth^2
    double InvA2 = 0.0; // 1 / SidewallRadius^2
    // RimRadius: points nearer to the axis than this get no shoulder term.
    double Rc = 0.0;
};

// The tyre's shape function along the column: below 1 inside the solid.
FShapeValue EvaluateShape(const FKorvathPatchQuadrature& Record, const FShapeConstants& Constants, double T)
{
    const double Ez = Constants.Ez;
    const double InvB2 = Constants.InvB2;
    const double InvA2 = Constants.InvA2;
    // Linear in the height, with AxialBase as its value level with the wheel centre (T = 0).
    const double Axial = Ez * T + Record.AxialBase;

    FShapeValue Value;
    Value.F = Axial * Axial * InvB2;
    Value.D1 = 2.0 * Ez * Axial * InvB2;
    Value.D2 = 2.0 * Ez * Ez * InvB2;

    // Squared distance from the wheel axis, |P|^2 - Axial^2, as a quadratic in T. With axis (0.8,
    // 0, 0.6), Dx = 0.1 and Dy = 0 the terms are 0.64, -0.096 and 0.0036; T = 0.2 gives 0.0256 -
    // 0.0192 + 0.0036 = 0.01, the same as 0.05 - 0.2^2.
    const double Rho2 = Record.RadialA * T * T + Record.RadialB * T + Record.RadialC;
    // Close to the axis rounding can push the quadratic slightly below zero, which would make the
    // root NaN.
    const double Rho = std::sqrt(std::max(Rho2, 0.0));
    const double Shoulder = Rho - Constants.Rc;
    if (Shoulder > 0.0)
    {
        Value.F += Shoulder * Shoulder * InvA2;
        // With a positive shoulder this fails only if the rim radius is itself almost zero; the
        // derivatives then keep their axial part instead of dividing by nearly nothing.
        if (Rho > 1e-14)
        {
            const double InvRho = 1.0 / Rho; // one division serves both derivatives
            const double RhoRate = (2.0 * Record.RadialA * T + Record.RadialB) * (0.5 * InvRho);
            // Differentiating Rho^2 twice gives RhoRate^2 + Rho * RhoCurvature = RadialA, solved
            // here for the curvature.
            const double RhoCurvature = (Record.RadialA - RhoRate * RhoRate) * InvRho;
            Value.D1 += 2.0 * Shoulder * RhoRate * InvA2;
            Value.D2 += 2.0 * (RhoRate * RhoRate + Shoulder * RhoCurvature) * InvA2;
        }
    }
    return Value;
}

// Safeguarded Newton for F(t) = 1 between a height outside the tyre and one inside it. The steps are taken on
// sqrt(F) - 1, which is nearly linear far from the tyre, so a start at the far end of the interval converges in
// a few steps instead of halving its way in; the stop test stays |F - 1| < 1e-12.
//
// The entry (from Low) and the exit (from High) are searched at once, one per lane of a 128-bit vector: each lane
// runs the operations of the one-height search in its order (std::min(A, B) as min(B, A), which keeps A unless B
// is below it, and likewise for max), and a lane that has converged keeps its answer while the other goes on.
struct FBoundaryPair
{
    // Both heights are measured from the wheel centre, like the T they are searched in.
    double Entry = 0.0; // m
    double Exit = 0.0;  // m
};

// Selects by bits, so Mask lanes must be all ones or all zeros. An infinity or NaN in the side not
// taken does not reach the result, which lets callers compute both sides without guarding their
// divisions.
inline __m128d Pick(__m128d Mask, __m128d IfSet, __m128d IfClear)
{
    return _mm_or_pd(_mm_and_pd(Mask, IfSet), _mm_andnot_pd(Mask, IfClear));
}

// The F and D1 of EvaluateShape in both lanes, at the heights T.
inline void EvaluateShapePair(const FKorvathPatchQuadrature& Record, const FShapeConstants& Constants, __m128d T,
                              __m128d& F, __m128d& D1)
{
    // The operations keep the order of EvaluateShape, because floating-point sums and products
    // round differently when regrouped.
    const __m128d Zero = _mm_setzero_pd();
    const __m128d Ez = _mm_set1_pd(Constants.Ez);
    const __m128d InvB2 = _mm_set1_pd(Constants.InvB2);
    const __m128d InvA2 = _mm_set1_pd(Constants.InvA2);
    const __m128d RadialA = _mm_set1_pd(Record.RadialA);
    const __m128d RadialB = _mm_set1_pd(Record.RadialB);
    const __m128d Axial = _mm_add_pd(_mm_mul_pd(Ez, T), _mm_set1_pd(Record.AxialBase));
    F = _mm_mul_pd(_mm_mul_pd(Axial, Axial), InvB2);
    D1 = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), Ez), Axial), InvB2);
    const __m128d Rho2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(RadialA, T), T), _mm_mul_pd(RadialB, T)),
                                    _mm_set1_pd(Record.RadialC));
    const __m128d Rho = _mm_sqrt_pd(_mm_max_pd(Zero, Rho2));
    const __m128d Shoulder = _mm_sub_pd(Rho, _mm_set1_pd(Constants.Rc));
    const __m128d OnShoulder = _mm_cmpgt_pd(Shoulder, Zero);
    // With both lanes within the rim radius, the axial terms already in F and D1 are the whole
    // answer, and the division below is saved.
    if (_mm_movemask_pd(OnShoulder) == 0)
    {
        return;
    }
    F = Pick(OnShoulder, _mm_add_pd(F, _mm_mul_pd(_mm_mul_pd(Shoulder, Shoulder), InvA2)), F);
    // A lane with Rho at or near zero still goes through the division below; this mask makes Pick
    // throw that lane's result away.
    const __m128d Sloped = _mm_and_pd(OnShoulder, _mm_cmpgt_pd(Rho, _mm_set1_pd(1e-14)));
    const __m128d InvRho = _mm_div_pd(_mm_set1_pd(1.0), Rho);
    const __m128d RhoRate = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), RadialA), T), RadialB),
                                       _mm_mul_pd(_mm_set1_pd(0.5), InvRho));
    D1 = Pick(Sloped, _mm_add_pd(D1, _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), Shoulder), RhoRate), InvA2)),
              D1);
}

// Low and High must enclose Inside, and F at Inside must be below 1. If F at a bracket end is
// already below 1, In and Outside both become that end, no step can lie strictly between them, and
// the end itself is returned as the boundary.
FBoundaryPair FindBoundaries(const FKorvathPatchQuadrature& Record, const FShapeConstants& Constants, double Low,
                             double High, double Inside)
{
    // Negative zero has only the sign bit set; andnot with it clears the sign and so takes the
    // absolute value.
    const __m128d SignBit = _mm_set1_pd(-0.0);
    const __m128d Half = _mm_set1_pd(0.5);
    // Lane 0 carries the entry search and lane 1 the exit search throughout, so Outside lies below
    // In in one lane and above it in the other.
    __m128d Outside = _mm_setr_pd(Low, High);
    __m128d In = _mm_set1_pd(Inside);
    __m128d T = Outside;
    __m128d Found = _mm_setzero_pd();
    __m128d Active = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    // The limit also ends lanes whose residual stalls just above the tolerance through rounding;
    // they take the midpoint after the loop.
    for (int Iteration = 0; Iteration < 32; ++Iteration)
    {
        __m128d F;
        __m128d D1;
        EvaluateShapePair(Record, Constants, T, F, D1);
        const __m128d Residual = _mm_sub_pd(F, _mm_set1_pd(1.0));
        const __m128d Converged =
            _mm_and_pd(Active, _mm_cmplt_pd(_mm_andnot_pd(SignBit, Residual), _mm_set1_pd(1e-12)));
        // Converged includes Active, so a lane's answer is written once and later iterations
        // cannot replace it.
        Found = Pick(Converged, T, Found);
        Active = _mm_andnot_pd(Converged, Active);
        if (_mm_movemask_pd(Active) == 0)
        {
            break;
        }
        const __m128d Above = _mm_cmpgt_pd(Residual, _mm_setzero_pd());
        // Each height tried replaces the end on its own side of the surface: Outside keeps F > 1
        // and In keeps F at or below 1, so the boundary stays between them.
        Outside = Pick(_mm_and_pd(Active, Above), T, Outside);
        In = Pick(_mm_andnot_pd(Above, Active), T, In);
        const __m128d Lower = _mm_min_pd(In, Outside);
        const __m128d Upper = _mm_max_pd(In, Outside);
        // The midpoint is the fallback when Newton's step is unusable; it halves the interval and
        // so always makes progress.
        __m128d Next = _mm_mul_pd(Half, _mm_add_pd(Outside, In));
        const __m128d Sloped = _mm_cmpgt_pd(_mm_andnot_pd(SignBit, D1), _mm_set1_pd(1e-14));
        const __m128d Root = _mm_sqrt_pd(_mm_max_pd(_mm_setzero_pd(), F));
        // Newton on sqrt(F) - 1, whose slope is D1 / (2 sqrt(F)). For F = T^2 at T = -4, F is 16
        // and D1 is -8, so the step is -4 + 3 * 2 * 4 / 8 = -1, the exact boundary at once; Newton
        // on F - 1 would only reach -2.125.
        const __m128d Step = _mm_sub_pd(
            T, _mm_div_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(Root, _mm_set1_pd(1.0)), _mm_set1_pd(2.0)), Root), D1));
        // The strict comparisons also reject a NaN or infinite step, so a flat slope cannot throw
        // T out of the bracket.
        const __m128d Within = _mm_and_pd(Sloped, _mm_and_pd(_mm_cmpgt_pd(Step, Lower), _mm_cmplt_pd(Step, Upper)));
        Next = Pick(Within, Step, Next);
        T = Pick(Active, Next, T);
    }
    // Lanes still active after the last iteration get the middle of their final bracket.
    Found = Pick(Active, _mm_mul_pd(Half, _mm_add_pd(Outside, In)), Found);
    alignas(16) double Lanes[2];
    _mm_store_pd(Lanes, Found);
    return {Lanes[0], Lanes[1]};
}

// Default vectors stand for an end that does not follow the wheel, as when the ground cuts the
// chord.
struct FChordEnd
{
    FKorvathCourseVector N; // how the end height moves per unit translation of the centre
    FKorvathCourseVector M; // how it moves per unit rotation of the tyre
};

// Uses the implicit surface F = 1 at a fixed X and Y: moving the tyre by d shifts the surface
// height by G.d / G.Z, and turning it by a small angle w shifts it by w.(P x G) / G.Z. T should
// therefore be a height on the surface.
FChordEnd EvaluateChordEnd(const FKorvathPatchQuadrature& Record, double T)
{
    const FKorvathWheelShape& Shape = *Record.Shape;
    // The point relative to the wheel centre; ZOffset is added to a stored height to get there,
    // and the preparation sets it to 0.
    const FKorvathCourseVector P{Record.Dx, Record.Dy, T + Record.ZOffset};
    const double C = Dot(P, Shape.Axis);
    const FKorvathCourseVector Radial = P - Shape.Axis * C;
    const double Rho = Length(Radial);
    // G is half the gradient of F. The missing factor 2 cancels because G is only used divided by
    // its own Z.
    FKorvathCourseVector G = Shape.Axis * (C / (Shape.HalfWidth * Shape.HalfWidth));
    if (Rho > 1e-14)
    {
        const double A2 = Shape.SidewallRadius * Shape.SidewallRadius;
        G = G + Radial * (std::max(Rho - Shape.RimRadius, 0.0) / (A2 * Rho));
    }
    // Where the column grazes the tyre the surface is vertical and G.Z tends to zero; the floor
    // keeps the quotient finite and copysign keeps its direction.
    const double Gz = std::fabs(G.Z) < 1e-14 ? std::copysign(1e-14, G.Z) : G.Z;
    return {G * (1.0 / Gz), Cross(P, G) * (1.0 / Gz)};
}

// The weighted point sums of one column; both builds fill them from the same sixteen points.
struct FPointSums
{
    // Sum of the potential U. All sums run over the chord scaled to length 1, so AssembleIntegral
    // multiplies by the length where needed.
    double SU = 0.0;
    // SFx, SFy and SFz sum the derivative of U for a translation of the wheel centre, which is
    // minus its gradient at the point.
    double SFx = 0.0;
    double SFy = 0.0;
    double SFz = 0.0;
    // STx and STy weight SFx and SFy with the point's height about the centre, the part of the
    // rotation moment that varies along the column.
    double STx = 0.0;
    double STy = 0.0;
    // Sum of the vertical gradient of U times the fraction along the chord: how the mean potential
    // changes when the upper end moves and the points stretch with it.
    double SH = 0.0;
};

// The submerged part of a column, from the tyre's surface up to the ground or to the exit,
// whichever is lower.
struct FChord
{
    double Entry = 0.0;
    double Length = 0.0;
    bool bGroundCuts = false; // the ground lies below the exit height
};

// Chord is written only when the answer is true. The length is not checked here, so
// PatchMeetsGround has to reject records whose ground is not above the entry.
bool FindChord(const FKorvathPatchQuadrature& Record, double GroundHeight, FChord& Chord)
{
    if (!PatchMeetsGround(Record, GroundHeight))
    {
        return false;
    }
    // Ground heights are world heights while the record counts from the wheel centre: a centre at
    // 0.30 and ground at 0.02 give -0.28, and with an entry at -0.30 the chord is 0.02 long.
    const double GroundT = GroundHeight - Record.Shape->Center.Z;
    const double Top = std::min(Record.ExitHeight, GroundT);
    Chord.Entry = Record.EntryHeight;
    Chord.Length = Top - Record.EntryHeight;
    Chord.bGroundCuts = Record.ExitHeight > GroundT;
    return true;
}

// Differentiates Penetration = L * SU by the chain rule: the potential changes under fixed points,
// and the two ends of the chord move. Both one-chord builds end here, and IntegrateFourChordsAvx
// repeats the same steps per lane, so a change to one formula must be made in both places.
FKorvathPatchIntegral AssembleIntegral(const FKorvathPatchQuadrature& Record, const FChord& Chord,
                                       const FPointSums& Sums)
{
    const double L = Chord.Length;
    const FChordEnd In = EvaluateChordEnd(Record, Chord.Entry);
    // A top set by the ground stays put when the wheel moves, so its end terms must vanish; a top
    // on the tyre surface moves with the wheel.
    const FChordEnd Out = Chord.bGroundCuts ? FChordEnd{} : EvaluateChordEnd(Record, Record.ExitHeight);

    // P + SU is the derivative of Penetration for a rise of the upper end: P from the points
    // sliding up, SU from the longer chord.
    const double P = L * Sums.SH;
    const FKorvathCourseVector Fv{L * Sums.SFx, L * Sums.SFy, L * Sums.SFz};
    // The counterpart for the lower end, whose points move by one minus the fraction; E - SU is
    // the derivative for a rise of the entry.
    const double E = -L * Sums.SFz - P;
    // Moment of the point derivatives about the wheel centre, the sum of P x F. Dx and Dy are
    // constant along the column and come out of the sum, whereas the height needs STx and STy.
    const FKorvathCourseVector Direct{Record.Dy * Fv.Z - L * Sums.STy, L * Sums.STx - Record.Dx * Fv.Z,
                                      Record.Dx * Fv.Y - Record.Dy * Fv.X};

    FKorvathPatchIntegral Result;
    Result.Penetration = L * Sums.SU;
    // Out.N * (P + SU) + In.N * (E - SU) + Fv, with the SU parts gathered in one product.
    Result.CenterGradient = Out.N * P + In.N * E + Fv + (Out.N - In.N) * Sums.SU;
    Result.RotationGradient = Out.M * P + In.M * E + Direct + (Out.M - In.M) * Sums.SU;
    // The ground matters only while it is the upper end; a column that is submerged right through
    // does not change when the ground rises further.
    Result.GroundRate = Chord.bGroundCuts ? P + Sums.SU : 0.0;
    return Result;
}

// Node fractions (1 -+ x_j) / 2 along the chord and half weights w_j / 2, in pairs per node.
constexpr std::array<double, 16> MakeFractions()
{
    std::array<double, 16> Fractions{};
    for (int Node = 0; Node < 8; ++Node)
    {
        // Maps nodes from [-1, 1] to [0, 1]: a node at 0.5 gives the fractions 0.25 and 0.75.
        // Mirrored nodes sit side by side so that one 128-bit load takes a pair and one 256-bit
        // load takes two pairs.
        Fractions[2 * Node] = (1.0 - KorvathGaussNodes[Node]) / 2.0;
        Fractions[2 * Node + 1] = (1.0 + KorvathGaussNodes[Node]) / 2.0;
    }
    return Fractions;
}

// Halved because the unit interval is half as long as [-1, 1]. The layout must match MakeFractions
// entry by entry, as both tables are read with the same index.
constexpr std::array<double, 16> MakeHalfWeights()
{
    std::array<double, 16> Weights{};
    for (int Node = 0; Node < 8; ++Node)
    {
        Weights[2 * Node] = KorvathGaussWeights[Node] / 2.0;
        Weights[2 * Node + 1] = KorvathGaussWeights[Node] / 2.0;
    }
    return Weights;
}

// The aligned loads in the integration loops fault on an address that is not a multiple of their
// width, hence the 32-byte alignment of both tables.
alignas(32) constexpr std::array<double, 16> NodeFractions = MakeFractions();
alignas(32) constexpr std::array<double, 16> NodeHalfWeights = MakeHalfWeights();

// Two of the kernel's totals, each (lane 0 + lane 1) + (lane 2 + lane 3): the pairwise sums of both vectors at
// once, then their halves added.
__attribute__((target("avx2"))) inline __m128d PairTotalsAvx(__m256d A, __m256d B)
{
    // With A = {1, 2, 3, 4} and B = {5, 6, 7, 8} this is {3, 11, 7, 15}; adding its halves gives
    // {10, 26}, the totals of A and B.
    const __m256d Pairs = _mm256_hadd_pd(A, B);
    return _mm_add_pd(_mm256_castpd256_pd128(Pairs), _mm256_extractf128_pd(Pairs, 1));
}

// Register 0 tells which register states the operating system saves on a context switch. The
// instruction raises an invalid-opcode fault unless OSXSAVE is set, so that bit has to be tested
// before calling this.
std::uint64_t ReadExtendedControlRegister0()
{
    std::uint32_t Low = 0;
    std::uint32_t High = 0;
    __asm__ volatile("xgetbv" : "=a"(Low), "=d"(High) : "c"(0));
    return (static_cast<std::uint64_t>(High) << 32) | Low;
}
} // namespace

// Gathers what depends on the wheel but not on the column, so that a whole footprint computes it
// once. The result keeps the address of Shape and is valid only while that object lives;
// Shape.Axis must have length 1.
FKorvathColumnShape MakeColumnShape(const FKorvathWheelShape& Shape)
{
    FKorvathColumnShape Column;
    Column.Shape = &Shape;
    Column.Extent = TyreSupportExtent(Shape, Shape.Axis.Z);
    // 1 - Axis.Z^2 is the squared horizontal part of a unit axis; rounding can make it slightly
    // negative when the axis is vertical.
    Column.RadialA = std::max(1.0 - Shape.Axis.Z * Shape.Axis.Z, 0.0);
    Column.FourRadialA = 4.0 * Column.RadialA;
    Column.TwoRadialA = 2.0 * Column.RadialA;
    Column.RadiusSquared = Shape.Radius * Shape.Radius;
    Column.HalfWidthSquared = Shape.HalfWidth * Shape.HalfWidth;
    Column.InvHalfWidthSquared = 1.0 / Column.HalfWidthSquared;
    Column.InvSidewallSquared = 1.0 / (Shape.SidewallRadius * Shape.SidewallRadius);
    // A level axis makes the axial coordinate constant along the column, and the divisions by
    // Axis.Z in the bracketing would have nothing to divide by.
    Column.bHorizontalAxis = std::fabs(Shape.Axis.Z) < 1e-12;
    return Column;
}

void PreparePatchQuadrature(FKorvathPatchQuadrature& Record, const FKorvathWheelShape& Shape, double X, double Y)
{
    // The temporary column shape may end with this call, since the record stores the address of
    // Shape and not that of the column shape.
    PreparePatchQuadrature(Record, MakeColumnShape(Shape), X, Y);
}

// Fills the record for one column at world position X, Y; without a crossing it ends with Enters
// false and both heights 0.
void PreparePatchQuadrature(FKorvathPatchQuadrature& Record, const FKorvathColumnShape& Column, double X, double Y)
{
    const FKorvathColumnBracket Bracket = BracketPatchQuadrature(Record, Column, X, Y);
    if (Bracket.bNeedsFinish)
    {
        FinishPatchQuadrature(Record, Column, Bracket);
    }
}

// Sets every term of the record, then narrows the height range by the tyre's extent, its side
// planes and its outer cylinder. A level axis is solved here completely; any other axis that still
// has a range returns bNeedsFinish, and the record is not ready until FinishPatchQuadrature has
// run.
FKorvathColumnBracket BracketPatchQuadrature(FKorvathPatchQuadrature& Record, const FKorvathColumnShape& Column,
                                             double X, double Y)
{
    FKorvathColumnBracket Bracket;
    const FKorvathWheelShape& Shape = *Column.Shape;
    const FKorvathCourseVector& E = Shape.Axis;
    const double B = Shape.HalfWidth;
    const double R2 = Column.RadiusSquared;
    Record.Shape = &Shape;
    Record.Dx = X - Shape.Center.X;
    Record.Dy = Y - Shape.Center.Y;
    Record.ZOffset = 0.0;
    const double G = Record.Dx * E.X + Record.Dy * E.Y;
    Record.AxialBase = G;
    Record.RadialA = Column.RadialA;
    // Together with RadialA and RadialC these are the coefficients of the squared distance from
    // the axis, found by expanding |P|^2 - (G + E.Z * T)^2.
    Record.RadialB = -2.0 * G * E.Z;
    Record.RadialC = Record.Dx * Record.Dx + Record.Dy * Record.Dy - G * G;
    Record.InvHalfWidthSquared = Column.InvHalfWidthSquared;
    Record.InvSidewallSquared = Column.InvSidewallSquared;
    // Written first so that every early return below leaves a record that does not enter the tyre,
    // even if the record was used before.
    Record.EntryHeight = 0.0;
    Record.ExitHeight = 0.0;
    Record.Enters = false;

    double Low = -Column.Extent;
    double High = Column.Extent;
    const bool bHorizontalAxis = Column.bHorizontalAxis;
    if (!bHorizontalAxis)
    {
        // Heights where the column meets the two side planes, axial coordinate -B and +B. Their
        // order depends on the sign of E.Z, hence the min and max below.
        const double First = (-B - G) / E.Z;
        const double Second = (B - G) / E.Z;
        Low = std::max(Low, std::min(First, Second));
        High = std::min(High, std::max(First, Second));
    }
    else if (B <= std::fabs(G))
    {
        // The axial coordinate is G at every height, so a column at or beyond the half width
        // misses the tyre entirely.
        return Bracket;
    }

    // Below this limit the axis is almost vertical and the distance from it hardly changes along
    // the column; the quadratic would divide by nearly zero, so a single comparison of RadialC
    // decides instead.
    if (Record.RadialA >= 1e-12)
    {
        // The column meets the cylinder of the full tyre radius where the squared distance equals
        // R2; no positive discriminant means that it passes outside or only touches.
        const double Discriminant = 4.0 * G * G * E.Z * E.Z - Column.FourRadialA * (Record.RadialC - R2);
        // Written as a negation so that a NaN also counts as a miss.
        if (!(Discriminant > 0.0))
        {
            return Bracket;
        }
        const double Root = std::sqrt(Discriminant);
        Low = std::max(Low, (2.0 * G * E.Z - Root) / Column.TwoRadialA);
        High = std::min(High, (2.0 * G * E.Z + Root) / Column.TwoRadialA);
    }
    else if (Record.RadialC >= R2)
    {
        return Bracket;
    }
    // Side planes and cylinder may each be crossed but at separate heights, which leaves an empty
    // range.
    if (!(Low < High))
    {
        return Bracket;
    }
    Bracket.Low = Low;
    Bracket.High = High;

    if (bHorizontalAxis)
    {
        // A vertical wheel plane: the column keeps one axial coordinate, so the boundary is a circle.
        const double OuterRadius =
            Shape.SidewallRadius * std::sqrt(std::max(1.0 - G * G / Column.HalfWidthSquared, 0.0)) + Shape.RimRadius;
        // With G = 0, Dx = 0.1, a rim radius of 0.25 and a sidewall radius of 0.1 the circle has
        // radius 0.35; the discriminant is 4 * (0.1225 - 0.01) = 0.45 and the heights are about
        // -0.335 and 0.335.
        const double Discriminant =
            4.0 * G * G * E.Z * E.Z - Column.FourRadialA * (Record.RadialC - OuterRadius * OuterRadius);
        if (Discriminant > 0.0)
        {
            const double Root = std::sqrt(Discriminant);
            Record.Enters = true;
            Record.EntryHeight = (2.0 * G * E.Z - Root) / Column.TwoRadialA;
            Record.ExitHeight = (2.0 * G * E.Z + Root) / Column.TwoRadialA;
        }
        // Solved or missed, a level axis needs no search, so bNeedsFinish is not set.
        return Bracket;
    }
    Bracket.bNeedsFinish = true;
    return Bracket;
}

// Each lane runs BracketPatchQuadrature's operations: std::min(A, B) is min(B, A) and std::max(A, B) is max(B, A)
// (see FindBoundaries), and a lane that the scalar code would leave early is marked dead and given that code's
// early answer at the end.
__attribute__((target("avx2"))) void BracketPatchQuadratureAvx(FKorvathPatchQuadrature* Records,
                                                               FKorvathColumnBracket* Brackets,
                                                               const FKorvathColumnShape& Column, const double* X,
                                                               const double* Y, int Count)
{
    // Works on one to four columns, with X and Y holding Count values and Records and Brackets
    // having room for as many.
    const FKorvathWheelShape& Shape = *Column.Shape;
    const FKorvathCourseVector& E = Shape.Axis;
    // Lane K is set where K < Count: Count = 3 sets the first three. The masked loads below then
    // do not read past the end of X and Y, and the unused lane gets zeros.
    const __m256i Lanes = _mm256_cmpgt_epi64(_mm256_set1_epi64x(Count), _mm256_setr_epi64x(0, 1, 2, 3));
    const __m256d Zero = _mm256_setzero_pd();
    const __m256d Ex = _mm256_set1_pd(E.X);
    const __m256d Ey = _mm256_set1_pd(E.Y);
    const __m256d Ez = _mm256_set1_pd(E.Z);
    const __m256d B = _mm256_set1_pd(Shape.HalfWidth);
    const __m256d R2 = _mm256_set1_pd(Column.RadiusSquared);
    const __m256d FourRadialA = _mm256_set1_pd(Column.FourRadialA);
    const __m256d TwoRadialA = _mm256_set1_pd(Column.TwoRadialA);
    const __m256d Dx = _mm256_sub_pd(_mm256_maskload_pd(X, Lanes), _mm256_set1_pd(Shape.Center.X));
    const __m256d Dy = _mm256_sub_pd(_mm256_maskload_pd(Y, Lanes), _mm256_set1_pd(Shape.Center.Y));
    const __m256d G = _mm256_add_pd(_mm256_mul_pd(Dx, Ex), _mm256_mul_pd(Dy, Ey));
    const __m256d RadialB = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(-2.0), G), Ez);
    const __m256d RadialC =
        _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(Dx, Dx), _mm256_mul_pd(Dy, Dy)), _mm256_mul_pd(G, G));
    const __m256d FourGGEzEz =
        _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(4.0), G), G), Ez), Ez);
    const __m256d TwoGEz = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), G), Ez);

    __m256d Low = _mm256_set1_pd(-Column.Extent);
    __m256d High = _mm256_set1_pd(Column.Extent);
    __m256d Dead = Zero;
    const bool bHorizontalAxis = Column.bHorizontalAxis;
    if (!bHorizontalAxis)
    {
        const __m256d First = _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(-Shape.HalfWidth), G), Ez);
        const __m256d Second = _mm256_div_pd(_mm256_sub_pd(B, G), Ez);
        Low = _mm256_max_pd(_mm256_min_pd(Second, First), Low);
        High = _mm256_min_pd(_mm256_max_pd(Second, First), High);
    }
    else
    {
        // Ordered and unordered comparisons are chosen to treat NaN as the scalar tests do: this
        // one is false on NaN like <=, while those standing for a negated test are true on NaN.
        Dead = _mm256_cmp_pd(B, _mm256_andnot_pd(_mm256_set1_pd(-0.0), G), _CMP_LE_OQ);
    }
    if (Column.RadialA >= 1e-12)
    {
        const __m256d Discriminant = _mm256_sub_pd(FourGGEzEz, _mm256_mul_pd(FourRadialA, _mm256_sub_pd(RadialC, R2)));
        Dead = _mm256_or_pd(Dead, _mm256_cmp_pd(Discriminant, Zero, _CMP_NGT_UQ));
        // Dead lanes may take the root of a negative number here; the NaN stays in that lane and
        // is masked out by Live before anything is stored.
        const __m256d Root = _mm256_sqrt_pd(Discriminant);
        Low = _mm256_max_pd(_mm256_div_pd(_mm256_sub_pd(TwoGEz, Root), TwoRadialA), Low);
        High = _mm256_min_pd(_mm256_div_pd(_mm256_add_pd(TwoGEz, Root), TwoRadialA), High);
    }
    else
    {
        Dead = _mm256_or_pd(Dead, _mm256_cmp_pd(RadialC, R2, _CMP_GE_OQ));
    }
    Dead = _mm256_or_pd(Dead, _mm256_cmp_pd(Low, High, _CMP_NLT_UQ));
    // Lanes beyond Count are dropped here too, whatever their zero coordinates led to.
    const __m256d Live = _mm256_andnot_pd(Dead, _mm256_castsi256_pd(Lanes));

    __m256d Entry = Zero;
    __m256d Exit = Zero;
    __m256d Enters = Zero;
    if (bHorizontalAxis)
    {
        const __m256d Share = _mm256_sub_pd(
            _mm256_set1_pd(1.0), _mm256_div_pd(_mm256_mul_pd(G, G), _mm256_set1_pd(Column.HalfWidthSquared)));
        const __m256d OuterRadius = _mm256_add_pd(
            _mm256_mul_pd(_mm256_set1_pd(Shape.SidewallRadius), _mm256_sqrt_pd(_mm256_max_pd(Zero, Share))),
            _mm256_set1_pd(Shape.RimRadius));
        const __m256d Discriminant = _mm256_sub_pd(
            FourGGEzEz, _mm256_mul_pd(FourRadialA, _mm256_sub_pd(RadialC, _mm256_mul_pd(OuterRadius, OuterRadius))));
        // Stays all zeros for a tilted axis, so those records start as not entering until their
        // search is finished.
        Enters = _mm256_and_pd(Live, _mm256_cmp_pd(Discriminant, Zero, _CMP_GT_OQ));
        const __m256d Root = _mm256_sqrt_pd(Discriminant);
        Entry = _mm256_and_pd(Enters, _mm256_div_pd(_mm256_sub_pd(TwoGEz, Root), TwoRadialA));
        Exit = _mm256_and_pd(Enters, _mm256_div_pd(_mm256_add_pd(TwoGEz, Root), TwoRadialA));
    }

    alignas(32) double DxLanes[4], DyLanes[4], GLanes[4], BLanes[4], CLanes[4];
    alignas(32) double LowLanes[4], HighLanes[4], EntryLanes[4], ExitLanes[4];
    _mm256_store_pd(DxLanes, Dx);
    _mm256_store_pd(DyLanes, Dy);
    _mm256_store_pd(GLanes, G);
    _mm256_store_pd(BLanes, RadialB);
    _mm256_store_pd(CLanes, RadialC);
    // Masked so that a dead lane stores 0 rather than a leftover bound or a NaN.
    _mm256_store_pd(LowLanes, _mm256_and_pd(Live, Low));
    _mm256_store_pd(HighLanes, _mm256_and_pd(Live, High));
    _mm256_store_pd(EntryLanes, Entry);
    _mm256_store_pd(ExitLanes, Exit);
    const int LiveMask = _mm256_movemask_pd(Live);
    const int EntersMask = _mm256_movemask_pd(Enters);
    for (int K = 0; K < Count; ++K)
    {
        FKorvathPatchQuadrature& Record = Records[K];
        Record.Shape = &Shape;
        Record.Dx = DxLanes[K];
        Record.Dy = DyLanes[K];
        Record.ZOffset = 0.0;
        Record.AxialBase = GLanes[K];
        Record.RadialA = Column.RadialA;
        Record.RadialB = BLanes[K];
        Record.RadialC = CLanes[K];
        Record.InvHalfWidthSquared = Column.InvHalfWidthSquared;
        Record.InvSidewallSquared = Column.InvSidewallSquared;
        Record.EntryHeight = EntryLanes[K];
        Record.ExitHeight = ExitLanes[K];
        Record.Enters = (EntersMask >> K & 1) != 0;
        FKorvathColumnBracket& Bracket = Brackets[K];
        Bracket.Low = LowLanes[K];
        Bracket.High = HighLanes[K];
        // EntersMask and this flag exclude each other: a level axis is answered above, and a
        // tilted one is left to the search.
        Bracket.bNeedsFinish = !bHorizontalAxis && (LiveMask >> K & 1) != 0;
    }
}

// Looks for a height with F < 1 in the bracket, from which both boundary searches can close in. F
// is convex along the column, so its slope tells on which side the minimum lies; if even the
// minimum is not below 1, the column misses the tyre and the answer is false.
bool FindPatchInside(const FKorvathPatchQuadrature& Record, const FKorvathColumnShape& Column,
                     const FKorvathColumnBracket& Bracket, double& Inside)
{
    const FKorvathWheelShape& Shape = *Column.Shape;
    const FKorvathCourseVector& E = Shape.Axis;
    const double G = Record.AxialBase;
    const double Low = Bracket.Low;
    const double High = Bracket.High;
    const FShapeConstants Constants{E.Z, Column.InvHalfWidthSquared, Column.InvSidewallSquared, Shape.RimRadius};
    // The height where the column passes nearest to the axis: for G = 0.08, E.Z = 0.6 and RadialA
    // = 0.64 it is 0.075. For a nearly vertical axis no height is nearer than another, and the
    // wheel centre's is taken.
    Inside = Record.RadialA > 1e-12 ? G * E.Z / Record.RadialA : 0.0;
    // Requires Low <= High, which holds for a bracket with bNeedsFinish set.
    Inside = std::clamp(Inside, Low, High);
    if (EvaluateShape(Record, Constants, Inside).F >= 1.0)
    {
        double BracketLow = Low;
        double BracketHigh = High;
        // Minimises F with Newton steps on its slope, held inside a shrinking bracket. It heads
        // for the minimum and does not stop at the first height with F < 1.
        for (int Iteration = 0; Iteration < 18; ++Iteration)
        {
            const FShapeValue Value = EvaluateShape(Record, Constants, Inside);
            // A flat slope on a convex function means the minimum has been reached.
            if (std::fabs(Value.D1) < 1e-11)
            {
                break;
            }
            // F rising with height puts the minimum below this height, so the upper end moves
            // down; otherwise the lower end moves up.
            if (Value.D1 > 0.0)
            {
                BracketHigh = Inside;
            }
            else
            {
                BracketLow = Inside;
            }
            double Next = 0.5 * (BracketLow + BracketHigh);
            // The Newton step needs a positive curvature to divide by, and counts only if it lands
            // inside the bracket; otherwise the midpoint stands.
            if (Value.D2 > 1e-14)
            {
                const double Step = Inside - Value.D1 / Value.D2;
                if (Step > BracketLow && Step < BracketHigh)
                {
                    Next = Step;
                }
            }
            Inside = Next;
        }
        if (EvaluateShape(Record, Constants, Inside).F >= 1.0)
        {
            return false;
        }
    }
    return true;
}

// Call only for a bracket with bNeedsFinish set. When no inside height is found the record keeps
// the zero heights and the false Enters that the bracketing gave it.
void FinishPatchQuadrature(FKorvathPatchQuadrature& Record, const FKorvathColumnShape& Column,
                           const FKorvathColumnBracket& Bracket)
{
    double Inside = 0.0;
    if (!FindPatchInside(Record, Column, Bracket, Inside))
    {
        return;
    }
    const FKorvathWheelShape& Shape = *Column.Shape;
    const FShapeConstants Constants{Shape.Axis.Z, Column.InvHalfWidthSquared, Column.InvSidewallSquared,
                                    Shape.RimRadius};
    const FBoundaryPair Boundaries = FindBoundaries(Record, Constants, Bracket.Low, Bracket.High, Inside);
    Record.EntryHeight = Boundaries.Entry;
    Record.ExitHeight = Boundaries.Exit;
    // Two searches that end at the same height mean a column that only grazes the tyre; it is
    // treated as missing it, which keeps chords from having zero length.
    Record.Enters = Record.EntryHeight < Record.ExitHeight;
}

namespace
{
// The column terms of up to four records, one per lane.
struct FShapeFour
{
    // RadialA is missing here because it depends only on the wheel and is the same for all lanes
    // of one call.
    __m256d AxialBase;
    __m256d RadialB;
    __m256d RadialC;
};

// The four-lane form of Pick, with the same need for whole-lane masks.
__attribute__((target("avx2"))) inline __m256d PickFour(__m256d Mask, __m256d IfSet, __m256d IfClear)
{
    return _mm256_or_pd(_mm256_and_pd(Mask, IfSet), _mm256_andnot_pd(Mask, IfClear));
}

// EvaluateShapePair with one record per lane.
__attribute__((target("avx2"))) inline void EvaluateShapeFour(const FShapeFour& Terms, const FShapeConstants& Constants,
                                                              double RadialA, __m256d T, __m256d& F, __m256d& D1)
{
    const __m256d Zero = _mm256_setzero_pd();
    const __m256d Ez = _mm256_set1_pd(Constants.Ez);
    const __m256d InvB2 = _mm256_set1_pd(Constants.InvB2);
    const __m256d InvA2 = _mm256_set1_pd(Constants.InvA2);
    const __m256d A = _mm256_set1_pd(RadialA);
    const __m256d Axial = _mm256_add_pd(_mm256_mul_pd(Ez, T), Terms.AxialBase);
    F = _mm256_mul_pd(_mm256_mul_pd(Axial, Axial), InvB2);
    D1 = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), Ez), Axial), InvB2);
    const __m256d Rho2 = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(A, T), T), _mm256_mul_pd(Terms.RadialB, T)), Terms.RadialC);
    const __m256d Rho = _mm256_sqrt_pd(_mm256_max_pd(Zero, Rho2));
    const __m256d Shoulder = _mm256_sub_pd(Rho, _mm256_set1_pd(Constants.Rc));
    const __m256d OnShoulder = _mm256_cmp_pd(Shoulder, Zero, _CMP_GT_OQ);
    // Skips the shoulder work only if no lane needs it; one lane beyond the rim radius makes all
    // four compute it, and the masks keep the others' values.
    if (_mm256_movemask_pd(OnShoulder) == 0)
    {
        return;
    }
    F = PickFour(OnShoulder, _mm256_add_pd(F, _mm256_mul_pd(_mm256_mul_pd(Shoulder, Shoulder), InvA2)), F);
    const __m256d Sloped = _mm256_and_pd(OnShoulder, _mm256_cmp_pd(Rho, _mm256_set1_pd(1e-14), _CMP_GT_OQ));
    const __m256d InvRho = _mm256_div_pd(_mm256_set1_pd(1.0), Rho);
    const __m256d RhoRate =
        _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), A), T), Terms.RadialB),
                      _mm256_mul_pd(_mm256_set1_pd(0.5), InvRho));
    D1 = PickFour(
        Sloped,
        _mm256_add_pd(D1, _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), Shoulder), RhoRate), InvA2)),
        D1);
}

// One boundary search of FindBoundaries, one record per lane: the entry searches start from the bracket's low
// ends, the exit searches from its high ends.
struct FBoundarySearch
{
    // The last height known with F > 1, at first the bracket end.
    __m256d Outside;
    // The last height known with F at or below 1, at first the inside height.
    __m256d In;
    __m256d T;
    // Valid only in lanes that have left Active by converging; the caller chooses what it holds
    // before that.
    __m256d Found;
    // All ones in lanes still searching. Clearing a lane freezes its T, Outside, In and Found.
    __m256d Active;
};

// One iteration of FindBoundaries' loop on every lane still searching; false once none is.
__attribute__((target("avx2"))) inline bool StepBoundarySearch(FBoundarySearch& S, const FShapeFour& Terms,
                                                               const FShapeConstants& Constants, double RadialA)
{
    const __m256d SignBit = _mm256_set1_pd(-0.0);
    const __m256d Zero = _mm256_setzero_pd();
    const __m256d One = _mm256_set1_pd(1.0);
    __m256d F;
    __m256d D1;
    EvaluateShapeFour(Terms, Constants, RadialA, S.T, F, D1);
    const __m256d Residual = _mm256_sub_pd(F, One);
    const __m256d Converged =
        _mm256_and_pd(S.Active, _mm256_cmp_pd(_mm256_andnot_pd(SignBit, Residual), _mm256_set1_pd(1e-12), _CMP_LT_OQ));
    // Found is taken before Active is cleared, since Converged was formed from the lanes active
    // until now.
    S.Found = PickFour(Converged, S.T, S.Found);
    S.Active = _mm256_andnot_pd(Converged, S.Active);
    if (_mm256_movemask_pd(S.Active) == 0)
    {
        return false;
    }
    const __m256d Above = _mm256_cmp_pd(Residual, Zero, _CMP_GT_OQ);
    S.Outside = PickFour(_mm256_and_pd(S.Active, Above), S.T, S.Outside);
    S.In = PickFour(_mm256_andnot_pd(Above, S.Active), S.T, S.In);
    const __m256d Lower = _mm256_min_pd(S.In, S.Outside);
    const __m256d Upper = _mm256_max_pd(S.In, S.Outside);
    __m256d Next = _mm256_mul_pd(_mm256_set1_pd(0.5), _mm256_add_pd(S.Outside, S.In));
    const __m256d Sloped = _mm256_cmp_pd(_mm256_andnot_pd(SignBit, D1), _mm256_set1_pd(1e-14), _CMP_GT_OQ);
    const __m256d Root = _mm256_sqrt_pd(_mm256_max_pd(Zero, F));
    // The same step on sqrt(F) - 1 as in FindBoundaries; lanes with a flat slope may divide by
    // zero here and are turned away by Within.
    const __m256d Step = _mm256_sub_pd(
        S.T, _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(Root, One), _mm256_set1_pd(2.0)), Root), D1));
    const __m256d Within = _mm256_and_pd(
        Sloped, _mm256_and_pd(_mm256_cmp_pd(Step, Lower, _CMP_GT_OQ), _mm256_cmp_pd(Step, Upper, _CMP_LT_OQ)));
    Next = PickFour(Within, Step, Next);
    S.T = PickFour(S.Active, Next, S.T);
    return true;
}
} // namespace

// Runs the entry and exit searches of one to eight records of the same wheel. ExitLanes has a bit
// per record whose exit is wanted. Stops, if given, holds a world height per record: a record
// whose entry proves to lie at or above it gets Enters false. Insides must hold heights with F <
// 1, as from FindPatchInside.
__attribute__((target("avx2"))) void FindPatchBoundariesAvx(FKorvathPatchQuadrature* const* Records,
                                                            const FKorvathColumnShape& Column,
                                                            const FKorvathColumnBracket* const* Brackets,
                                                            const double* Insides, int Count, unsigned ExitLanes,
                                                            const double* Stops)
{
    const FKorvathWheelShape& Shape = *Column.Shape;
    const FShapeConstants Constants{Shape.Axis.Z, Column.InvHalfWidthSquared, Column.InvSidewallSquared,
                                    Shape.RimRadius};
    // Copied into eight aligned slots so that records from scattered addresses fill whole vectors;
    // slots beyond Count stay zero and are never active.
    alignas(32) double AxialBase[8] = {};
    alignas(32) double RadialB[8] = {};
    alignas(32) double RadialC[8] = {};
    alignas(32) double Low[8] = {};
    alignas(32) double High[8] = {};
    alignas(32) double Inside[8] = {};
    alignas(32) double Stop[8];
    for (int K = 0; K < Count; ++K)
    {
        AxialBase[K] = Records[K]->AxialBase;
        RadialB[K] = Records[K]->RadialB;
        RadialC[K] = Records[K]->RadialC;
        Low[K] = Brackets[K]->Low;
        High[K] = Brackets[K]->High;
        Inside[K] = Insides[K];
    }
    const bool bStops = Stops != nullptr;
    for (int K = 0; K < 8; ++K)
    {
        // A comparison with NaN is false, so a slot without a stop height never stops its search.
        Stop[K] = bStops && K < Count ? Stops[K] : std::numeric_limits<double>::quiet_NaN();
    }
    const __m256d CenterZ = _mm256_set1_pd(Shape.Center.Z);
    __m256d Stopped[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
    // Every record of one solve shares the tyre's RadialA.
    const double RadialA = Records[0]->RadialA;
    // Records 0-3 and 4-7 form two groups; the entry and exit searches of both groups are four independent
    // searches, stepped in turn.
    const int Groups = Count > 4 ? 2 : 1;
    FShapeFour Terms[2];
    // Even indices are entry searches and odd ones exit searches; index / 2 is the group.
    FBoundarySearch Searches[4];
    bool bGoes[4] = {};
    const __m256i LaneBits = _mm256_setr_epi64x(1, 2, 4, 8);
    for (int Group = 0; Group < Groups; ++Group)
    {
        const int First = 4 * Group;
        Terms[Group] = {_mm256_load_pd(AxialBase + First), _mm256_load_pd(RadialB + First),
                        _mm256_load_pd(RadialC + First)};
        const __m256d Lanes =
            _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(Count - First), _mm256_setr_epi64x(0, 1, 2, 3)));
        const __m256d In = _mm256_load_pd(Inside + First);
        const __m256d Lows = _mm256_load_pd(Low + First);
        // Found starts at 0, so a search that is stopped later leaves an EntryHeight of 0 that is
        // not a height on the tyre; Enters false marks it as unusable.
        Searches[2 * Group] = {Lows, In, Lows, _mm256_setzero_pd(), Lanes};
        // A lane that leaves its exit out starts with its answer found.
        const __m256d ExitSearched = _mm256_castsi256_pd(_mm256_cmpeq_epi64(
            _mm256_and_si256(_mm256_set1_epi64x(static_cast<long long>(ExitLanes >> First)), LaneBits), LaneBits));
        const __m256d Highs = _mm256_load_pd(High + First);
        // Found starts as the bracket's top, so a record whose bit is clear in ExitLanes gets an
        // upper bound of its exit as ExitHeight. With ExitLanes = 0x21 records 0 and 5 are
        // searched: shifted by 4 the second group sees 2, its lane 1.
        Searches[2 * Group + 1] = {Highs, In, Highs, Highs, _mm256_and_pd(Lanes, ExitSearched)};
        bGoes[2 * Group] = true;
        bGoes[2 * Group + 1] = _mm256_movemask_pd(Searches[2 * Group + 1].Active) != 0;
    }
    // Each search makes at most 32 steps, the limit of FindBoundaries; alternating between
    // independent searches lets the processor overlap their long divisions and roots.
    for (int Iteration = 0; Iteration < 32 && (bGoes[0] || bGoes[1] || bGoes[2] || bGoes[3]); ++Iteration)
    {
#pragma GCC unroll 4
        for (int Search = 0; Search < 4; ++Search)
        {
            if (!bGoes[Search])
            {
                continue;
            }
            FBoundarySearch& S = Searches[Search];
            // Tested before the step, so a record whose bracket already begins at or above its
            // stop height costs no evaluation at all.
            if (bStops && Search % 2 == 0)
            {
                // The entry never lies below the highest height known outside the tyre on the entry's side: every
                // height tried lies within the bracket, whose outer end only rises, and the answer is one of those
                // heights or the middle of the last bracket.
                const __m256d Done =
                    _mm256_and_pd(S.Active, _mm256_cmp_pd(_mm256_add_pd(CenterZ, S.Outside),
                                                          _mm256_load_pd(Stop + 2 * Search), _CMP_GE_OQ));
                // Remembered apart from Active, because a converged lane is inactive too but has a
                // real entry. With the centre at 0.30 and a stop at 0.05, an Outside of -0.24 lies
                // at 0.06 and ends the search.
                Stopped[Search / 2] = _mm256_or_pd(Stopped[Search / 2], Done);
                S.Active = _mm256_andnot_pd(Done, S.Active);
                if (_mm256_movemask_pd(S.Active) == 0)
                {
                    bGoes[Search] = false;
                    continue;
                }
            }
            bGoes[Search] = StepBoundarySearch(S, Terms[Search / 2], Constants, RadialA);
        }
    }
    // Bit K belongs to record K, the second group filling bits 4 to 7.
    const int StoppedMask = _mm256_movemask_pd(Stopped[0]) | (Groups > 1 ? _mm256_movemask_pd(Stopped[1]) << 4 : 0);
    const __m256d Half = _mm256_set1_pd(0.5);
    alignas(32) double Found[4][4];
    for (int Search = 0; Search < 2 * Groups; ++Search)
    {
        FBoundarySearch& S = Searches[Search];
        // A lane that ran out of iterations is still active and takes the middle of its bracket,
        // as in FindBoundaries.
        _mm256_store_pd(Found[Search],
                        PickFour(S.Active, _mm256_mul_pd(Half, _mm256_add_pd(S.Outside, S.In)), S.Found));
    }
    for (int K = 0; K < Count; ++K)
    {
        FKorvathPatchQuadrature& Record = *Records[K];
        Record.EntryHeight = Found[2 * (K / 4)][K % 4];
        Record.ExitHeight = Found[2 * (K / 4) + 1][K % 4];
        // Where the exit was not searched this compares the entry with the bracket's top, so
        // Enters is then only as sharp as that bound.
        Record.Enters = (StoppedMask >> K & 1) == 0 && Record.EntryHeight < Record.ExitHeight;
    }
}

// Does the first step of FindPatchInside for one to four records of one wheel: it writes the
// clamped starting heights and returns a bit for each whose height is already inside the tyre. A
// record with a clear bit still needs the full search. bNeedsFinish is not looked at, so the
// caller has to check it.
__attribute__((target("avx2"))) int StartPatchInsidesAvx(const FKorvathPatchQuadrature* Records,
                                                         const FKorvathColumnShape& Column,
                                                         const FKorvathColumnBracket* Brackets, double* Insides,
                                                         int Count)
{
    const FKorvathWheelShape& Shape = *Column.Shape;
    const FShapeConstants Constants{Shape.Axis.Z, Column.InvHalfWidthSquared, Column.InvSidewallSquared,
                                    Shape.RimRadius};
    alignas(32) double AxialBase[4] = {};
    alignas(32) double RadialB[4] = {};
    alignas(32) double RadialC[4] = {};
    alignas(32) double Low[4] = {};
    alignas(32) double High[4] = {};
    for (int K = 0; K < Count; ++K)
    {
        AxialBase[K] = Records[K].AxialBase;
        RadialB[K] = Records[K].RadialB;
        RadialC[K] = Records[K].RadialC;
        Low[K] = Brackets[K].Low;
        High[K] = Brackets[K].High;
    }
    const double RadialA = Records[0].RadialA;
    const FShapeFour Terms{_mm256_load_pd(AxialBase), _mm256_load_pd(RadialB), _mm256_load_pd(RadialC)};
    const __m256d Lows = _mm256_load_pd(Low);
    const __m256d Highs = _mm256_load_pd(High);
    // std::clamp(V, Low, High): Low where V is below it, else High where V is above that, else V.
    const __m256d Start = RadialA > 1e-12 ? _mm256_div_pd(_mm256_mul_pd(Terms.AxialBase, _mm256_set1_pd(Shape.Axis.Z)),
                                                          _mm256_set1_pd(RadialA))
                                          : _mm256_setzero_pd();
    // The cap at High comes first and the test against Low second, so that Low wins as it does in
    // std::clamp.
    const __m256d Capped = PickFour(_mm256_cmp_pd(Highs, Start, _CMP_LT_OQ), Highs, Start);
    const __m256d Inside = PickFour(_mm256_cmp_pd(Start, Lows, _CMP_LT_OQ), Lows, Capped);
    __m256d F;
    __m256d D1;
    EvaluateShapeFour(Terms, Constants, RadialA, Inside, F, D1);
    alignas(32) double Lanes[4];
    _mm256_store_pd(Lanes, Inside);
    for (int K = 0; K < Count; ++K)
    {
        Insides[K] = Lanes[K];
    }
    // Not-greater-or-equal is true for NaN as well, matching the scalar code, which goes on
    // searching only when F >= 1.
    const int Within = _mm256_movemask_pd(_mm256_cmp_pd(F, _mm256_set1_pd(1.0), _CMP_NGE_UQ));
    // Unused lanes are all zeros, evaluate to F = 0 and would pass as inside; Count = 3 keeps only
    // the bits 0b0111.
    return Within & ((1 << Count) - 1);
}

// Finishes up to four bracketed records. Skip may be null; a record it marks is left as the
// bracketing made it. The inside heights are found one by one, as the number of steps varies, and
// only the boundary searches share vectors.
void FinishPatchQuadraturesAvx(FKorvathPatchQuadrature* Records, const FKorvathColumnShape& Column,
                               const FKorvathColumnBracket* Brackets, const bool* Skip, int Count)
{
    FKorvathPatchQuadrature* Searching[4] = {};
    const FKorvathColumnBracket* SearchBrackets[4] = {};
    double Insides[4] = {};
    int Searches = 0;
    for (int K = 0; K < Count; ++K)
    {
        // The inside height is written to the next free slot, and the slot is kept only if the
        // search succeeds, so the arrays stay packed without gaps.
        if (Brackets[K].bNeedsFinish && (Skip == nullptr || !Skip[K]) &&
            FindPatchInside(Records[K], Column, Brackets[K], Insides[Searches]))
        {
            Searching[Searches] = &Records[K];
            SearchBrackets[Searches] = &Brackets[K];
            ++Searches;
        }
    }
    if (Searches > 0)
    {
        FindPatchBoundariesAvx(Searching, Column, SearchBrackets, Insides, Searches);
    }
}

// Does the work of PreparePatchQuadrature for one to four columns of the same wheel; Count must
// not exceed the four local brackets.
void PreparePatchQuadratureAvx(FKorvathPatchQuadrature* Records, const FKorvathColumnShape& Column, const double* X,
                               const double* Y, int Count)
{
    FKorvathColumnBracket Brackets[4];
    BracketPatchQuadratureAvx(Records, Brackets, Column, X, Y, Count);
    FinishPatchQuadraturesAvx(Records, Column, Brackets, nullptr, Count);
}

namespace
{
// Integrates the chord with one mirrored pair of nodes per vector. The lanes are added in another
// order than in the AVX2 build, so the two can differ in the last digits.
FKorvathPatchIntegral IntegrateChordSse(const FKorvathPatchQuadrature& Record, const FChord& Chord)
{
    const FKorvathWheelShape& Shape = *Record.Shape;
    const __m128d Zero = _mm_setzero_pd();
    const __m128d One = _mm_set1_pd(1.0);
    const __m128d Two = _mm_set1_pd(2.0);
    const __m128d Four = _mm_set1_pd(4.0);
    const __m128d Ex = _mm_set1_pd(Shape.Axis.X);
    const __m128d Ey = _mm_set1_pd(Shape.Axis.Y);
    const __m128d Ez = _mm_set1_pd(Shape.Axis.Z);
    const __m128d InvB2 = _mm_set1_pd(Record.InvHalfWidthSquared);
    const __m128d InvA2 = _mm_set1_pd(Record.InvSidewallSquared);
    const __m128d Rc = _mm_set1_pd(Shape.RimRadius);
    const __m128d RhoFloor = _mm_set1_pd(1e-14);
    const __m128d Px = _mm_set1_pd(Record.Dx);
    const __m128d Py = _mm_set1_pd(Record.Dy);
    // Heights are taken about the wheel centre here, which the moment sums STx and STy rely on.
    const __m128d Entry = _mm_set1_pd(Chord.Entry + Record.ZOffset);
    const __m128d L = _mm_set1_pd(Chord.Length);

    __m128d SU = Zero, SFx = Zero, SFy = Zero, SFz = Zero, STx = Zero, STy = Zero, SH = Zero;
    for (int Node = 0; Node < 8; ++Node)
    {
        const __m128d Fraction = _mm_load_pd(&NodeFractions[2 * Node]);
        const __m128d W = _mm_load_pd(&NodeHalfWeights[2 * Node]);
        const __m128d Pz = _mm_add_pd(Entry, _mm_mul_pd(L, Fraction));
        const __m128d C = _mm_add_pd(_mm_add_pd(_mm_mul_pd(Px, Ex), _mm_mul_pd(Py, Ey)), _mm_mul_pd(Pz, Ez));
        // 1 - (C / half width)^2, held at zero for points that rounding puts just outside the side
        // planes.
        const __m128d Width = _mm_max_pd(_mm_sub_pd(One, _mm_mul_pd(_mm_mul_pd(C, C), InvB2)), Zero);
        const __m128d Rx = _mm_sub_pd(Px, _mm_mul_pd(C, Ex));
        const __m128d Ry = _mm_sub_pd(Py, _mm_mul_pd(C, Ey));
        const __m128d Rz = _mm_sub_pd(Pz, _mm_mul_pd(C, Ez));
        const __m128d Rho =
            _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(Rx, Rx), _mm_mul_pd(Ry, Ry)), _mm_mul_pd(Rz, Rz)));
        const __m128d Shoulder = _mm_max_pd(_mm_sub_pd(Rho, Rc), Zero);
        // Phi is 1 - F inside the tyre and zero on its surface and beyond.
        const __m128d Phi = _mm_max_pd(_mm_sub_pd(Width, _mm_mul_pd(_mm_mul_pd(Shoulder, Shoulder), InvA2)), Zero);
        const __m128d Width2 = _mm_mul_pd(Width, Width);
        // The potential. Halfway to the side plane and halfway through the shoulder, Width = 1 -
        // 0.25 = 0.75 and Phi = 0.75 - 0.25 = 0.5, so U = 0.5625 * 0.5 = 0.28125.
        const __m128d U = _mm_mul_pd(Width2, Phi);
        // Alpha and Beta split minus the gradient of U into a part along the axis and a part along
        // the radius. Width occurs in both factors of U, so the product rule gives 4 Phi Width + 2
        // Width^2, times C / HalfWidth^2.
        const __m128d Alpha = _mm_mul_pd(
            _mm_mul_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(Four, Phi), _mm_mul_pd(Two, Width)), Width), C), InvB2);
        // Includes the division by Rho that turns Rx, Ry, Rz into a unit direction; the floor
        // avoids 0 / 0 on the axis, where the mask below sets Beta to zero.
        const __m128d BetaRaw =
            _mm_div_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(Two, Width2), Shoulder), InvA2), _mm_max_pd(Rho, RhoFloor));
        const __m128d Beta = _mm_and_pd(_mm_cmpgt_pd(Rho, RhoFloor), BetaRaw);
        const __m128d Fx = _mm_add_pd(_mm_mul_pd(Alpha, Ex), _mm_mul_pd(Beta, Rx));
        const __m128d Fy = _mm_add_pd(_mm_mul_pd(Alpha, Ey), _mm_mul_pd(Beta, Ry));
        const __m128d Fz = _mm_add_pd(_mm_mul_pd(Alpha, Ez), _mm_mul_pd(Beta, Rz));
        SU = _mm_add_pd(SU, _mm_mul_pd(W, U));
        SFx = _mm_add_pd(SFx, _mm_mul_pd(W, Fx));
        SFy = _mm_add_pd(SFy, _mm_mul_pd(W, Fy));
        SFz = _mm_add_pd(SFz, _mm_mul_pd(W, Fz));
        STx = _mm_add_pd(STx, _mm_mul_pd(_mm_mul_pd(W, Pz), Fx));
        STy = _mm_add_pd(STy, _mm_mul_pd(_mm_mul_pd(W, Pz), Fy));
        // Subtracted because Fz is the derivative for moving the wheel, while this sum needs the
        // one for moving the point, which has the opposite sign.
        SH = _mm_sub_pd(SH, _mm_mul_pd(_mm_mul_pd(W, Fraction), Fz));
    }
    const auto Total = [](__m128d V)
    {
        alignas(16) double Lanes[2];
        _mm_store_pd(Lanes, V);
        return Lanes[0] + Lanes[1];
    };
    const FPointSums Sums{Total(SU), Total(SFx), Total(SFy), Total(SFz), Total(STx), Total(STy), Total(SH)};
    return AssembleIntegral(Record, Chord, Sums);
}

// The seven weighted point sums of one chord, each still spread over four lanes of nodes.
struct FChordLanes
{
    // Kept unsummed so that the one-chord and the four-chord integration can each add the lanes in
    // the way that suits them.
    __m256d SU, SFx, SFy, SFz, STx, STy, SH;
};

// The loop of IntegrateChordSse with two mirrored pairs per vector; a change to the potential has
// to be made in both.
__attribute__((target("avx2"))) inline FChordLanes AccumulateChordAvx(const FKorvathPatchQuadrature& Record,
                                                                      const FChord& Chord)
{
    const FKorvathWheelShape& Shape = *Record.Shape;
    const __m256d Zero = _mm256_setzero_pd();
    const __m256d One = _mm256_set1_pd(1.0);
    const __m256d Two = _mm256_set1_pd(2.0);
    const __m256d Four = _mm256_set1_pd(4.0);
    const __m256d Ex = _mm256_set1_pd(Shape.Axis.X);
    const __m256d Ey = _mm256_set1_pd(Shape.Axis.Y);
    const __m256d Ez = _mm256_set1_pd(Shape.Axis.Z);
    const __m256d InvB2 = _mm256_set1_pd(Record.InvHalfWidthSquared);
    const __m256d InvA2 = _mm256_set1_pd(Record.InvSidewallSquared);
    const __m256d Rc = _mm256_set1_pd(Shape.RimRadius);
    const __m256d RhoFloor = _mm256_set1_pd(1e-14);
    const __m256d Px = _mm256_set1_pd(Record.Dx);
    const __m256d Py = _mm256_set1_pd(Record.Dy);
    const __m256d Entry = _mm256_set1_pd(Chord.Entry + Record.ZOffset);
    const __m256d L = _mm256_set1_pd(Chord.Length);

    __m256d SU = Zero, SFx = Zero, SFy = Zero, SFz = Zero, STx = Zero, STy = Zero, SH = Zero;
#pragma GCC unroll 4
    // Sixteen points in four rounds; the unroll count equals the number of rounds, so no loop
    // remains.
    for (int First = 0; First < 16; First += 4)
    {
        const __m256d Fraction = _mm256_load_pd(&NodeFractions[First]);
        const __m256d W = _mm256_load_pd(&NodeHalfWeights[First]);
        const __m256d Pz = _mm256_add_pd(Entry, _mm256_mul_pd(L, Fraction));
        const __m256d C =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(Px, Ex), _mm256_mul_pd(Py, Ey)), _mm256_mul_pd(Pz, Ez));
        const __m256d Width = _mm256_max_pd(_mm256_sub_pd(One, _mm256_mul_pd(_mm256_mul_pd(C, C), InvB2)), Zero);
        const __m256d Rx = _mm256_sub_pd(Px, _mm256_mul_pd(C, Ex));
        const __m256d Ry = _mm256_sub_pd(Py, _mm256_mul_pd(C, Ey));
        const __m256d Rz = _mm256_sub_pd(Pz, _mm256_mul_pd(C, Ez));
        const __m256d Rho = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(Rx, Rx), _mm256_mul_pd(Ry, Ry)), _mm256_mul_pd(Rz, Rz)));
        const __m256d Shoulder = _mm256_max_pd(_mm256_sub_pd(Rho, Rc), Zero);
        const __m256d Phi =
            _mm256_max_pd(_mm256_sub_pd(Width, _mm256_mul_pd(_mm256_mul_pd(Shoulder, Shoulder), InvA2)), Zero);
        const __m256d Width2 = _mm256_mul_pd(Width, Width);
        const __m256d U = _mm256_mul_pd(Width2, Phi);
        const __m256d Alpha = _mm256_mul_pd(
            _mm256_mul_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(Four, Phi), _mm256_mul_pd(Two, Width)), Width), C),
            InvB2);
        const __m256d BetaRaw = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(Two, Width2), Shoulder), InvA2),
                                              _mm256_max_pd(Rho, RhoFloor));
        const __m256d Beta = _mm256_and_pd(_mm256_cmp_pd(Rho, RhoFloor, _CMP_GT_OQ), BetaRaw);
        const __m256d Fx = _mm256_add_pd(_mm256_mul_pd(Alpha, Ex), _mm256_mul_pd(Beta, Rx));
        const __m256d Fy = _mm256_add_pd(_mm256_mul_pd(Alpha, Ey), _mm256_mul_pd(Beta, Ry));
        const __m256d Fz = _mm256_add_pd(_mm256_mul_pd(Alpha, Ez), _mm256_mul_pd(Beta, Rz));
        SU = _mm256_add_pd(SU, _mm256_mul_pd(W, U));
        SFx = _mm256_add_pd(SFx, _mm256_mul_pd(W, Fx));
        SFy = _mm256_add_pd(SFy, _mm256_mul_pd(W, Fy));
        SFz = _mm256_add_pd(SFz, _mm256_mul_pd(W, Fz));
        STx = _mm256_add_pd(STx, _mm256_mul_pd(_mm256_mul_pd(W, Pz), Fx));
        STy = _mm256_add_pd(STy, _mm256_mul_pd(_mm256_mul_pd(W, Pz), Fy));
        SH = _mm256_sub_pd(SH, _mm256_mul_pd(_mm256_mul_pd(W, Fraction), Fz));
    }
    return {SU, SFx, SFy, SFz, STx, STy, SH};
}

__attribute__((target("avx2"))) FKorvathPatchIntegral IntegrateChordAvx(const FKorvathPatchQuadrature& Record,
                                                                        const FChord& Chord)
{
    const FChordLanes S = AccumulateChordAvx(Record, Chord);
    alignas(16) double Totals[8];
    _mm_store_pd(&Totals[0], PairTotalsAvx(S.SU, S.SFx));
    _mm_store_pd(&Totals[2], PairTotalsAvx(S.SFy, S.SFz));
    _mm_store_pd(&Totals[4], PairTotalsAvx(S.STx, S.STy));
    // There are seven sums, so the last pair is filled with zeros and Totals[7] is not read.
    _mm_store_pd(&Totals[6], PairTotalsAvx(S.SH, _mm256_setzero_pd()));
    const FPointSums Sums{Totals[0], Totals[1], Totals[2], Totals[3], Totals[4], Totals[5], Totals[6]};
    return AssembleIntegral(Record, Chord, Sums);
}

// The terms EvaluateChordEnd reads of up to four records, one record per lane.
struct FEndTerms
{
    // Squares are kept rather than their inverses, because EvaluateChordEnd divides by them and
    // the lanes follow its operations.
    __m256d Dx, Dy, ZOffset, Ax, Ay, Az, HalfWidthSquared, SidewallSquared, Rc;
};

// The N and M vectors of four chord ends, split by component.
struct FEndFour
{
    __m256d Nx, Ny, Nz, Mx, My, Mz;
};

// EvaluateChordEnd at the heights T, one record per lane doing the one-record operations in their order
// (std::max(A, B) as max(B, A)).
__attribute__((target("avx2"))) inline FEndFour EvaluateChordEndsFour(const FEndTerms& R, __m256d T)
{
    const __m256d Zero = _mm256_setzero_pd();
    const __m256d Floor = _mm256_set1_pd(1e-14);
    const __m256d SignBit = _mm256_set1_pd(-0.0);
    const __m256d Pz = _mm256_add_pd(T, R.ZOffset);
    const __m256d C =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(R.Dx, R.Ax), _mm256_mul_pd(R.Dy, R.Ay)), _mm256_mul_pd(Pz, R.Az));
    const __m256d Rx = _mm256_sub_pd(R.Dx, _mm256_mul_pd(R.Ax, C));
    const __m256d Ry = _mm256_sub_pd(R.Dy, _mm256_mul_pd(R.Ay, C));
    const __m256d Rz = _mm256_sub_pd(Pz, _mm256_mul_pd(R.Az, C));
    const __m256d Rho = _mm256_sqrt_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(Rx, Rx), _mm256_mul_pd(Ry, Ry)), _mm256_mul_pd(Rz, Rz)));
    const __m256d Axial = _mm256_div_pd(C, R.HalfWidthSquared);
    __m256d Gx = _mm256_mul_pd(R.Ax, Axial);
    __m256d Gy = _mm256_mul_pd(R.Ay, Axial);
    __m256d Gz = _mm256_mul_pd(R.Az, Axial);
    const __m256d Sloped = _mm256_cmp_pd(Rho, Floor, _CMP_GT_OQ);
    // A lane on the axis has no radial direction and keeps its axial gradient alone.
    if (_mm256_movemask_pd(Sloped) != 0)
    {
        const __m256d Radial =
            _mm256_div_pd(_mm256_max_pd(Zero, _mm256_sub_pd(Rho, R.Rc)), _mm256_mul_pd(R.SidewallSquared, Rho));
        Gx = PickFour(Sloped, _mm256_add_pd(Gx, _mm256_mul_pd(Rx, Radial)), Gx);
        Gy = PickFour(Sloped, _mm256_add_pd(Gy, _mm256_mul_pd(Ry, Radial)), Gy);
        Gz = PickFour(Sloped, _mm256_add_pd(Gz, _mm256_mul_pd(Rz, Radial)), Gz);
    }
    const __m256d Small = _mm256_cmp_pd(_mm256_andnot_pd(SignBit, Gz), Floor, _CMP_LT_OQ);
    // The bit form of copysign: the sign of Gz joined to 1e-14, so the floor keeps the direction
    // of the slope.
    const __m256d Divisor = PickFour(Small, _mm256_or_pd(_mm256_and_pd(SignBit, Gz), Floor), Gz);
    const __m256d Inverse = _mm256_div_pd(_mm256_set1_pd(1.0), Divisor);
    FEndFour End;
    End.Nx = _mm256_mul_pd(Gx, Inverse);
    End.Ny = _mm256_mul_pd(Gy, Inverse);
    End.Nz = _mm256_mul_pd(Gz, Inverse);
    End.Mx = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(R.Dy, Gz), _mm256_mul_pd(Pz, Gy)), Inverse);
    End.My = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(Pz, Gx), _mm256_mul_pd(R.Dx, Gz)), Inverse);
    End.Mz = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(R.Dx, Gy), _mm256_mul_pd(R.Dy, Gx)), Inverse);
    return End;
}

// Lanes 0..3 of the totals (l0 + l1) + (l2 + l3) of four chords' lanes, one chord per answer lane.
__attribute__((target("avx2"))) inline __m256d ChordTotalsFour(__m256d A0, __m256d A1, __m256d A2, __m256d A3)
{
    // Pairs are added within each chord first, giving {A0 low, A1 low, A0 high, A1 high}; the two
    // permutes then line up the low halves and the high halves of all four chords, so one addition
    // finishes the totals.
    const __m256d Low = _mm256_hadd_pd(A0, A1);
    const __m256d High = _mm256_hadd_pd(A2, A3);
    return _mm256_add_pd(_mm256_permute2f128_pd(Low, High, 0x20), _mm256_permute2f128_pd(Low, High, 0x31));
}

// One component of a gradient of AssembleIntegral: Out P + In E + Direct + (Out - In) SU, one chord per lane.
__attribute__((target("avx2"))) inline __m256d ChordGradientFour(__m256d P, __m256d E, __m256d SU, __m256d OutEnd,
                                                                 __m256d InEnd, __m256d Direct)
{
    // The additions run in the order of AssembleIntegral, whose sums would round differently if
    // regrouped.
    return _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(OutEnd, P), _mm256_mul_pd(InEnd, E)), Direct),
                         _mm256_mul_pd(_mm256_sub_pd(OutEnd, InEnd), SU));
}

// The four values Value(0) to Value(3), lane K holding Value(K).
template <typename FValue> __attribute__((target("avx2"))) inline __m256d GatherFour(const FValue& Value)
{
    return _mm256_setr_pd(Value(0), Value(1), Value(2), Value(3));
}

// IntegrateChordAvx for Count (2 to 4) chords at once, Chords[K] of the record Records[Lanes[K]], its integral
// written to Integrals[Lanes[K]]: the chords' points one chord after the other, their totals and AssembleIntegral
// one chord per lane. A lane beyond Count repeats the first chord.
__attribute__((target("avx2"))) void IntegrateFourChordsAvx(const FKorvathPatchQuadrature* const* Records,
                                                            const int* Lanes, const FChord* Chords, int Count,
                                                            FKorvathPatchIntegral* Integrals)
{
    const FKorvathPatchQuadrature* R[4];
    const FChord* C[4];
    FChordLanes Sums[4];
    int Uncut = 0;
    for (int K = 0; K < 4; ++K)
    {
        // A repeated chord keeps the vector arithmetic on ordinary values; its results are
        // computed and then not written.
        const int Lane = K < Count ? K : 0;
        R[K] = Records[Lanes[Lane]];
        C[K] = &Chords[Lane];
        if (K < Count)
        {
            Sums[K] = AccumulateChordAvx(*R[K], *C[K]);
            // Bit K marks a chord that ends at the tyre surface: chords 0 and 2 uncut give 0b0101.
            // Repeated lanes get no bit.
            Uncut |= C[K]->bGroundCuts ? 0 : 1 << K;
        }
        else
        {
            Sums[K] = Sums[0];
        }
    }
    const FKorvathWheelShape* const Shape = R[0]->Shape;
    FEndTerms Terms;
    Terms.Dx = GatherFour([&](int K) { return R[K]->Dx; });
    Terms.Dy = GatherFour([&](int K) { return R[K]->Dy; });
    Terms.ZOffset = GatherFour([&](int K) { return R[K]->ZOffset; });
    // Records of one wheel need a single read of the shape; records of different wheels may share
    // a call too and take the gathering branch.
    if (R[1]->Shape == Shape && R[2]->Shape == Shape && R[3]->Shape == Shape)
    {
        Terms.Ax = _mm256_set1_pd(Shape->Axis.X);
        Terms.Ay = _mm256_set1_pd(Shape->Axis.Y);
        Terms.Az = _mm256_set1_pd(Shape->Axis.Z);
        Terms.HalfWidthSquared = _mm256_set1_pd(Shape->HalfWidth * Shape->HalfWidth);
        Terms.SidewallSquared = _mm256_set1_pd(Shape->SidewallRadius * Shape->SidewallRadius);
        Terms.Rc = _mm256_set1_pd(Shape->RimRadius);
    }
    else
    {
        Terms.Ax = GatherFour([&](int K) { return R[K]->Shape->Axis.X; });
        Terms.Ay = GatherFour([&](int K) { return R[K]->Shape->Axis.Y; });
        Terms.Az = GatherFour([&](int K) { return R[K]->Shape->Axis.Z; });
        Terms.HalfWidthSquared = GatherFour([&](int K) { return R[K]->Shape->HalfWidth * R[K]->Shape->HalfWidth; });
        Terms.SidewallSquared =
            GatherFour([&](int K) { return R[K]->Shape->SidewallRadius * R[K]->Shape->SidewallRadius; });
        Terms.Rc = GatherFour([&](int K) { return R[K]->Shape->RimRadius; });
    }
    const __m256d Zero = _mm256_setzero_pd();
    const FEndFour In = EvaluateChordEndsFour(Terms, GatherFour([&](int K) { return C[K]->Entry; }));
    // Where the ground cuts the chord, the exit end is all zeros.
    FEndFour Out{Zero, Zero, Zero, Zero, Zero, Zero};
    const __m256d UncutBits =
        _mm256_castsi256_pd(_mm256_and_si256(_mm256_set1_epi64x(Uncut), _mm256_setr_epi64x(1, 2, 4, 8)));
    // Testing each lane's own bit against zero turns the number into whole-lane masks, all ones
    // where the ground cuts the chord.
    const __m256d Cut = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_castpd_si256(UncutBits), _mm256_setzero_si256()));
    // If the ground cuts every chord, no exit end is needed and its roots and divisions are
    // skipped.
    if (Uncut != 0)
    {
        const FEndFour Exit = EvaluateChordEndsFour(Terms, GatherFour([&](int K) { return R[K]->ExitHeight; }));
        Out = {_mm256_andnot_pd(Cut, Exit.Nx), _mm256_andnot_pd(Cut, Exit.Ny), _mm256_andnot_pd(Cut, Exit.Nz),
               _mm256_andnot_pd(Cut, Exit.Mx), _mm256_andnot_pd(Cut, Exit.My), _mm256_andnot_pd(Cut, Exit.Mz)};
    }
    const __m256d SU = ChordTotalsFour(Sums[0].SU, Sums[1].SU, Sums[2].SU, Sums[3].SU);
    const __m256d SFx = ChordTotalsFour(Sums[0].SFx, Sums[1].SFx, Sums[2].SFx, Sums[3].SFx);
    const __m256d SFy = ChordTotalsFour(Sums[0].SFy, Sums[1].SFy, Sums[2].SFy, Sums[3].SFy);
    const __m256d SFz = ChordTotalsFour(Sums[0].SFz, Sums[1].SFz, Sums[2].SFz, Sums[3].SFz);
    const __m256d STx = ChordTotalsFour(Sums[0].STx, Sums[1].STx, Sums[2].STx, Sums[3].STx);
    const __m256d STy = ChordTotalsFour(Sums[0].STy, Sums[1].STy, Sums[2].STy, Sums[3].STy);
    const __m256d SH = ChordTotalsFour(Sums[0].SH, Sums[1].SH, Sums[2].SH, Sums[3].SH);

    const __m256d L = GatherFour([&](int K) { return C[K]->Length; });
    const __m256d P = _mm256_mul_pd(L, SH);
    const __m256d Fx = _mm256_mul_pd(L, SFx);
    const __m256d Fy = _mm256_mul_pd(L, SFy);
    const __m256d Fz = _mm256_mul_pd(L, SFz);
    // Flips the sign of L before multiplying, as -L * SFz does in AssembleIntegral.
    const __m256d E = _mm256_sub_pd(_mm256_mul_pd(_mm256_xor_pd(L, _mm256_set1_pd(-0.0)), SFz), P);
    const __m256d DirectX = _mm256_sub_pd(_mm256_mul_pd(Terms.Dy, Fz), _mm256_mul_pd(L, STy));
    const __m256d DirectY = _mm256_sub_pd(_mm256_mul_pd(L, STx), _mm256_mul_pd(Terms.Dx, Fz));
    const __m256d DirectZ = _mm256_sub_pd(_mm256_mul_pd(Terms.Dx, Fy), _mm256_mul_pd(Terms.Dy, Fx));
    alignas(32) double Fields[8][4];
    _mm256_store_pd(Fields[0], _mm256_mul_pd(L, SU));
    _mm256_store_pd(Fields[1], ChordGradientFour(P, E, SU, Out.Nx, In.Nx, Fx));
    _mm256_store_pd(Fields[2], ChordGradientFour(P, E, SU, Out.Ny, In.Ny, Fy));
    _mm256_store_pd(Fields[3], ChordGradientFour(P, E, SU, Out.Nz, In.Nz, Fz));
    _mm256_store_pd(Fields[4], ChordGradientFour(P, E, SU, Out.Mx, In.Mx, DirectX));
    _mm256_store_pd(Fields[5], ChordGradientFour(P, E, SU, Out.My, In.My, DirectY));
    _mm256_store_pd(Fields[6], ChordGradientFour(P, E, SU, Out.Mz, In.Mz, DirectZ));
    // Only cut chords respond to a rising ground; the mask leaves 0 in the others.
    _mm256_store_pd(Fields[7], _mm256_and_pd(Cut, _mm256_add_pd(P, SU)));
    for (int K = 0; K < Count; ++K)
    {
        // Lanes leads from the packed chord back to the caller's index, as records without a chord
        // may lie in between.
        FKorvathPatchIntegral& Integral = Integrals[Lanes[K]];
        Integral.Penetration = Fields[0][K];
        Integral.CenterGradient = {Fields[1][K], Fields[2][K], Fields[3][K]};
        Integral.RotationGradient = {Fields[4][K], Fields[5][K], Fields[6][K]};
        Integral.GroundRate = Fields[7][K];
    }
}

} // namespace

// Integrates Count records, each against its own ground height, and writes every entry of
// Integrals. With six chords, four go together and two follow; with five, the last goes alone.
void IntegratePatchesAvx(const FKorvathPatchQuadrature* const* Records, const double* GroundHeights, int Count,
                         FKorvathPatchIntegral* Integrals)
{
    // The records with a chord, four at a time; a chord left alone takes the one-chord integration.
    int Lanes[4] = {};
    FChord Chords[4];
    int Chorded = 0;
    for (int K = 0; K < Count; ++K)
    {
        // A record without a chord does not advance Chorded, so its slot is offered to the next
        // one; Chorded returns to 0 at four and stays within the array.
        if (!FindChord(*Records[K], GroundHeights[K], Chords[Chorded]))
        {
            Integrals[K] = {};
            continue;
        }
        Lanes[Chorded] = K;
        if (++Chorded == 4)
        {
            IntegrateFourChordsAvx(Records, Lanes, Chords, Chorded, Integrals);
            Chorded = 0;
        }
    }
    if (Chorded == 1)
    {
        Integrals[Lanes[0]] = IntegrateChordAvx(*Records[Lanes[0]], Chords[0]);
    }
    else if (Chorded > 1)
    {
        IntegrateFourChordsAvx(Records, Lanes, Chords, Chorded, Integrals);
    }
}

// The record is only read, so one prepared column can be integrated for several ground heights. A
// column that does not meet the ground gives zeros in every field.
FKorvathPatchIntegral IntegratePatch(const FKorvathPatchQuadrature& Record, double GroundHeight)
{
    FChord Chord;
    if (!FindChord(Record, GroundHeight, Chord))
    {
        return {};
    }
    return UseAvxQuadrature() ? IntegrateChordAvx(Record, Chord) : IntegrateChordSse(Record, Chord);
}

// Takes the 128-bit build whatever the processor offers.
FKorvathPatchIntegral IntegratePatchSse(const FKorvathPatchQuadrature& Record, double GroundHeight)
{
    FChord Chord;
    return FindChord(Record, GroundHeight, Chord) ? IntegrateChordSse(Record, Chord) : FKorvathPatchIntegral{};
}

// Makes no processor check of its own; without AVX2 the first such instruction is an
// illegal-instruction fault.
FKorvathPatchIntegral IntegratePatchAvx(const FKorvathPatchQuadrature& Record, double GroundHeight)
{
    FChord Chord;
    return FindChord(Record, GroundHeight, Chord) ? IntegrateChordAvx(Record, Chord) : FKorvathPatchIntegral{};
}

// True only if both the processor and the operating system support AVX2, which is more than the
// name says. The order matters: leaf 7 is read only if it exists, and XGETBV only runs after
// OSXSAVE has been seen.
bool CpuHasAvx()
{
    if (__get_cpuid_max(0, nullptr) < 7)
    {
        return false;
    }
    unsigned int Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    __cpuid(1, Eax, Ebx, Ecx, Edx);
    constexpr unsigned int OsXsave = 1u << 27;
    constexpr unsigned int Avx = 1u << 28;
    if ((Ecx & OsXsave) == 0 || (Ecx & Avx) == 0)
    {
        return false;
    }
    // XGETBV exists only once the operating system has enabled XSAVE, which OSXSAVE reports.
    constexpr std::uint64_t XmmAndYmmState = 0x6;
    // Both bits are required, for the 128-bit and the upper 256-bit register halves; if the system
    // did not save them, a task switch could corrupt vector values.
    if ((ReadExtendedControlRegister0() & XmmAndYmmState) != XmmAndYmmState)
    {
        return false;
    }
    // AVX2 is reported in EBX of leaf 7, subleaf 0, separately from the AVX bit of leaf 1.
    __cpuid_count(7, 0, Eax, Ebx, Ecx, Edx);
    constexpr unsigned int Avx2 = 1u << 5;
    return (Ebx & Avx2) != 0;
}

bool UseAvxQuadrature()
{
    // Evaluated on the first call and kept for the life of the process; C++ lets a single thread
    // run the initialiser while others wait.
    static const bool bUseAvx = CpuHasAvx();
    return bUseAvx;
}
