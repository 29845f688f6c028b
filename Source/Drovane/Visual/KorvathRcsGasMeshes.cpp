/*
 * Generates the nozzle and the gas box from flat polygons handed to AppendConvexPolygon. Each
 * polygon comes with the direction it should face, and that direction settles the winding, so
 * corners only have to run around the outline in either sense. The nozzle is built by repeating
 * one wedge around the Z axis, the box from six explicit faces.
 */
#include "Drovane/Visual/KorvathRcsGasMeshes.h"

#include <array>
#include <cmath>
#include <numbers>

namespace
{
constexpr int NozzleSegments = 48;
// Must stay 360 / NozzleSegments, or the ring of segments would leave a gap or overlap itself.
constexpr double SegmentDegrees = 7.5;
constexpr double ThroatDepth = 10.0;      // cm below the exit plane
constexpr double OuterThroatRadius = 2.3; // cm
constexpr double OuterExitRadius = 4.8;   // cm
constexpr double InnerThroatRadius = 1.8; // cm
constexpr double InnerExitRadius = 3.65;  // cm

// A point at the given radius and angle about the Z axis, with angles counted from +X towards +Y.
FKorvathMeshVector OnRing(double Radius, double Degrees, double Z)
{
    const double Radians = Degrees * std::numbers::pi / 180.0;
    return {Radius * std::cos(Radians), Radius * std::sin(Radians), Z};
}
} // namespace

FKorvathMeshBuffers BuildKorvathRcsNozzleMesh()
{
    FKorvathMeshBuffers Mesh;
    const FKorvathMeshVector Up{0.0, 0.0, 1.0};
    for (int Segment = 0; Segment < NozzleSegments; ++Segment)
    {
        const double From = Segment * SegmentDegrees;
        const double To = (Segment + 1) * SegmentDegrees;
        // The direction at the middle of the segment, for example 3.75 degrees for the first. It
        // is horizontal and leaves out the slope of the walls, but still lies on the outer side of
        // the sloping outer wall.
        const FKorvathMeshVector Radial = OnRing(1.0, (From + To) * 0.5, 0.0);
        const FKorvathMeshVector Inward = Radial * -1.0;

        const std::array<FKorvathMeshVector, 4> Outer = {
            OnRing(OuterThroatRadius, From, -ThroatDepth), OnRing(OuterThroatRadius, To, -ThroatDepth),
            OnRing(OuterExitRadius, To, 0.0), OnRing(OuterExitRadius, From, 0.0)};
        AppendConvexPolygon(Mesh, Outer, Radial);

        // Same layout as the outer wall, but facing the axis, so the bell is visible from inside.
        const std::array<FKorvathMeshVector, 4> Inner = {
            OnRing(InnerThroatRadius, From, -ThroatDepth), OnRing(InnerThroatRadius, To, -ThroatDepth),
            OnRing(InnerExitRadius, To, 0.0), OnRing(InnerExitRadius, From, 0.0)};
        AppendConvexPolygon(Mesh, Inner, Inward);

        const std::array<FKorvathMeshVector, 4> Rim = {
            OnRing(InnerExitRadius, From, 0.0), OnRing(OuterExitRadius, From, 0.0), OnRing(OuterExitRadius, To, 0.0),
            OnRing(InnerExitRadius, To, 0.0)};
        AppendConvexPolygon(Mesh, Rim, Up);

        // A triangle from the axis to the inner wall; the 48 of them close the throat. The ring
        // between radii 1.8 and 2.3 cm at this depth gets no face.
        const std::array<FKorvathMeshVector, 3> Floor = {FKorvathMeshVector{0.0, 0.0, -ThroatDepth},
                                                         OnRing(InnerThroatRadius, From, -ThroatDepth),
                                                         OnRing(InnerThroatRadius, To, -ThroatDepth)};
        AppendConvexPolygon(Mesh, Floor, Up);
    }
    return Mesh;
}

FKorvathMeshBuffers BuildKorvathRcsGasBoxMesh()
{
    FKorvathMeshBuffers Mesh;
    constexpr double L = -100.0;
    constexpr double H = 100.0;
    // The base lies at the origin, so scaling z lengthens the box only along +Z, while x and y
    // grow to both sides.
    constexpr double Bottom = 0.0;
    constexpr double Top = 100.0;
    const auto Face = [&Mesh](const std::array<FKorvathMeshVector, 4>& Corners, const FKorvathMeshVector& Normal)
    { AppendConvexPolygon(Mesh, Corners, Normal); };
    // Opposite faces list their corners in the same order with opposite normals, so one of each
    // pair is reversed when it is appended.
    Face({{{L, L, Bottom}, {H, L, Bottom}, {H, H, Bottom}, {L, H, Bottom}}}, {0.0, 0.0, -1.0});
    Face({{{L, L, Top}, {H, L, Top}, {H, H, Top}, {L, H, Top}}}, {0.0, 0.0, 1.0});
    Face({{{L, L, Bottom}, {H, L, Bottom}, {H, L, Top}, {L, L, Top}}}, {0.0, -1.0, 0.0});
    Face({{{L, H, Bottom}, {H, H, Bottom}, {H, H, Top}, {L, H, Top}}}, {0.0, 1.0, 0.0});
    Face({{{L, L, Bottom}, {L, H, Bottom}, {L, H, Top}, {L, L, Top}}}, {-1.0, 0.0, 0.0});
    Face({{{H, L, Bottom}, {H, H, Bottom}, {H, H, Top}, {H, L, Top}}}, {1.0, 0.0, 0.0});
    return Mesh;
}
