// One wheel's solid contact with a bound course surface: chooses between the region path (ordinary footprints
// and gathered scene triangles) and the crease path (a bend of the course under the footprint whose region
// edge index holds), working on the wheel's region context.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCounters.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"

#include <span>

struct FKorvathCourseSurface;
struct FKorvathRegionContactContext;

// Fills Result for the tyre at Center (m, world) with spin axis Axis (any length), Radius and Width (m) against
// World and the Gathered triangles. Sink, when given, receives the mesh solver's counters and the region timings.
// A non-finite centre or axis, or a centre beyond the int32 cell range, gives the default result. Only World is shared;
// Context is this wheel's alone.
FKorvathWheelContactResult& SolveWheelContact(FKorvathRegionContactContext& Context, FKorvathWheelContactResult& Result,
                                              const FKorvathCourseSurface* World, const FKorvathCourseVector& Center,
                                              const FKorvathCourseVector& Axis, double Radius, double Width,
                                              std::span<const FKorvathContactTriangle> Gathered,
                                              FKorvathMeshContactCounters* Sink);
