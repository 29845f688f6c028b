/*
 * Picks one axle's values out of the vehicle configuration, so that code such as the linkage
 * solver can treat front and rear alike.
 */
#include "Drovane/Dynamics/Vehicle/KorvathAxleSettings.h"

FKorvathAxleSettings GetAxleSettings(const FKorvathVehicleConfiguration& Configuration, std::int32_t AxleIndex)
{
    const FKorvathVehicleConfiguration& C = Configuration;
    FKorvathAxleSettings S;
    const bool bFront = AxleIndex == 0;
    S.SpringRate = bFront ? C.SpringRate : C.RearSpringRate;
    S.CompressionDamping = bFront ? C.CompressionDamping : C.RearCompressionDamping;
    S.ReboundDamping = bFront ? C.ReboundDamping : C.RearReboundDamping;
    S.RestLength = bFront ? C.RestLength : C.RearRestLength;
    S.MaxCompression = bFront ? C.MaxCompression : C.RearMaxCompression;
    S.MaxDroop = bFront ? C.MaxDroop : C.RearMaxDroop;
    S.AntiRollRate = bFront ? C.AntiRollRate : C.RearAntiRollRate;
    // There is one UnsprungMass for both ends, counted once per wheel, so 40 kg there gives an 80
    // kg axle at the front and at the rear.
    S.AxleMass = 2.0 * C.UnsprungMass;
    S.RollInertia = bFront ? C.FrontAxleRollInertia : C.RearAxleRollInertia;
    S.RadiusArmLength = bFront ? C.FrontRadiusArmLength : C.RearRadiusArmLength;
    S.bBarConnected = bFront ? C.FrontBarConnected : C.RearBarConnected;
    return S;
}
