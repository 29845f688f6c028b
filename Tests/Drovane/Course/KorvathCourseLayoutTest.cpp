/*
 * Checks how identifiers lead to layout records and spot-checks the records themselves. Lookups
 * are compared by address, so they must return the one shared record of each course.
 */
#include "Drovane/Course/KorvathCourseLayout.h"

#include <gtest/gtest.h>

#include <string>

TEST(CourseLayout, FindMatchesOnlyExactIdentifiers)
{
    struct FCase
    {
        // A std::string rather than a char pointer, so that the case built with length 11 keeps
        // its trailing null character and counts as a different identifier.
        std::string Identifier;
        const FKorvathCourseLayout* Expected;
    };
    const FCase Cases[] = {
        {"exhibition", &GetExhibitionLayout()},
        {"basic-test", &GetBasicTestLayout()},
        {"obstacle-course", &GetObstacleCourseLayout()},
        {"exhibitio", nullptr},
        {"exhibitionx", nullptr},
        {"Exhibition", nullptr},
        {"EXHIBITION", nullptr},
        {"obstacle-cours", nullptr},
        {std::string("exhibition\0", 11), nullptr},
        {"", nullptr},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FindCourseLayout(Case.Identifier), Case.Expected) << "identifier \"" << Case.Identifier << "\"";
    }
}

TEST(CourseLayout, UnknownTrackIsServedByExhibition)
{
    // Where the plain lookup returns null, including for an empty identifier, this one falls back
    // to the exhibition, so its result can be a reference.
    EXPECT_EQ(&ResolveCourseLayout("no-such-track"), &GetExhibitionLayout());
    EXPECT_EQ(&ResolveCourseLayout(""), &GetExhibitionLayout());
    EXPECT_EQ(&ResolveCourseLayout("obstacle-course"), &GetObstacleCourseLayout());
}

TEST(CourseLayout, RecordsCarryKindAndRectangle)
{
    const FKorvathCourseLayout& Basic = GetBasicTestLayout();
    EXPECT_EQ(Basic.Kind, EKorvathCourseKind::BasicTest);
    // Exact comparison works because these values are expected unrounded, as written.
    EXPECT_EQ(Basic.MinX, -43.205);
    EXPECT_EQ(Basic.MaxY, 49.76);
    const FKorvathCourseLayout& Obstacle = GetObstacleCourseLayout();
    EXPECT_EQ(Obstacle.Kind, EKorvathCourseKind::ObstacleCourse);
    EXPECT_EQ(Obstacle.MinY, -65.0);
    EXPECT_EQ(Obstacle.MaxY, 70.0);
    EXPECT_EQ(GetExhibitionLayout().MinY, -85.0);
}
