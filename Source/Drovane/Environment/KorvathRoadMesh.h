// The geometry of a track's road as the environment draws and collides it: the course's triangles grouped three
// centreline segments to a component, and within a component one section per material, in engine units.
#pragma once

#include "Drovane/Course/KorvathCenterlinePoint.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Engine/Scene/PreparedMeshSection.h"

#include <cstdint>
#include <string>
#include <vector>

// One mesh section of a road component: the triangles of one material. Mesh holds positions in cm (world: the
// environment sits at the origin), unit normals, UV0 in m, tangents and white vertex colours, all parallel, and
// index triples, with its collision cooked. Corners equal bit for bit in every stream share a vertex, except two
// corners of one triangle, which keep vertices of their own.
struct FKorvathRoadMeshSection
{
    std::string MaterialPath; // full object path, "/Game/Materials/M_X.M_X"
    FPreparedMeshSection Mesh;
};

// The sections of one road component, in order of first appearance of their material.
using FKorvathRoadMeshComponent = std::vector<FKorvathRoadMeshSection>;

// True for the surfaces drawn with the second stage material, the red approach of section 13: its kind 10, and its
// kind 9 from 0.6 of the section's length on.
bool IsStageTwoSurface(const FKorvathCenterlinePoint& Point, std::int32_t SurfaceKind);

// The material path of a course triangle. Point is the centreline point at the start of the triangle's segment;
// bObstacleCourse selects the obstacle course's own surfaces and its rock-field walls, which are drawn as ground.
std::string GetRoadTriangleMaterialPath(std::int32_t SurfaceKind, const FKorvathCenterlinePoint& Point,
                                        bool bSideTriangle, bool bObstacleCourse);

// The number of road components of a centreline of PointCount points (the last repeating the first): one per
// three segments, at least one.
std::int32_t GetRoadComponentCount(std::int64_t PointCount);

// Every road component of the surface: component i holds the top triangles, then the side triangles, of segments
// 3i to 3i + 2 (a triangle naming a segment outside the loop joins the nearest component), each section with its
// collision cooked. Runs the components on the worker pool; the caller waits.
std::vector<FKorvathRoadMeshComponent> BuildRoadMeshComponents(const FKorvathCourseSurface& Surface);
