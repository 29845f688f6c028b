// The world-aligned box around one wheel that a physics step searches for scene bodies, with what the search
// found: the bodies' solid facets, whether any body was there at all, and the course's top inside the box.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"

#include <vector>

struct FKorvathWheelQueryBox
{
    double MinX = 0.0; // cm, world
    double MinY = 0.0; // cm
    double MinZ = 0.0; // cm
    double MaxX = 0.0; // cm
    double MaxY = 0.0; // cm
    double MaxZ = 0.0; // cm
    bool bValid = false;
    double HeightThreshold = 0.0;      // cm: a ground query whose top lies below this cannot use the box
    double CourseTop = 1e100;          // m: highest course plane in it; 1e100 if it found bodies; NaN until first asked
    bool bNoSceneHits = false;         // the overlap found no body at all
    bool bUnsupportedGeometry = false; // a body had a shape with no triangle form
    std::vector<FKorvathContactTriangle> Triangles; // solid facets of the bodies in the box
};

// The box of a wheel whose mount point is Mount (m, world) with spin axis Axis (world, unit), tyre Radius and
// Width (m), swept by the chassis Velocity (m/s) over DeltaTime (s): the tyre disc with a 13 cm margin, reaching
// 2.5 radii plus 10 cm below the mount.
FKorvathWheelQueryBox MakeWheelQueryBox(const FKorvathCourseVector& Mount, const FKorvathCourseVector& Axis,
                                        double Radius, double Width, const FKorvathCourseVector& Velocity,
                                        double DeltaTime);
