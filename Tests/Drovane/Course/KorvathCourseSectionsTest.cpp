/*
 * Checks the display names of sections, looked up by section index or by centerline segment. Both
 * lookups clamp an index that is out of range instead of failing, and a segment takes its name
 * from the section of its starting point.
 */
#include "Drovane/Course/KorvathCourseSections.h"

#include "Drovane/Course/KorvathCenterline.h"

#include <gtest/gtest.h>

#include <string>

TEST(CourseSections, NamesClampIntoTheKindsTable)
{
    FKorvathCourseLayout Other = GetBasicTestLayout();
    // The value belongs to none of the three courses, yet the lookup must still find a name.
    Other.Kind = static_cast<EKorvathCourseKind>(7);
    struct FCase
    {
        const FKorvathCourseLayout* Layout;
        int Index;
        const char* Expected;
    };
    const FCase Cases[] = {
        {&GetExhibitionLayout(), -3, "Salida y curvas iniciales"},
        {&GetExhibitionLayout(), 9, "Jardín de roca"},
        {&GetExhibitionLayout(), 21, "Serpentín central"},
        {&GetExhibitionLayout(), 40, "Doble S final"},
        {&GetBasicTestLayout(), -3, "Salida de asfalto y curva Norte"},
        {&GetBasicTestLayout(), 40, "Curva de regreso a la salida"},
        {&Other, 1, "Recta de tierra y curva Sur"},
        {&GetObstacleCourseLayout(), -3, "Salida de obstáculos"},
        {&GetObstacleCourseLayout(), 12, "Arena, roderas y roca"},
        {&GetObstacleCourseLayout(), 40, "Curvas de retorno"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(std::string(GetCourseSectionName(*Case.Layout, Case.Index)), Case.Expected)
            << Case.Layout->Id << " index " << Case.Index;
    }
}

TEST(CourseSections, SegmentNamesFollowTheCenterline)
{
    for (const FKorvathCourseLayout* Layout :
         {&GetExhibitionLayout(), &GetBasicTestLayout(), &GetObstacleCourseLayout()})
    {
        const FKorvathCenterline& Points = GetCourseCenterline(*Layout);
        // The last segment is Count - 2, so both Count - 1 and Count must clamp back to it. With
        // 362 points, 361 and 362 give the name of segment 360.
        const std::int32_t Count = static_cast<std::int32_t>(Points.size());
        const std::string LastSegment = GetCourseSectionName(*Layout, Points[Count - 2].Section);
        EXPECT_EQ(GetSegmentSectionName(*Layout, Count), LastSegment) << Layout->Id;
        EXPECT_EQ(GetSegmentSectionName(*Layout, Count - 1), LastSegment) << Layout->Id;
        // Wrapping one side in std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(std::string(GetSegmentSectionName(*Layout, -5)), GetCourseSectionName(*Layout, Points[0].Section))
            << Layout->Id;
    }
    EXPECT_EQ(std::string(GetSegmentSectionName(GetObstacleCourseLayout(), 273)), "Hueco para salto RCS");
}
