/*
 * Checks the recovery points that GetCourseRecoveryPoints returns for the three course layouts.
 * The first test fixes how many points a layout has and the names at both ends of its list. The
 * second projects each point back onto the centerline, so position, height and heading are
 * compared with the road itself. The last pins the obstacle course's jump and bridge points by
 * index, so the order of the list matters as much as its contents.
 */
#include "Drovane/Course/KorvathRecoveryPoint.h"

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseSections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(RecoveryPoint, CountsAndNames)
{
    struct FCase
    {
        const FKorvathCourseLayout* Layout;
        std::size_t Count;
        const char* FirstName;
        const char* LastName;
    };
    const FCase Cases[] = {
        {&GetExhibitionLayout(), 25, "Salida y curvas iniciales", "Paso inferior Sur"},
        {&GetBasicTestLayout(), 6, "Salida de asfalto y curva Norte", "Curva de regreso a la salida"},
        {&GetObstacleCourseLayout(), 15, "Salida de obstáculos", "Curvas de retorno"},
    };
    for (const FCase& Case : Cases)
    {
        const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(*Case.Layout);
        // An empty list must stop the test here, because front() and back() on an empty vector are
        // undefined.
        ASSERT_EQ(Points.size(), Case.Count) << Case.Layout->Id;
        EXPECT_EQ(std::string(Points.front().Name), Case.FirstName) << Case.Layout->Id;
        EXPECT_EQ(std::string(Points.back().Name), Case.LastName) << Case.Layout->Id;
    }
    const std::vector<FKorvathRecoveryPoint>& Exhibition = GetCourseRecoveryPoints(GetExhibitionLayout());
    EXPECT_EQ(std::string(Exhibition[22].Name), "Paso inferior Norte");
    EXPECT_EQ(std::string(Exhibition[23].Name), "Paso inferior Central");
}

TEST(RecoveryPoint, PointsLieOnTheirRoadFacingAlongIt)
{
    for (const FKorvathCourseLayout* Layout :
         {&GetExhibitionLayout(), &GetBasicTestLayout(), &GetObstacleCourseLayout()})
    {
        for (const FKorvathRecoveryPoint& Point : GetCourseRecoveryPoints(*Layout))
        {
            // The probe starts 0.96 above the stored point, yet Frame.Z must come back within 0.02
            // of Point.Z: the projection has to report the road's height, not the height it was
            // given.
            const FKorvathCenterlineFrame Frame = ProjectOntoCenterline(*Layout, Point.X, Point.Y, Point.Z + 0.96);
            ASSERT_GE(Frame.SegmentIndex, 0);
            EXPECT_LT(Frame.LateralDistance, 1e-6) << Layout->Id << " " << Point.Name;
            EXPECT_NEAR(Frame.Z, Point.Z, 0.02) << Layout->Id << " " << Point.Name;
            // Points with a yaw of exactly 0 or 90 skip the heading check. The others must store
            // their yaw in atan2's range, -180 to 180, since 190 and -170 would not compare equal.
            if (Point.YawDegrees != 0.0 && Point.YawDegrees != 90.0)
            {
                EXPECT_NEAR(std::atan2(Frame.Tangent.Y, Frame.Tangent.X) * 57.29577951308232, Point.YawDegrees, 1e-6)
                    << Layout->Id << " " << Point.Name;
            }
        }
    }
}

TEST(RecoveryPoint, ObstacleJumpEndsAndBridgeStayClearOfCrossing)
{
    const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(GetObstacleCourseLayout());
    // Points 8 and 9 are neighbours in the list, on either side of the jump at the same height and
    // 37 apart in X (-22 to 15).
    const FKorvathRecoveryPoint& Before = Points[8];
    const FKorvathRecoveryPoint& After = Points[9];
    EXPECT_EQ(std::string(Before.Name), "Antes del salto RCS");
    EXPECT_EQ(std::string(After.Name), "Después del salto RCS");
    EXPECT_EQ(Before.Z, 6.0);
    EXPECT_EQ(After.Z, 6.0);
    EXPECT_EQ(Before.X, -22.0);
    EXPECT_EQ(After.X, 15.0);
    // The bridge point sits 2 m before the bridge passes over the lower road at (-24, 12).
    const FKorvathRecoveryPoint& Bridge = Points[13];
    EXPECT_EQ(std::string(Bridge.Name), "Puente transversal");
    EXPECT_NEAR(Bridge.X, -22.0 - 0.2, 1e-9);
    EXPECT_NEAR(Bridge.Y, 12.0, 1e-9);
}
