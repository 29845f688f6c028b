// The region path of the course-surface wheel contact: the mesh contact against the course triangles of the
// wheel's region, plus any triangles gathered from the scene.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshCellRange.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCounters.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"

#include <span>

struct FKorvathCourseSurface;
struct FKorvathRegionContactContext;

// Binds Context to Course, brings its region to Range (cells of 0.04 m) and solves the tyre (Center, Axis not
// necessarily unit, Radius and Width in m) against the region's triangles followed by Extra, over the course's
// default base ground. Sink, when given, receives the solve's counters.
FKorvathWheelContactResult&
SolveWheelContactInBoundRegion(FKorvathRegionContactContext& Context, FKorvathWheelContactResult& Result,
                               const FKorvathCourseSurface* Course, const FKorvathCourseVector& Center,
                               const FKorvathCourseVector& Axis, double Radius, double Width,
                               const FKorvathMeshCellRange& Range, std::span<const FKorvathContactTriangle> Extra,
                               FKorvathMeshContactCounters* Sink);

// Adds every field of Add into Sum.
void AddMeshContactCounters(FKorvathMeshContactCounters& Sum, const FKorvathMeshContactCounters& Add);
