// How far a point of a wheel arch's edge stands off its tyre, judged against the tyre's cross-section.
#pragma once

#include "Drovane/Visual/KorvathMeshVector.h"

// Local is the point in the wheel's frame (cm; y along the axle). The tyre's section is an ellipse whose radial
// half-axis and distance from the axle grow with Radius (m) and whose lateral half-axis is half of TireWidth (m).
// Positive outside the tyre, negative inside, zero on its surface; cm. Pure.
double ComputeArchClearanceCm(const FKorvathMeshVector& Local, double Radius, double TireWidth);
