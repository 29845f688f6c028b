/*
 * Derives each wheel's collision box from the configuration alone: the static axle load sets a
 * spring compression, the linkage solved at that heave and zero roll gives the axle pose, and the
 * wheel centre lies half a track out along the axle's lateral axis.
 */
#include "Drovane/Dynamics/Vehicle/KorvathWheelCoreBox.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"
#include "Drovane/Dynamics/Vehicle/KorvathAxleSettings.h"
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"

#include <algorithm>

FKorvathWheelCoreBox ComputeWheelCoreBox(const FKorvathVehicleConfiguration& Configuration, std::int32_t WheelIndex)
{
    // Wheel 2 gives axle 1 and side -1: rear left, at negative y.
    const std::int32_t Axle = WheelIndex / 2;
    const double Side = WheelIndex % 2 == 0 ? -1.0 : 1.0;
    const FKorvathAxleSettings Settings = GetAxleSettings(Configuration, Axle);

    FKorvathVehicleConfiguration WithoutRcs = Configuration;
    WithoutRcs.RcsEquipmentMass = 0.0;
    WithoutRcs.RcsAirMass = 0.0;
    const FKorvathMassProperties Mass = ComputeMassProperties(WithoutRcs);
    const double Load = Axle == 0 ? Mass.FrontAxleLoad : Mass.RearAxleLoad;
    // Two springs share the axle load, in kg: 900 kg on 30000 N/m springs gives 0.147 m. The cap
    // keeps the pose 35 mm short of full compression.
    const double Heave = std::min(Load * 9.81 / (2.0 * Settings.SpringRate), Settings.MaxCompression - 0.035);

    const FKorvathAxleLinkage Pose = SolveAxleLinkage(Configuration, Axle, Heave, 0.0);
    FKorvathWheelCoreBox Box;
    Box.Center = Pose.Center + Pose.Axes.Rows[1] * (Side * Configuration.Track / 2.0);
    const double Core = Configuration.Radius * 0.5517241379310345; // 16/29 of the radius
    Box.HalfExtent = {Core, Configuration.TireWidth / 2.0, Core};
    return Box;
}

bool WheelCoreBoxesDiffer(const FKorvathVehicleConfiguration& A, const FKorvathVehicleConfiguration& B)
{
    // Comparing the boxes rather than the settings also catches a mass or spring change that
    // shifts the ride height.
    for (std::int32_t Wheel = 0; Wheel < 4; ++Wheel)
    {
        const FKorvathWheelCoreBox BoxA = ComputeWheelCoreBox(A, Wheel);
        const FKorvathWheelCoreBox BoxB = ComputeWheelCoreBox(B, Wheel);
        if (!(BoxA.Center == BoxB.Center) || !(BoxA.HalfExtent == BoxB.HalfExtent))
        {
            return true;
        }
    }
    return false;
}
