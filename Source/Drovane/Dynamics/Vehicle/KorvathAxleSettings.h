// The per-axle view of a vehicle configuration: the front keys for axle 0, the Rear* keys for axle 1.
#pragma once

#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cstdint>

struct FKorvathAxleSettings
{
    double SpringRate = 0.0;         // N/m
    double CompressionDamping = 0.0; // N s/m
    double ReboundDamping = 0.0;     // N s/m
    double RestLength = 0.0;         // m
    double MaxCompression = 0.0;     // m, bump travel
    double MaxDroop = 0.0;           // m, droop travel
    double AntiRollRate = 0.0;       // N/m
    double AxleMass = 0.0;           // kg, 2 x UnsprungMass
    double RollInertia = 0.0;        // kg m2
    double RadiusArmLength = 0.0;    // m
    bool bBarConnected = false;
};

// Axle 0 is the front, any other index the rear.
FKorvathAxleSettings GetAxleSettings(const FKorvathVehicleConfiguration& Configuration, std::int32_t AxleIndex);
