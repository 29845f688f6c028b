// What the thrusters are asked to do in one physics step.
#pragma once

#include <array>
#include <cstdint>

struct FKorvathRcsFlightCommand
{
    bool Flying = false;
    std::uint8_t Left = 0;  // side thrust to the left held
    std::uint8_t Right = 0; // side thrust to the right held
    bool AllowReserve = false;
    double Collective = 0.0; // [0, 1]
    double Roll = 0.0;       // [-1, 1]
    double Pitch = 0.0;      // [-1, 1]
    // The valves follow NozzleTargets as they stand, bypassing the stick (the automatic roll flies this way).
    bool DirectNozzles = false;
    std::array<double, 8> NozzleTargets = {}; // [0, 1] per nozzle, in the nozzle layout's order
};
