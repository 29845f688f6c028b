/*
 * Wraps and clamps angles and eases values towards a target, without any shared state. The
 * unwinding functions reduce with fmod first, so one correction is enough however large the angle
 * is, and ClampAngle builds on UnwindDegrees.
 */
#include "Engine/Core/CoreMath.h"

double FMath::Wrap(double X, double MinValue, double MaxValue)
{
    const double Size = MaxValue - MinValue;
    if (Size == 0.0)
    {
        return MaxValue;
    }
    double Offset = std::fmod(X - MinValue, Size);
    // fmod keeps the sign of its first argument: Wrap(-1, 0, 10) has offset -1, which becomes 9.
    if (Offset < 0.0)
    {
        Offset += Size;
    }
    const double Result = MinValue + Offset;
    // Rounding in the addition can land exactly on the open end.
    return Result >= MaxValue ? MinValue : Result;
}

double FMath::UnwindDegrees(double Degrees)
{
    double Result = std::fmod(Degrees, 360.0);
    if (Result > 180.0)
    {
        Result -= 360.0;
    }
    else if (Result <= -180.0)
    {
        // The lower bound is included here, so -180 becomes 180 and each direction has one
        // representation.
        Result += 360.0;
    }
    return Result;
}

double FMath::UnwindRadians(double Radians)
{
    double Result = std::fmod(Radians, TwoPi);
    if (Result > Pi)
    {
        Result -= TwoPi;
    }
    else if (Result <= -Pi)
    {
        Result += TwoPi;
    }
    return Result;
}

// From 170 to -170 the span is -340, corrected to 20, with centre 180. An angle of 100 lies 80
// below the centre, beyond the half span of 10, and gives 170.
double FMath::ClampAngle(double AngleDegrees, double MinDegrees, double MaxDegrees)
{
    // Work relative to the middle of the allowed arc so that the wrap at +-180 never matters.
    double Span = std::fmod(MaxDegrees - MinDegrees, 360.0);
    if (Span < 0.0)
    {
        Span += 360.0;
    }
    const double HalfSpan = Span * 0.5;
    const double Centre = MinDegrees + HalfSpan;
    const double FromCentre = UnwindDegrees(AngleDegrees - Centre);
    if (FromCentre > HalfSpan)
    {
        return UnwindDegrees(Centre + HalfSpan);
    }
    if (FromCentre < -HalfSpan)
    {
        return UnwindDegrees(Centre - HalfSpan);
    }
    return UnwindDegrees(AngleDegrees);
}

double FMath::FInterpTo(double Current, double Target, double DeltaTime, double InterpSpeed)
{
    if (InterpSpeed <= 0.0)
    {
        return Target;
    }
    const double Distance = Target - Current;
    if (Distance * Distance < SmallNumber)
    {
        return Target;
    }
    // The factor stops at 1, so a long frame lands on Target without overshooting.
    return Current + Distance * Clamp(DeltaTime * InterpSpeed, 0.0, 1.0);
}

double FMath::FInterpConstantTo(double Current, double Target, double DeltaTime, double InterpSpeed)
{
    const double Distance = Target - Current;
    if (InterpSpeed <= 0.0 || Distance * Distance < SmallNumber)
    {
        return Target;
    }
    const double Step = InterpSpeed * DeltaTime;
    return Current + Clamp(Distance, -Step, Step);
}

double FMath::SmoothStep(double A, double B, double X)
{
    if (X <= A)
    {
        return 0.0;
    }
    if (X >= B)
    {
        return 1.0;
    }
    // The early returns have handled A == B, so B - A is not zero here. T = 0.5 gives 0.5.
    const double T = (X - A) / (B - A);
    return T * T * (3.0 - 2.0 * T);
}
