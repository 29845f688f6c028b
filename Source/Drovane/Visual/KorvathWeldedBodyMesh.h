// The large welded body surfaces with the thruster nozzles' apertures cut through them, as unshared triangles, and
// the check that each aperture really is open.
#pragma once

#include "Drovane/Visual/KorvathMeshBuffers.h"
#include "Drovane/Visual/KorvathNozzleAperture.h"

#include <cstdint>
#include <span>

// Every triangle of Fitted (already fitted, with its normals) after cutting the apertures around Cuts in the surface's
// plane, fanned back into triangles with three vertices each; slivers whose squared doubled area is below 1e-10 cm^4
// are dropped. Without cuts the surface comes back whole, still unshared. Pure.
FKorvathMeshBuffers BuildWeldedBodyMesh(const FKorvathMeshBuffers& Fitted, std::span<const FKorvathPlanePoint> Cuts,
                                        bool bUnderside);
// The same into Result, whose earlier contents go and whose storage is reused: rebuilding a surface of about the
// same size then allocates nothing.
void BuildWeldedBodyMesh(const FKorvathMeshBuffers& Fitted, std::span<const FKorvathPlanePoint> Cuts, bool bUnderside,
                         FKorvathMeshBuffers& Result);

// How many of Centres have their aperture open in Mesh: none of the centre and the eight points 3.5 cm around it
// lies on a triangle seen in the plane. Pure.
std::int32_t CountOpenApertures(const FKorvathMeshBuffers& Mesh, std::span<const FKorvathPlanePoint> Centres,
                                bool bUnderside);
