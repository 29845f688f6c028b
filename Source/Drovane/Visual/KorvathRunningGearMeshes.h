// The procedural parts of the running gear and the cockpit that are more than one basic shape: the wheel's twelve
// rim spokes, the coil spring's wire path and the steering wheel's three sculpted spokes (cm, each part's frame).
#pragma once

#include "Drovane/Visual/KorvathMeshBuffers.h"

#include <vector>

// The spokes of a left (Side 0) or right (Side 1) wheel, in the plane 11.5 cm outboard of the wheel centre.
void AppendRimSpokes(FKorvathMeshBuffers& Mesh, std::int32_t Side);

// 481 points of a coil of radius 8 cm, 7.5 turns and 100 cm height along Z, the first and last 8 % of the wire
// close-wound (2 cm rise each).
std::vector<FKorvathMeshVector> BuildCoilSpringPath();

// The coil spring's wire swept along its path, capped at both ends.
FKorvathMeshBuffers BuildCoilSpringMesh();

// The steering wheel's spokes at -12, 192 and 270 degrees in the pivot frame (the wheel's axis along X), each a plate
// 1.1 cm thick.
void AppendSteeringSpokes(FKorvathMeshBuffers& Mesh);
