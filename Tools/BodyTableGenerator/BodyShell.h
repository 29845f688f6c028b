// The two large welded meshes of the body: the painted shell (sides, roof, bonnet, tailgate, with the wheel-arch
// openings, the window openings and the lamp pockets) and the black underside (floor and inner wheel housings).
#pragma once

#include "GeneratorMesh.h"

FPartMesh BuildWeldedShell();
FPartMesh BuildWeldedUnderside();

// The glass openings the shell leaves, as the panes' own surfaces over u, v in [0, 1] (left side for the side
// windows); the glass and its gaskets are built over the same surfaces.
FVec FrontSideWindowPoint(double U, double V);
FVec RearSideWindowPoint(double U, double V);
FVec WindshieldPoint(double U, double V);
FVec RearGlassPoint(double U, double V);
