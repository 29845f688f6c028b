// The basic test course built once for the region tests, and wheel poses on its road: a right-hand wheel
// 0.8 m off the centre line, pressed 2 cm into the road, at a distance along the first segment.
#pragma once

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"

namespace RegionTest
{
inline constexpr double Radius = 0.435;
inline constexpr double Width = 0.265;
// Along the basic course's first segment: a flat straight without bends, and a stretch over a bend.
inline constexpr double FlatAlong = 20.0;
inline constexpr double CreaseAlong = 60.0;

inline const FKorvathCourseSurface& BasicCourse()
{
    static const FKorvathCourseSurface* Surface = []
    {
        auto* Built = new FKorvathCourseSurface();
        BuildCourseSurface(*Built, GetBasicTestLayout());
        return Built;
    }();
    return *Surface;
}

struct FWheelPose
{
    FKorvathCourseVector Center;
    FKorvathCourseVector Axis;
};

inline FWheelPose PoseAt(double Along, double Sideways = 0.8)
{
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(GetBasicTestLayout(), 0, Along);
    FWheelPose Pose;
    Pose.Axis = {-Frame.Tangent.Y, Frame.Tangent.X, 0.0};
    const double X = Frame.X + Sideways * Pose.Axis.X;
    const double Y = Frame.Y + Sideways * Pose.Axis.Y;
    const FKorvathSurfaceSample Ground = SampleCourseSurface(BasicCourse(), X, Y, Frame.Z + 1.0);
    Pose.Center = {X, Y, Ground.Height + Radius - 0.02};
    return Pose;
}
} // namespace RegionTest
