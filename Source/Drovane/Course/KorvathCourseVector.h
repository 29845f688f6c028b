// The plain 3-vector of the course model (metres, X-Y ground plane, Z up) with the few operations the
// course geometry needs; the engine's vector types are deliberately out of reach of this layer.
#pragma once

#include <cmath>

struct FKorvathCourseVector
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    friend bool operator==(const FKorvathCourseVector&, const FKorvathCourseVector&) = default;
};

inline FKorvathCourseVector operator+(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}

inline FKorvathCourseVector operator-(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}

inline FKorvathCourseVector operator*(const FKorvathCourseVector& A, double Scale)
{
    return {A.X * Scale, A.Y * Scale, A.Z * Scale};
}

inline FKorvathCourseVector operator*(double Scale, const FKorvathCourseVector& A)
{
    return {A.X * Scale, A.Y * Scale, A.Z * Scale};
}

inline double Dot(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

inline FKorvathCourseVector Cross(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

inline double Length(const FKorvathCourseVector& A)
{
    return std::sqrt(Dot(A, A));
}
