// The bounding-volume tree over a course surface's top triangles: median splits down to leaves of up to 12
// triangles, each leaf with its triangles' solid bounds and plan codes, every other level folded into its parent.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseSurfaceIndex.h"

#include <cstdint>
#include <vector>

// Builds the tree over BvhOrder[Start, Start + Count) (Count > 0), whose triangles' widened plan bounds are
// TriangleBounds (by triangle number), into BvhNodes (replacing them) and fills BvhPlanCodes; reorders that range of
// BvhOrder into the leaves' order and returns the root's node number, 0. The result is the same on any number of
// threads.
std::int32_t BuildCourseBvh(FKorvathCourseSurface& Surface, const std::vector<FKorvathPlanBox>& TriangleBounds,
                            std::int32_t Start, std::int32_t Count, std::int32_t ThreadCount);
