// The vehicle's motion measurement as the HUD shows it: filtered chassis accelerations, their held peaks and the
// world vertical motion. A plain value copied under the vehicle lock.
#pragma once

struct FKorvathMotionSnapshot
{
    double WorldVerticalAcceleration = 0.0; // m/s2 in world axes: 0 at rest, -9.80665 in free fall
    double LocalAcceleration[3] = {};       // m/s2, filtered, chassis x (longitudinal), y (lateral), z (local vertical)
    double PeakAcceleration[3] = {};        // m/s2, signed, each held for 1.25 s
    double VerticalSpeed = 0.0;             // m/s, world z
    bool bValid = false;                    // a measurement has been taken
};
