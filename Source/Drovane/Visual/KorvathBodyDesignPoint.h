// Fits a point of the body's design space to the body as it is built for a configuration: the body stretches with
// the wheelbase and the track, and its wheel arches grow for larger or wider tyres.
#pragma once

#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

// A point of the vehicle body in centimetres, body frame (x forward, y right, z up).
struct FKorvathBodyPoint
{
    double X = 0.0; // cm
    double Y = 0.0; // cm
    double Z = 0.0; // cm

    friend bool operator==(const FKorvathBodyPoint&, const FKorvathBodyPoint&) = default;
};

// Pure and thread-safe. The body was designed for the default wheelbase, track, wheel radius and tyre width, where
// the mapping is the identity; wheels smaller or narrower than those leave the arches as designed.
FKorvathBodyPoint MapBodyDesignPoint(const FKorvathBodyPoint& Point, const FKorvathVehicleConfiguration& Configuration);

// How far Point follows the arches' growth, in [0, 1]; it depends on the design point alone, so a caller fitting the
// same points again may keep it.
double GetArchGrowthWeight(const FKorvathBodyPoint& Point);

// MapBodyDesignPoint for a point whose GetArchGrowthWeight is Weight; the same result to the bit.
FKorvathBodyPoint MapBodyDesignPoint(const FKorvathBodyPoint& Point, double Weight,
                                     const FKorvathVehicleConfiguration& Configuration);
