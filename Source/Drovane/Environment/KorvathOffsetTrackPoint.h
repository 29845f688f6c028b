// A point beside the centreline: Station metres along a segment (clamped to it) and Lateral metres out along the
// interpolated mitre normals, at the base height plus the section's feature height there.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>

FKorvathCourseVector GetOffsetTrackPoint(const FKorvathCourseLayout& Layout, const FKorvathCenterline& Points,
                                         std::int32_t Segment, double Station, double Lateral);
