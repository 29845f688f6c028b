/*
 * Turns course geometry into instances of road dressing: arrow markings, beams under the road
 * edges and start bars, plus two small rules for kerb pieces. The builders compute in metres from
 * the course model and hand AddPiece a location in centimetres and a scale in metres. Heights for
 * the arrows come from the sampled surface, while edge beams use the centreline and feature height
 * directly.
 */
#include "Drovane/Environment/KorvathRoadFixtures.h"

#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathTrackFrame.h"
#include "Engine/Core/Matrix.h"
#include "Engine/Core/Transform.h"
#include "Engine/Scene/InstancedStaticMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr double DegreesPerRadian = 57.29577951308232;

FVector ToVector(const FKorvathCourseVector& V)
{
    return FVector(V.X, V.Y, V.Z);
}
} // namespace

FQuat MakeRotationFromXZ(const FVector& XAxis, const FVector& ZAxis)
{
    return FMatrix::MakeFromXZ(XAxis, ZAxis).ToQuat();
}

FQuat MakeRotationFromZX(const FVector& ZAxis, const FVector& XAxis)
{
    return FMatrix::MakeFromZX(ZAxis, XAxis).ToQuat();
}

void AddPiece(UInstancedStaticMeshComponent* Component, const FVector& Location, const FQuat& Rotation,
              const FVector& Scale)
{
    Component->AddInstance(FTransform(Rotation, Location, Scale));
}

// Draws an arrow from two strokes that share a tip 0.32 m ahead of the frame and end 0.26 m behind
// it, 0.36 m to either side. On flat ground each stroke is about 0.68 m long.
void AddChevron(UInstancedStaticMeshComponent* Component, const FKorvathCourseSurface& Model,
                const FKorvathCenterlineFrame& Frame)
{
    const double Horizontal = std::hypot(Frame.Tangent.X, Frame.Tangent.Y);
    // A tangent without horizontal length falls back to the X axis, which avoids a division by
    // zero.
    const double Tx = Horizontal > 0.0 ? Frame.Tangent.X / Horizontal : 1.0;
    const double Ty = Horizontal > 0.0 ? Frame.Tangent.Y / Horizontal : 0.0;
    const double Limit = Frame.Z + 1.0;
    const double Ax = Frame.X + 0.32 * Tx;
    const double Ay = Frame.Y + 0.32 * Ty;
    const double Ha = SampleCourseSurface(Model, Ax, Ay, Limit).Height;
    for (const int Side : {-1, 1})
    {
        const double Bx = Frame.X - 0.26 * Tx - 0.36 * Side * Ty;
        const double By = Frame.Y - 0.26 * Ty + 0.36 * Side * Tx;
        const double Hb = SampleCourseSurface(Model, Bx, By, Limit).Height;
        const double Mx = (Ax + Bx) * 0.5;
        const double My = (Ay + By) * 0.5;
        const FVector Normal = ToVector(SampleCourseSurface(Model, Mx, My, Limit).Normal);
        const FVector Stroke(Ax - Bx, Ay - By, Ha - Hb);
        // 50 * (Ha + Hb) is the mean height in centimetres. The 1.2 cm lift puts the underside of
        // the 1 cm thick stroke about 0.7 cm above that mean.
        AddPiece(Component, FVector(Mx * 100.0, My * 100.0, 50.0 * (Ha + Hb) + 1.2), MakeRotationFromXZ(Stroke, Normal),
                 FVector(Stroke.Size(), 0.08, 0.01));
    }
}

// Segment must have a following point, as both are indexed directly.
void AddEdgeBeam(UInstancedStaticMeshComponent* Component, const FKorvathCourseLayout& Layout,
                 const FKorvathCenterline& Points, std::int32_t Segment, std::int32_t Side, double StartFraction,
                 double EndFraction, EKorvathEdgeBeamStyle Style)
{
    const std::int32_t LoopLength = static_cast<std::int32_t>(Points.size()) - 1;
    const FKorvathCenterlinePoint& A = Points[static_cast<std::size_t>(Segment)];
    const FKorvathCenterlinePoint& B = Points[static_cast<std::size_t>(Segment) + 1];
    const double Length = std::hypot(B.X - A.X, B.Y - A.Y);
    const FKorvathCourseVector M0 = GetMitreNormal(Points, LoopLength, Segment);
    const FKorvathCourseVector M1 = GetMitreNormal(Points, LoopLength, Segment + 1);
    // Half the beam's 0.16 m width is taken off, so its outer face lines up with the road edge: a
    // road 8 m wide gives 3.92 m.
    const double L0 = (A.Width * 0.5 - 0.08) * Side;
    const double L1 = (B.Width * 0.5 - 0.08) * Side;
    const auto EndPoint = [&](double F, double Lateral)
    {
        FKorvathCourseVector Point;
        Point.X = A.X + F * (B.X - A.X) + ((1.0 - F) * M0.X + F * M1.X) * Lateral;
        Point.Y = A.Y + F * (B.Y - A.Y) + ((1.0 - F) * M0.Y + F * M1.Y) * Lateral;
        Point.Z = A.Z + F * (B.Z - A.Z) +
                  GetFeatureHeight(Layout, A.Section, F * Length + A.SectionStation, Lateral, A.SectionLength);
        return Point;
    };
    const FKorvathCourseVector Start = EndPoint(StartFraction, L0);
    const FKorvathCourseVector End = EndPoint(EndFraction, L1);
    // The midpoint of both ends in centimetres, lowered by 24. On level road the 22 cm high beam
    // therefore has its top 13 cm below the surface height.
    const FVector Location((Start.X + End.X) * 50.0, (Start.Y + End.Y) * 50.0, 50.0 * (Start.Z + End.Z) - 24.0);
    FRotator Rotation;
    double BeamLength = 0.0;
    // This style takes its direction and length from the whole segment's centreline, plus 1 cm.
    // The other follows the line between the computed ends, less 2 cm.
    if (Style == EKorvathEdgeBeamStyle::Exhibition)
    {
        Rotation = FRotator(std::atan2(B.Z - A.Z, Length) * DegreesPerRadian,
                            std::atan2(B.Y - A.Y, B.X - A.X) * DegreesPerRadian, 0.0);
        BeamLength = Length + 0.01;
    }
    else
    {
        const FVector Along = ToVector(End - Start);
        Rotation = Along.Rotation();
        Rotation.Roll = 0.0;
        BeamLength = Along.Size() - 0.02;
    }
    AddPiece(Component, Location, Rotation.Quaternion(), FVector(BeamLength, 0.16, 0.22));
}

void AddStartBars(UInstancedStaticMeshComponent* Component, const FKorvathRecoveryPoint& Point)
{
    const FQuat Rotation = FRotator(0.0, Point.YawDegrees, 0.0).Quaternion();
    // The bars are 12 cm deep and 22 cm apart, which leaves 10 cm between them at a yaw of 0.
    for (const double Offset : {-66.0, -44.0, -22.0, 0.0, 22.0, 44.0, 66.0})
    {
        AddPiece(Component, FVector(Point.X * 100.0 + Offset, Point.Y * 100.0, Point.Z * 100.0 + 1.1), Rotation,
                 FVector(0.12, 4.2, 0.01));
    }
}

// Rounds up so that an even split gives pieces of at most 1 m: 4.2 m makes 5 pieces of 0.84 m. An
// edge of zero length still gets one piece.
std::int32_t GetKerbPieceCount(double EdgeLength)
{
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(EdgeLength)));
}

// True in odd whole metres: 3.7 becomes 3 and is marked, 4.2 becomes 4 and is not. Testing against
// 0 rather than 1 also covers negative odd stations, whose remainder is -1.
bool IsMarkingKerbPiece(double Station)
{
    return static_cast<std::int64_t>(Station) % 2 != 0;
}
