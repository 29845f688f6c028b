/*
 * Keeps the three courses' layouts as file-local constants and hands them out by identifier or by
 * named getter, as pointers and references to the constants themselves, so the addresses stay
 * valid while the program runs.
 */
#include "Drovane/Course/KorvathCourseLayout.h"

namespace
{
const FKorvathCourseLayout ExhibitionLayout{"exhibition", EKorvathCourseKind::Exhibition, -80.0, 80.0, -85.0, 75.0};
const FKorvathCourseLayout BasicTestLayout{"basic-test", EKorvathCourseKind::BasicTest, -43.205, 43.205, -49.76, 49.76};
const FKorvathCourseLayout ObstacleCourseLayout{
    "obstacle-course", EKorvathCourseKind::ObstacleCourse, -80.0, 80.0, -65.0, 70.0};
} // namespace

const FKorvathCourseLayout* FindCourseLayout(std::string_view Identifier)
{
    for (const FKorvathCourseLayout* Layout : {&ExhibitionLayout, &BasicTestLayout, &ObstacleCourseLayout})
    {
        // The comparison goes by length and bytes, so a differing capital or a trailing blank
        // finds nothing here.
        if (Identifier == Layout->Id)
        {
            return Layout;
        }
    }
    return nullptr;
}

const FKorvathCourseLayout& ResolveCourseLayout(std::string_view Identifier)
{
    const FKorvathCourseLayout* Layout = FindCourseLayout(Identifier);
    return Layout != nullptr ? *Layout : ExhibitionLayout;
}

const FKorvathCourseLayout& GetExhibitionLayout()
{
    return ExhibitionLayout;
}

const FKorvathCourseLayout& GetBasicTestLayout()
{
    return BasicTestLayout;
}

const FKorvathCourseLayout& GetObstacleCourseLayout()
{
    return ObstacleCourseLayout;
}
