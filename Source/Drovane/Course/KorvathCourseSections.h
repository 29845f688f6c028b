// Display names of the course sections (static UTF-8 Spanish texts, translated where they are shown).
#pragma once

#include "Drovane/Course/KorvathCourseLayout.h"

#include <cstdint>

// The name of a section of the layout's kind; the index is clamped into the kind's table.
const char* GetCourseSectionName(const FKorvathCourseLayout& Layout, std::int32_t Index);

// The name of the section of a centreline segment; the segment index is clamped to the centreline.
const char* GetSegmentSectionName(const FKorvathCourseLayout& Layout, std::int32_t Segment);

// Name of the exhibition underpass below bridge 0..2 (clamped).
const char* GetExhibitionUnderpassName(std::int32_t Bridge);
