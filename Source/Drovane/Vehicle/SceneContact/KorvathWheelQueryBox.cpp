/*
 * Turns a wheel's pose, size and motion, given in metres, into search bounds in centimetres by
 * adding the tilted disc's reach, half the tyre width, a margin and the step's travel on each
 * axis.
 */
#include "Drovane/Vehicle/SceneContact/KorvathWheelQueryBox.h"

#include <algorithm>
#include <cmath>

FKorvathWheelQueryBox MakeWheelQueryBox(const FKorvathCourseVector& Mount, const FKorvathCourseVector& Axis,
                                        double Radius, double Width, const FKorvathCourseVector& Velocity,
                                        double DeltaTime)
{
    const double Margin[2] = {50.0 * Width * std::abs(Axis.X) + 13.0, 50.0 * Width * std::abs(Axis.Y) + 13.0};
    // A disc reaches Radius * sqrt(1 - n * n) along an axis on which its unit normal has component
    // n: with the spin axis along Y that is the full radius in X and nothing in Y. The max keeps a
    // component rounded just above 1 from giving a NaN.
    const double Disc[2] = {100.0 * Radius * std::sqrt(std::max(0.0, 1.0 - Axis.X * Axis.X)),
                            100.0 * Radius * std::sqrt(std::max(0.0, 1.0 - Axis.Y * Axis.Y))};
    const double Sweep[3] = {100.0 * DeltaTime * Velocity.X, 100.0 * DeltaTime * Velocity.Y,
                             100.0 * DeltaTime * Velocity.Z};
    FKorvathWheelQueryBox Box;
    // The sweep widens only the side the wheel moves towards: 10 m/s over 0.01 s adds 10 cm to
    // MaxX and leaves MinX alone.
    Box.MinX = 100.0 * Mount.X - (Margin[0] + Disc[0]) + std::min(0.0, Sweep[0]);
    Box.MinY = 100.0 * Mount.Y - (Margin[1] + Disc[1]) + std::min(0.0, Sweep[1]);
    Box.MaxX = 100.0 * Mount.X + (Margin[0] + Disc[0]) + std::max(0.0, Sweep[0]);
    Box.MaxY = 100.0 * Mount.Y + (Margin[1] + Disc[1]) + std::max(0.0, Sweep[1]);
    // The downward reach ignores the tilt: a radius of 0.4 m gives 100 + 10 = 110 cm below the
    // mount.
    Box.MinZ = 100.0 * Mount.Z - (250.0 * Radius + 10.0) + std::min(0.0, Sweep[2]);
    Box.MaxZ = 100.0 * (Mount.Z + Radius * std::sqrt(std::max(0.0, 1.0 - Axis.Z * Axis.Z))) +
               50.0 * Width * std::abs(Axis.Z) + 13.0 + std::max(0.0, Sweep[2]);
    Box.HeightThreshold = 100.0 * Mount.Z - 5.0;
    Box.bValid = true;
    return Box;
}
