// The three procedural courses; the kind selects every per-course rule of the course model.
#pragma once

#include <cstdint>

enum class EKorvathCourseKind : std::int32_t
{
    Exhibition = 0,
    BasicTest = 1,
    ObstacleCourse = 2,
};
