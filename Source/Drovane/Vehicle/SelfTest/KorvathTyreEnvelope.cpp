/*
 * Projects each wheel's centre and tilted tyre cylinder onto a direction and keeps the greatest
 * result. Centres are rotated and shifted from the chassis frame into the world, while spin axes
 * are only rotated.
 */
#include "Drovane/Vehicle/SelfTest/KorvathTyreEnvelope.h"

#include <algorithm>
#include <cmath>

FKorvathCourseVector GetWorldSpinAxis(const FKorvathWheelState& Wheel, const FKorvathChassisState& Chassis)
{
    return KorvathMath::ToOuter(Chassis.Rotation, KorvathMath::Normalized(Cross(Wheel.UpAxis, Wheel.ForwardAxis)));
}

double ComputeTyreEnvelopeReach(const FKorvathVehicleConfiguration& Configuration,
                                const FKorvathWheelState (&Wheels)[4], const FKorvathChassisState& Chassis,
                                const FKorvathCourseVector& Direction)
{
    double Reach = -1e100;
    for (const FKorvathWheelState& Wheel : Wheels)
    {
        const FKorvathCourseVector Center =
            Chassis.Position + KorvathMath::ToOuter(Chassis.Rotation, Wheel.LocalPosition);
        const double K = Dot(GetWorldSpinAxis(Wheel, Chassis), Direction);
        // K is the cosine between axle and direction: at K = 0.6, 0.8 of the radius and 0.3 of the
        // width count. The floor of zero keeps the root real when K rounds past 1.
        const double WheelReach = Dot(Center, Direction) +
                                  Configuration.Radius * std::sqrt(std::max(1.0 - K * K, 0.0)) +
                                  std::abs(K) * Configuration.TireWidth / 2.0;
        Reach = std::max(Reach, WheelReach);
    }
    return Reach;
}
