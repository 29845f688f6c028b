// Every ground question of the game against a built course surface: the sample under a plan point, the triangles
// in a box, the highest ground over a box and whether a height clears it. The ground at a point is the highest top
// at or below the caller's height limit (equal heights go to the later triangle), else the default floor.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Course/KorvathSurfaceSampleCache.h"
#include "Drovane/Course/KorvathTriangleCandidate.h"

#include <vector>

// The ground sample under (X, Y) with no top above HeightLimit (m). A negative limit makes the floor -10000 (no
// ground) instead of 0. bOutHit, when given, tells that the answer holds over a 0.4 mm square around the point.
FKorvathSurfaceSample SampleCourseSurface(const FKorvathCourseSurface& Surface, double X, double Y, double HeightLimit,
                                          bool* bOutHit = nullptr, FKorvathSurfaceSampleCache* Cache = nullptr);

// Whether the plan point lies in the triangle and, if so, its plane height there.
bool GetTriangleHeightAt(const FKorvathCourseTriangle& Triangle, double X, double Y, double& OutHeight);

// Top triangles whose plan bounds meet the box and whose solid meets [MinZ, MaxZ], in tree-walk order.
void QueryCourseTrianglesInBox(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                               double MinZ, double MaxZ, std::vector<FKorvathTriangleCandidate>& OutCandidates);

// A height (m, at least 0) that no ground at or below the limit exceeds over the box.
double GetMaxSurfaceHeightInBox(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX,
                                double MaxY, double HeightLimit);

// Whether Z lies at or above the ground everywhere in the box.
bool IsAboveSurfaceInBox(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                         double Z, double HeightLimit);
