// Scalar maths shared by every engine and game type: constants, clamping, interpolation, angle helpers and
// tolerant comparisons, all in double precision unless a function says otherwise.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

// The three coordinate axes, for the axis getters of rotations, matrices and transforms.
enum class EAxis : uint8_t
{
    None,
    X,
    Y,
    Z
};

struct FMath
{
    static constexpr double Pi = 3.14159265358979323846;
    static constexpr double HalfPi = Pi / 2.0;
    static constexpr double TwoPi = Pi * 2.0;
    static constexpr double InvPi = 1.0 / Pi;
    // Default tolerance of normalisation and nearly-zero tests.
    static constexpr double SmallNumber = 1.0e-8;
    // Looser tolerance for comparisons of results that went through several operations.
    static constexpr double KindaSmallNumber = 1.0e-4;
    static constexpr double BigNumber = 3.4e38;

    template <typename T> static constexpr T Min(T A, T B) { return B < A ? B : A; }
    template <typename T> static constexpr T Max(T A, T B) { return A < B ? B : A; }
    template <typename T> static constexpr T Min3(T A, T B, T C) { return Min(Min(A, B), C); }
    template <typename T> static constexpr T Max3(T A, T B, T C) { return Max(Max(A, B), C); }
    template <typename T> static constexpr T Abs(T A) { return A < T(0) ? -A : A; }
    // -1, 0 or +1.
    template <typename T> static constexpr T Sign(T A) { return A > T(0) ? T(1) : (A < T(0) ? T(-1) : T(0)); }
    template <typename T> static constexpr T Square(T A) { return A * A; }
    template <typename T> static constexpr T Cube(T A) { return A * A * A; }

    // Min when X is below Min, Max when above, else X (a NaN X comes back unchanged).
    template <typename T> static constexpr T Clamp(T X, T MinValue, T MaxValue)
    {
        return X < MinValue ? MinValue : (MaxValue < X ? MaxValue : X);
    }

    // A + (B - A) * Alpha; Alpha is not clamped.
    template <typename T, typename U> static constexpr T Lerp(const T& A, const T& B, const U& Alpha)
    {
        return static_cast<T>(A + (B - A) * Alpha);
    }

    // Alpha such that Lerp(A, B, Alpha) == Value; 0 when A == B.
    static double GetRangePct(double A, double B, double Value)
    {
        const double Divisor = B - A;
        return Divisor == 0.0 ? 0.0 : (Value - A) / Divisor;
    }

    // Maps Value from [InA, InB] to [OutA, OutB], clamped to the output range.
    static double GetMappedRangeValueClamped(double InA, double InB, double OutA, double OutB, double Value)
    {
        const double Alpha = Clamp(GetRangePct(InA, InB, Value), 0.0, 1.0);
        return Lerp(OutA, OutB, Alpha);
    }

    static constexpr double DegreesToRadians(double Degrees) { return Degrees * (Pi / 180.0); }
    static constexpr double RadiansToDegrees(double Radians) { return Radians * (180.0 / Pi); }

    static bool IsNearlyEqual(double A, double B, double Tolerance = SmallNumber)
    {
        return std::abs(A - B) <= Tolerance;
    }
    static bool IsNearlyZero(double Value, double Tolerance = SmallNumber) { return std::abs(Value) <= Tolerance; }
    static bool IsFinite(double Value) { return std::isfinite(Value); }
    static bool IsNaN(double Value) { return std::isnan(Value); }

    static double Sqrt(double Value) { return std::sqrt(Value); }
    static double InvSqrt(double Value) { return 1.0 / std::sqrt(Value); }
    static double Sin(double Radians) { return std::sin(Radians); }
    static double Cos(double Radians) { return std::cos(Radians); }
    static double Tan(double Radians) { return std::tan(Radians); }
    static void SinCos(double* OutSin, double* OutCos, double Radians)
    {
        *OutSin = std::sin(Radians);
        *OutCos = std::cos(Radians);
    }
    static double Atan2(double Y, double X) { return std::atan2(Y, X); }
    // Arc cosine and arc sine with the argument clamped to [-1, 1], so rounding past 1 gives no NaN.
    static double Acos(double Value) { return std::acos(Clamp(Value, -1.0, 1.0)); }
    static double Asin(double Value) { return std::asin(Clamp(Value, -1.0, 1.0)); }
    static double Pow(double Base, double Exponent) { return std::pow(Base, Exponent); }
    static double Exp(double Value) { return std::exp(Value); }
    static double Loge(double Value) { return std::log(Value); }

    // C fmod: the result has the sign of X.
    static double Fmod(double X, double Y) { return std::fmod(X, Y); }
    // IEEE remainder: X - n Y with n the nearest integer to X / Y (ties to even), so within [-Y/2, Y/2].
    static double Remainder(double X, double Y) { return std::remainder(X, Y); }

    static int32_t TruncToInt(double Value) { return static_cast<int32_t>(Value); }
    static int32_t FloorToInt(double Value) { return static_cast<int32_t>(std::floor(Value)); }
    static int32_t CeilToInt(double Value) { return static_cast<int32_t>(std::ceil(Value)); }
    // Rounds halves up (towards +infinity): floor(Value + 0.5).
    static int32_t RoundToInt(double Value) { return static_cast<int32_t>(std::floor(Value + 0.5)); }
    static double FloorToDouble(double Value) { return std::floor(Value); }
    static double RoundHalfFromZero(double Value) { return std::round(Value); }
    // Value - floor(Value), in [0, 1).
    static double Frac(double Value) { return Value - std::floor(Value); }
    static double GridSnap(double Location, double Grid)
    {
        return Grid == 0.0 ? Location : std::floor((Location + 0.5 * Grid) / Grid) * Grid;
    }

    // X moved by whole periods of MaxValue - MinValue into [MinValue, MaxValue); an empty range gives MaxValue.
    static double Wrap(double X, double MinValue, double MaxValue);

    // An angle in degrees brought into (-180, 180].
    static double UnwindDegrees(double Degrees);
    // An angle in radians brought into (-pi, pi].
    static double UnwindRadians(double Radians);
    // The signed shortest turn from A to B in degrees, in (-180, 180].
    static double FindDeltaAngleDegrees(double A, double B) { return UnwindDegrees(B - A); }
    // The signed shortest turn from A to B in radians, in (-pi, pi].
    static double FindDeltaAngleRadians(double A, double B) { return UnwindRadians(B - A); }
    // Clamps an angle in degrees to the arc from MinDegrees to MaxDegrees (both taken as unwound angles,
    // the arc running counter-clockwise from the first to the second); the result is in (-180, 180].
    static double ClampAngle(double AngleDegrees, double MinDegrees, double MaxDegrees);

    // Moves Current towards Target by the exponential step (Target - Current) * clamp(DeltaTime * Speed, 0, 1);
    // a speed of 0 or less jumps straight to Target, and so does a squared distance below 1e-8.
    static double FInterpTo(double Current, double Target, double DeltaTime, double InterpSpeed);
    // Moves Current towards Target by at most DeltaTime * InterpSpeed; a speed of 0 or less jumps to Target, and so
    // does a squared distance below 1e-8.
    static double FInterpConstantTo(double Current, double Target, double DeltaTime, double InterpSpeed);

    // The Hermite smooth step of X between A and B: 0 at or below A, 1 at or above B.
    static double SmoothStep(double A, double B, double X);
};
