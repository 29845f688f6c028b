// The closed centrelines of the three courses: built once per process on first use (thread-safe), immutable
// afterwards, alive until process exit.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathCourseLayout.h"

// Exhibition centreline for kind 0, obstacle course for kind 2, basic test for every other kind.
const FKorvathCenterline& GetCourseCenterline(const FKorvathCourseLayout& Layout);

const FKorvathCenterline& GetExhibitionCenterline();

FKorvathCenterline BuildExhibitionCenterline();
FKorvathCenterline BuildBasicTestCenterline();
FKorvathCenterline BuildObstacleCourseCenterline();
