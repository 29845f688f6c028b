// The route lamps that light each course at night: the towers beside the road, where each lamp points and its
// beam, found by a deterministic search over the course geometry; plus the road samples their light is measured at.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathLightingSample.h"

#include <vector>

struct FKorvathRouteLamp
{
    FKorvathCourseVector Base;               // m, foot of the tower
    FKorvathCourseVector Light;              // m, emitting point
    FKorvathCourseVector Aim;                // m, aim point on the road surface
    FKorvathCourseVector AimNormal{0, 0, 1}; // unit surface normal at Aim
    double TowerLength = 0.0;                // m, footprint length along Yaw
    double TowerWidth = 0.0;                 // m, footprint width across Yaw
    double TowerHeight = 9.0;                // m
    double Yaw = 0.0;                        // rad, heading from Base to Aim (atan2)
    double MastOffsetLong = 0.0;             // m, mast offset along the footprint
    double MastOffsetLat = 0.0;              // m, mast offset across the footprint
    double OuterConeDegrees = 45.0;          // outer cone half-angle, degrees
    double InnerConeDegrees = 30.0;          // inner cone half-angle, degrees
    double Range = 60.0;                     // m, attenuation range
    double Intensity = 20000.0;              // cd, luminous intensity
    double AimIlluminance = 140.0;           // lux, design illuminance at Aim
    double ColorTemperature = 4200.0;        // K
    bool bLargeTower = false;
    bool bEnabled = true;
};

// The lamp list of the surface's course (a copy). The exhibition list belongs to the surface asked for: built on
// its first request and handed out again while that surface lives. The other two are built once per process from
// the surface of the first call and kept to the end. Unknown kinds give none.
std::vector<FKorvathRouteLamp> GetRouteLamps(const FKorvathCourseSurface& Surface);

// The road samples of the surface's course at about Spacing metres along the road; unknown kinds give none.
std::vector<FKorvathLightingSample> BuildRouteLightSamples(const FKorvathCourseSurface& Surface, double Spacing);

// The full lists of each course. The basic-test and obstacle-course lists derive from the exhibition list and
// stay empty unless it has exactly KorvathExhibitionLampCount lamps.
std::vector<FKorvathRouteLamp> BuildExhibitionRouteLamps(const FKorvathCourseSurface& ExhibitionSurface);
std::vector<FKorvathRouteLamp> BuildBasicTestRouteLamps(const FKorvathCourseSurface& Surface);
std::vector<FKorvathRouteLamp> BuildObstacleCourseRouteLamps(const FKorvathCourseSurface& Surface);

inline constexpr int KorvathExhibitionLampCount = 30;

// The exhibition lamp list built once per process on its own exhibition surface: the template of the other two
// courses.
const std::vector<FKorvathRouteLamp>& GetExhibitionTemplateLamps();

// What a lamp candidate of the exhibition is placed against: the list being built and the exhibition surface.
struct FKorvathLampPlacementContext
{
    std::vector<FKorvathRouteLamp>& Lamps;
    const FKorvathCourseSurface& Surface;
};

// Places one exhibition tower at the plan point (Z ignored) when the road and the other towers leave room and one
// of its aim points is lit; returns whether a lamp was appended. bElevatedRoad aims it at the bridge road.
bool TryPlaceRouteLamp(FKorvathLampPlacementContext& Context, const FKorvathCourseVector& Candidate, bool bLargeTower,
                       bool bElevatedRoad);

// Smallest plan distance from the point to a road edge of the centreline, less Margin (m); negative inside the
// road; 1e30 when the centreline has no segment of non-zero length.
double DistanceToRoadEdge(const FKorvathCenterline& Centerline, const FKorvathCourseVector& Point, double Margin);

// Whether the ground stays below the straight line from From to To, probed every 0.12 m or less (ends excluded).
bool HasLineOfSightOverSurface(const FKorvathCourseVector& From, const FKorvathCourseVector& To,
                               const FKorvathCourseSurface& Surface);

// Area (m^2) of the ellipse a cone of HalfAngle (rad) lights on a plane Height metres away, its axis Tilt (rad) off
// the plane's normal; 1e30 when the cone does not meet the plane in a closed ellipse.
double ComputeBeamFootprintArea(double Height, double Tilt, double HalfAngle);

// The cone half-angle (rad, 0.1 degree to 75 degrees) whose footprint has the given area, by bisection.
double SolveBeamHalfAngleForArea(double Height, double Tilt, double Area);
