// Where the eight thruster nozzles sit on the body fitted to a configuration, and which way each pushes.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <array>
#include <cstdint>

inline constexpr std::int32_t RcsNozzleCount = 8;
// Nozzles 0..3 are the vertical ones (front left, front right, rear left, rear right); 4..7 the lateral ones in
// the same corner order.
inline constexpr std::int32_t RcsVerticalNozzleCount = 4;

struct FKorvathRcsNozzle
{
    FKorvathCourseVector Position;        // m, body frame (x forward, y right, z up)
    FKorvathCourseVector ThrustDirection; // unit, body frame; the exhaust leaves the other way
};

struct FKorvathRcsNozzleLayout
{
    std::array<FKorvathRcsNozzle, RcsNozzleCount> Nozzles;
};

// Pure; the gas visuals and the body apertures use the same layout as the thrust.
FKorvathRcsNozzleLayout ComputeRcsNozzleLayout(const FKorvathVehicleConfiguration& Configuration);
