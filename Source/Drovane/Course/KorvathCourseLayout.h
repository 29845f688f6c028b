// The static description of each course: its identifier, its kind and the plan rectangle that holds the course
// and its surroundings; plus the look-up by track identifier.
#pragma once

#include "Drovane/Course/KorvathCourseKind.h"

#include <string_view>

struct FKorvathCourseLayout
{
    const char* Id = nullptr; // static UTF-8 identifier, never freed
    EKorvathCourseKind Kind = EKorvathCourseKind::Exhibition;
    double MinX = 0.0; // m, plan rectangle of the course and its surroundings
    double MaxX = 0.0; // m
    double MinY = 0.0; // m
    double MaxY = 0.0; // m
};

// The layout whose identifier equals the given bytes exactly, or null.
const FKorvathCourseLayout* FindCourseLayout(std::string_view Identifier);

// The layout of a track identifier; one that names none of the courses is served by the exhibition layout.
const FKorvathCourseLayout& ResolveCourseLayout(std::string_view Identifier);

const FKorvathCourseLayout& GetExhibitionLayout();
const FKorvathCourseLayout& GetBasicTestLayout();
const FKorvathCourseLayout& GetObstacleCourseLayout();
