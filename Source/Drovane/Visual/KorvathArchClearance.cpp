#include "Drovane/Visual/KorvathArchClearance.h"

#include <algorithm>
#include <cmath>

double ComputeArchClearanceCm(const FKorvathMeshVector& Local, double Radius, double TireWidth)
{
    // cm at the reference radius of 0.435 m: the tread's half-height and the section's centre off the axle.
    const double RadialHalfAxis = 10.3 * Radius / 0.435;
    const double CentreDistance = 33.2 * Radius / 0.435;
    const double LateralHalfAxis = 50.0 * TireWidth;
    const double FromAxle = std::sqrt(Local.X * Local.X + Local.Z * Local.Z);
    const double Radial = (FromAxle - CentreDistance) / RadialHalfAxis;
    const double Lateral = Local.Y / LateralHalfAxis;
    return (std::sqrt(Radial * Radial + Lateral * Lateral) - 1.0) * std::min(RadialHalfAxis, LateralHalfAxis);
}
