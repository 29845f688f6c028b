// The outline of the welded body: its cross-section at each station along x, the arch line over the wheels and the
// places where the lamps are let into the shell. Every shaped part of the body takes its measures from here, so the
// parts stay seated on each other.
#pragma once

#include "GeneratorMesh.h"

#include <vector>

// The outline of the shell at one station, cm.
struct FStationOutline
{
    double LowerZ = 0.0;        // lower edge of the side: the sill, or the wheel-arch opening
    double TopZ = 0.0;          // top of the section (roof, windscreen, bonnet, tailgate) on the centre line
    double TopHalfWidth = 0.0;  // half-width where the top rounds into the upper side
    double SideHalfWidth = 0.0; // largest half-width, along the lower side
    double BeltZ = 0.0;         // where the upper side (glasshouse, bonnet shoulder) begins
    double BeltHalfWidth = 0.0;
};

namespace BodyOutline
{
constexpr double RearEndX = -230.5;     // cm, the tailgate's rear face
constexpr double TailPocketX = -223.25; // cm, the floor of the tail-lamp pocket in the tailgate
constexpr double FrontFaceX = 221.2;    // cm, the shell's front face behind the head lamps
constexpr double TailSlotLowZ = 42.3;   // cm, the tail-lamp pocket's opening
constexpr double TailSlotHighZ = 48.2;
constexpr double TailSlotHalfWidth = 75.7;
constexpr double ArchCentreX = 145.0;   // cm
constexpr double WheelHalfTrack = 84.0; // cm

// The outline at station X.
FStationOutline Station(double X);
// The lower edge of the fenders' arch: a superellipse 76 cm either side of the arch centre, rising 82 cm from
// z = -55 (the body's own arch line less 15 cm). Angle runs from 0 (front end) to pi (rear end) of the front arch.
FVec ArchPoint(double Angle);
// The unit normal of the arch curve in the x-z plane, away from the wheel.
FVec ArchNormal(double Angle);

// The loop of the shell's section at station X, from the left lower edge over the top to the right lower edge:
// 2 * HalfLoopCount + 1 points in the x = X plane.
inline constexpr int HalfLoopCount = 45;
std::vector<FVec> SectionLoop(double X);
// The row numbers of the loop where the glasshouse begins and ends on the left half (the right half mirrors them
// about HalfLoopCount).
inline constexpr int BeltRow = 16;
inline constexpr int CantRow = 28;
inline constexpr int RoofEdgeRow = 31;
// The row where the windscreen and rear glass openings begin, GlassHalfWidth (cm) from the centre line at most.
inline constexpr int GlassRow = 33;
constexpr double GlassHalfWidth = 67.54;
} // namespace BodyOutline
