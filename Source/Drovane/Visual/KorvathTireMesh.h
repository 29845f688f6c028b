// The tyre of the visible vehicle as built, in its wheel's frame (axle along Y, cm) for the design wheel of 43.5 cm
// radius and 26.5 cm width: a carcass torus, three rows of tread blocks, and the sidewalls' bead rings and ribs.
#pragma once

#include "Drovane/Visual/KorvathMeshBuffers.h"

// Carcass rings and profile points; the first and last of each coincide.
inline constexpr std::int32_t KorvathTireCarcassRings = 129;
inline constexpr std::int32_t KorvathTireCarcassProfile = 33;

FKorvathMeshBuffers BuildTireMesh();
