// The vehicle's motion measurement as its readers see it: raw and filtered chassis accelerations in world and body
// axes, their held peaks and the step counts behind them. A plain value copied whole under the vehicle lock.
#pragma once

#include <cstdint>

struct FKorvathMotionSnapshot
{
    double FilteredWorldAcceleration[3] = {}; // m/s2, world x, y, z, low-passed: 0 at rest, z -9.81 in free fall
    double FilteredLocalAcceleration[3] = {}; // m/s2, the filtered value along the body's forward, right, up axes
    double RawWorldAcceleration[3] = {};      // m/s2, velocity difference over the step
    double RawLocalAcceleration[3] = {};      // m/s2, the raw value along the body's forward, right, up axes
    double PeakLocalAcceleration[3] = {};     // m/s2, signed, held peak of the raw local value per axis
    double MeasuredSeconds = 0.0;             // s, sum of the accepted step lengths
    double LastVerticalVelocity = 0.0;        // m/s, world z velocity of the last accepted step
    std::uint64_t AcceptedSteps = 0;
    std::uint64_t InvalidSamples = 0; // refused steps and differences that were not finite
    bool bValid = false;              // the acceleration fields hold a value of the last step
};
