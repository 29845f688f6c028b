// Tyre penetration along one vertical ground column: where the column's line runs inside the tyre, and the
// integral of the tyre potential over the part of it below a ground height, for sampled ground.
#pragma once

#include "Drovane/Dynamics/WheelContact/KorvathPatchIntegral.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <algorithm>

// One ground column, filled by PreparePatchQuadrature and read by IntegratePatch. Heights t are measured from
// the wheel centre's height; the column point is (Center.X + Dx, Center.Y + Dy).
struct FKorvathPatchQuadrature
{
    const FKorvathWheelShape* Shape = nullptr; // the tyre; not owned, must outlive the record's use
    double Dx = 0.0;                           // m, column x minus centre x
    double Dy = 0.0;                           // m, column y minus centre y
    double ZOffset = 0.0;                      // m, added to every node height; 0
    double AxialBase = 0.0;                    // m, axial coordinate of the column at the centre height
    // Squared distance from the spin axis at height t: RadialA t^2 + RadialB t + RadialC (m^2).
    double RadialA = 0.0;
    double RadialB = 0.0;
    double RadialC = 0.0;
    double InvHalfWidthSquared = 0.0; // 1/m^2, the tyre's, kept here for the integration
    double InvSidewallSquared = 0.0;  // 1/m^2, the tyre's, kept here for the integration
    double EntryHeight = 0.0;         // m: the line is inside the tyre for EntryHeight < t < ExitHeight
    double ExitHeight = 0.0;          // m
    bool Enters = false;              // the line enters the tyre at all
};

// What PreparePatchQuadrature takes of the tyre alone, worked out once for the many columns of one solve.
struct FKorvathColumnShape
{
    const FKorvathWheelShape* Shape = nullptr; // the tyre; not owned
    double Extent = 0.0;                       // m, TyreSupportExtent along the vertical
    double RadialA = 0.0;                      // 1 - Axis.Z^2, floored at 0
    double FourRadialA = 0.0;                  // 4 RadialA
    double TwoRadialA = 0.0;                   // 2 RadialA
    double RadiusSquared = 0.0;                // m^2
    double HalfWidthSquared = 0.0;             // m^2
    double InvHalfWidthSquared = 0.0;          // 1/m^2
    double InvSidewallSquared = 0.0;           // 1/m^2, 1 / SidewallRadius^2
    bool bHorizontalAxis = false;              // |Axis.Z| < 1e-12: every column keeps one axial coordinate
};

// Shape must outlive the record and every quadrature prepared with it.
FKorvathColumnShape MakeColumnShape(const FKorvathWheelShape& Shape);

// Fills Record for the world column (X, Y); most columns are rejected by closed-form tests before any
// iteration. The tyre must outlive every IntegratePatch on the record.
void PreparePatchQuadrature(FKorvathPatchQuadrature& Record, const FKorvathColumnShape& Column, double X, double Y);
void PreparePatchQuadrature(FKorvathPatchQuadrature& Record, const FKorvathWheelShape& Shape, double X, double Y);

// The heights (m from the centre height) between which the closed-form tests leave a column line inside the
// tyre possible; the entry and exit heights that the iteration finds lie between them.
struct FKorvathColumnBracket
{
    double Low = 0.0;          // m
    double High = 0.0;         // m
    bool bNeedsFinish = false; // the record waits for FinishPatchQuadrature; else it is complete
};

// PreparePatchQuadrature in two steps: the closed-form tests, which fill the record's column terms and complete
// it wherever they decide it, then the iteration for the entry and exit heights. A column whose ground lies
// wholly outside the bracket takes no part whatever the iteration finds, so a caller may leave it out there.
FKorvathColumnBracket BracketPatchQuadrature(FKorvathPatchQuadrature& Record, const FKorvathColumnShape& Column,
                                             double X, double Y);
void FinishPatchQuadrature(FKorvathPatchQuadrature& Record, const FKorvathColumnShape& Column,
                           const FKorvathColumnBracket& Bracket);

// FinishPatchQuadrature in two steps: the search for a height inside the tyre (false where the line misses the
// tyre, the record then complete and not entering), then the entry and exit search from that height. The second
// step runs for Count (1 to 8) records at once, four per 256-bit vector, one per lane doing the one-record
// operations in their order, so that each record comes out as FinishPatchQuadrature leaves it; only where
// CpuHasAvx is true.
// The exit height found lies between the height inside and the bracket's high end. Only the records with bit K of
// ExitLanes set search their exit; the others take the bracket's high end as their exit height (and enter where
// their entry lies below it), for a caller whose use of the record does not depend on where the exit lies there.
// Stops (may be null) gives per record a world height (m; NaN for none): a record whose entry search shows the
// entry to lie where Center.Z + EntryHeight >= Stops[K] stops there and comes out not entering, its heights
// meaningless, for a caller to whom such a column adds nothing.
bool FindPatchInside(const FKorvathPatchQuadrature& Record, const FKorvathColumnShape& Column,
                     const FKorvathColumnBracket& Bracket, double& Inside);
void FindPatchBoundariesAvx(FKorvathPatchQuadrature* const* Records, const FKorvathColumnShape& Column,
                            const FKorvathColumnBracket* const* Brackets, const double* Insides, int Count,
                            unsigned ExitLanes = 0xFF, const double* Stops = nullptr);

// The first test of FindPatchInside for Count (1 to 4) records at once, one per lane of a 256-bit vector doing the
// one-record operations in their order: bit K of the answer is set where record K's starting height, written to
// Insides[K], lies inside the tyre, so that FindPatchInside answers true with that height; for the other records
// FindPatchInside searches on. A bit means something only for a record whose bracket waits for the finish. Only
// where CpuHasAvx is true.
int StartPatchInsidesAvx(const FKorvathPatchQuadrature* Records, const FKorvathColumnShape& Column,
                         const FKorvathColumnBracket* Brackets, double* Insides, int Count);

// The second step of PreparePatchQuadrature for the Count (1 to 4) records Bracket left waiting, their searches
// run together through FindPatchBoundariesAvx; a record whose Skip[K] is true (Skip may be null) is left as the
// bracket left it. Only where CpuHasAvx is true.
void FinishPatchQuadraturesAvx(FKorvathPatchQuadrature* Records, const FKorvathColumnShape& Column,
                               const FKorvathColumnBracket* Brackets, const bool* Skip, int Count);

// PreparePatchQuadrature for Count (1 to 4) columns (X[K], Y[K]) at once, through the four-column bracket and
// boundary search below; Records[K] comes out as that call leaves it. Only where CpuHasAvx is true.
void PreparePatchQuadratureAvx(FKorvathPatchQuadrature* Records, const FKorvathColumnShape& Column, const double* X,
                               const double* Y, int Count);

// BracketPatchQuadrature for Count (1 to 4) columns (X[K], Y[K]) at once, one per lane of a 256-bit vector doing
// the one-column operations in their order, so that Records[K] and Brackets[K] come out as that call leaves them.
// Only where CpuHasAvx is true.
void BracketPatchQuadratureAvx(FKorvathPatchQuadrature* Records, FKorvathColumnBracket* Brackets,
                               const FKorvathColumnShape& Column, const double* X, const double* Y, int Count);

// The part of the column line inside the tyre reaches below the world ground height GroundHeight; where it
// does not, IntegratePatch answers all zeros.
inline bool PatchMeetsGround(const FKorvathPatchQuadrature& Record, double GroundHeight)
{
    return Record.Enters && Record.EntryHeight < std::min(Record.ExitHeight, GroundHeight - Record.Shape->Center.Z);
}

// Integral of the potential density along the part of the column below the world ground height GroundHeight
// (16-point Gauss-Legendre); callers multiply by the column's area. Runs the build UseAvxQuadrature chose.
FKorvathPatchIntegral IntegratePatch(const FKorvathPatchQuadrature& Record, double GroundHeight);

// The two processor builds, four points per 256-bit vector and two per 128-bit vector; they differ only in the
// order of additions. The 256-bit build may only run where CpuHasAvx is true.
FKorvathPatchIntegral IntegratePatchAvx(const FKorvathPatchQuadrature& Record, double GroundHeight);
FKorvathPatchIntegral IntegratePatchSse(const FKorvathPatchQuadrature& Record, double GroundHeight);

// IntegratePatchAvx for Count records at once, Integrals[K] for Records[K] below GroundHeights[K]: four chords at a
// time, the points of each as that call takes them, then the rest of the integration one chord per lane doing the
// one-chord operations in their order, so that each integral comes out as that call gives it. Only where CpuHasAvx
// is true.
void IntegratePatchesAvx(const FKorvathPatchQuadrature* const* Records, const double* GroundHeights, int Count,
                         FKorvathPatchIntegral* Integrals);

// The processor and the operating system support 256-bit AVX2 vectors.
bool CpuHasAvx();

// CpuHasAvx evaluated once per process (thread-safe) and cached; ask once before parallel wheel jobs start.
bool UseAvxQuadrature();
