// The pass rules of the obstacle map checks whose limits sit right at a measured figure: the jump gap, a stone-bank
// cross-section and a rut. Plain functions of the measured values.
#pragma once

#include <cstdint>

// A gap segment was found, it is ten metres long within a millimetre, and more than 8 m of landing deck follows.
bool IsUsableJumpGap(bool bFound, double LengthM, double LandingLengthM);
// Both bank edges are rock (kind 3) and the crossfall is 30 degrees within 0.65 degrees.
bool IsStoneBankCrossSection(std::int32_t LowEdgeKind, std::int32_t HighEdgeKind, double CrossfallDegrees);
// The rut bed is amber road (kind 10) and lies more than 35 mm below its surroundings.
bool IsRecessedRut(std::int32_t RutKind, double DepthM);
