// The two meshes of the thruster kit's gas visuals: the small steel nozzle shown at each thruster, and the box that
// every jet and cloud of vapour is drawn in (scaled per volume).
#pragma once

#include "Drovane/Visual/KorvathMeshBuffers.h"

// The nozzle in its own frame, exhaust along +Z with the exit plane at z = 0: 48 segments, each with an outer wall
// (radius 2.3 cm at the throat to 4.8 cm at the exit), an inner wall (1.8 to 3.65 cm), the exit rim and the throat
// floor 10 cm deep.
FKorvathMeshBuffers BuildKorvathRcsNozzleMesh();

// The box x and y from -100 to 100 cm, z from 0 to 100 cm, six faces with outward normals: a volume scaled by s has
// a half-width of 100 s.x cm and reaches 100 s.z cm along its +Z from its origin.
FKorvathMeshBuffers BuildKorvathRcsGasBoxMesh();
