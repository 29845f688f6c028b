// Piers under elevated road: a square steel post from the ground up to a cap beam across the road under the deck.
// A post that would stand on or beside a road at ground level moves sideways or is left out, and an obstacle-course
// pier that would leave a road underneath less than 3 m of headroom is not built.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathOffsetTrackPoint.h"
#include "Drovane/Environment/KorvathRoadClearance.h"
#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double CapDepth = 0.24;     // m
// The cap's underside ends up 0.35 + 0.24 = 0.59 m below the road surface.
constexpr double CapBelowRoad = 0.35; // m from the road surface down to the cap's top

// The sideways post places tried in order when the frame point is refused, as offsets from the centreline in m.
std::array<double, 4> PostAlternatives(double Width)
{
    // The 0.4 m post is tried first with its axis 0.45 m inside either deck edge, then 0.225 m
    // inside, where its outer face is still 0.025 m within the edge. A width of 8 gives 3.55,
    // -3.55, 3.775 and -3.775.
    return {Width / 2 - 0.45, 0.45 - Width / 2, Width / 2 - 0.225, 0.225 - Width / 2};
}

// Whether a road passes under the obstacle-course deck at the frame with less than 3 m under its cap beam.
bool HasLowHeadroom(const FKorvathCourseLayout& Layout, const FKorvathCenterline& Points, std::int32_t Segment,
                    const FKorvathCenterlineFrame& Frame, double Nx, double Ny, double Top)
{
    // There is one segment fewer than points, which keeps the J + 1 lookup below in range.
    const std::int32_t Count = static_cast<std::int32_t>(Points.size()) - 1;
    const std::int32_t Section = Points[static_cast<std::size_t>(Segment)].Section;
    // Nine samples run from one cap end to the other, so a road crossing under just one side of
    // the deck is found too.
    for (int I = -4; I <= 4; ++I)
    {
        const double Offset = (Frame.Width / 2 - 0.02) * (I / 4.0);
        const double Sx = Frame.X + Offset * Nx;
        const double Sy = Frame.Y + Offset * Ny;
        for (std::int32_t J = 0; J < Count; ++J)
        {
            const std::int32_t Apart = std::abs(J - Segment);
            // Distance along the closed loop, in segments: with 200 segments, 1 and 198 are 197
            // apart by index but 3 apart across the start line.
            const std::int32_t LoopApart = std::min(Apart, Count - Apart);
            const FKorvathCenterlinePoint& A = Points[static_cast<std::size_t>(J)];
            const FKorvathCenterlinePoint& B = Points[static_cast<std::size_t>(J) + 1];
            // The deck's own neighbouring segments are skipped, as on a slope they lie lower than
            // the frame and would count as a road underneath. Farther segments of the same section
            // still count, because a section can pass under itself.
            if (IsJumpGapSegment(Layout, J) || (A.Section == Section && LoopApart <= 4))
            {
                continue;
            }
            const double Dx = B.X - A.X;
            const double Dy = B.Y - A.Y;
            const double LengthSquared = Dx * Dx + Dy * Dy;
            // Two coinciding points give no direction, and the division below would be by zero.
            if (LengthSquared < 1e-12)
            {
                continue;
            }
            // Position of the sample's nearest point on the segment, held to 0..1 so that the ends
            // are used beyond it.
            const double T = std::clamp(((Sx - A.X) * Dx + (Sy - A.Y) * Dy) / LengthSquared, 0.0, 1.0);
            const double Length = std::sqrt(LengthSquared);
            const double Height =
                A.Z + T * (B.Z - A.Z) +
                GetFeatureHeight(Layout, A.Section, T * Length + A.SectionStation, 0.0, A.SectionLength);
            const double Distance = std::hypot(Sx - (A.X + T * Dx), Sy - (A.Y + T * Dy));
            const double Width = A.Width + T * (B.Width - A.Width);
            // A blocking road must be over 0.2 m below the deck, reach within 0.25 m of the sample
            // and leave under 3 m to the cap's underside. With the deck at 5 m, Top is 4.65 and
            // the underside 4.41, so a road at 1.5 m blocks the pier and one at 1.4 m does not.
            if (Height < Frame.Z - 0.2 && Distance < Width / 2 + 0.25 && (Top - CapDepth) - Height < 3.0)
            {
                return true;
            }
        }
    }
    return false;
}
} // namespace

// Takes metres and places both pieces by their centres in centimetres. It tests nothing itself:
// the callers have already settled the post's place and the headroom.
void AKorvathEnvironment::AddPier(UInstancedStaticMeshComponent* Component, double PostX, double PostY, double Ground,
                                  double Top, const FKorvathCourseVector& CapA, const FKorvathCourseVector& CapB,
                                  double YawDegrees)
{
    const double PostTop = Top - CapDepth;
    // 50 times the sum is the midpoint in cm: from 0 to a post top of 4.41 m the centre is at
    // 220.5 and the height scale is 4.41.
    AddPiece(Component, FVector(PostX * 100.0, PostY * 100.0, 50.0 * (Ground + PostTop)),
             FRotator(0.0, YawDegrees, 0.0).Quaternion(), FVector(0.4, 0.4, PostTop - Ground));
    const FVector Along = ToEngine(CapB) - ToEngine(CapA);
    FRotator CapRotation = Along.Rotation();
    CapRotation.Roll = 0.0;
    // The centre height comes from Top, less half of CapDepth. The heights of CapA and CapB count
    // only through their difference, which tilts and lengthens the cap.
    AddPiece(Component, FVector((CapA.X + CapB.X) * 50.0, (CapA.Y + CapB.Y) * 50.0, 100.0 * (Top - 0.12)),
             CapRotation.Quaternion(), FVector(Along.Size() / 100.0, 0.4, CapDepth));
}

// Returns true only when a pier was added. The post goes under the centreline if that is clear of
// ground roads, else to the first clear alternative, unless bCentreOnly forbids moving it.
bool AKorvathEnvironment::PlaceExhibitionPier(std::int32_t Segment, double Station, bool bSkipEdgeTest,
                                              bool bCentreOnly)
{
    const FKorvathCourseSurface& Model = EnsureTrackModel();
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    UInstancedStaticMeshComponent* Steel = FindDressingInstances("SteelFixtures");
    if (Steel == nullptr)
    {
        return false;
    }
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, Segment, Station);
    const double W = Frame.Width;
    const FKorvathCenterlinePoint& A = Points[static_cast<std::size_t>(Segment)];
    const FKorvathCenterlinePoint& B = Points[static_cast<std::size_t>(Segment) + 1];
    const double Yaw = std::atan2(B.Y - A.Y, B.X - A.X) * DegreesPerRadian;
    const auto Offset = [&](double Lateral) { return GetOffsetTrackPoint(Layout, Points, Segment, Station, Lateral); };
    // Both possible edge positions must be clear by 0.65 m, even if the post would stand in the
    // centre. For a width of 10 they are 4.55 m to either side.
    if (!bSkipEdgeTest)
    {
        const FKorvathCourseVector Right = Offset(0.45 - W / 2);
        const FKorvathCourseVector Left = Offset(W / 2 - 0.45);
        if (!IsClearOfGroundRoads(Points, Right.X, Right.Y, 0.65) ||
            !IsClearOfGroundRoads(Points, Left.X, Left.Y, 0.65))
        {
            return false;
        }
    }
    double PostX = Frame.X;
    double PostY = Frame.Y;
    if (!IsClearOfGroundRoads(Points, PostX, PostY, 0.3))
    {
        if (bCentreOnly)
        {
            return false;
        }
        bool bFound = false;
        for (const double Lateral : PostAlternatives(W))
        {
            const FKorvathCourseVector Candidate = Offset(Lateral);
            if (IsClearOfGroundRoads(Points, Candidate.X, Candidate.Y, 0.3))
            {
                PostX = Candidate.X;
                PostY = Candidate.Y;
                bFound = true;
                break;
            }
        }
        if (!bFound)
        {
            return false;
        }
    }
    const double Top = Frame.Z - CapBelowRoad;
    // The foot goes 1 cm under the surface sampled at the final post position, so this has to
    // follow the sideways search.
    const double Ground = SampleCourseSurface(Model, PostX, PostY, Top - CapDepth).Height - 0.01;
    AddPier(Steel, PostX, PostY, Ground, Top, Offset(0.02 - W / 2), Offset(W / 2 - 0.02), Yaw);
    return true;
}

// Like the exhibition pier, but the ground is taken as height 0, roads are judged against the
// height of the cap's underside, and a refused pier is dropped without telling the caller.
void AKorvathEnvironment::PlaceObstaclePier(std::int32_t Segment, double Station)
{
    const FKorvathCourseSurface& Model = EnsureTrackModel();
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    UInstancedStaticMeshComponent* Steel = FindDressingInstances("SteelFixtures");
    if (Steel == nullptr)
    {
        return;
    }
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, Segment, Station);
    const double Horizontal = std::hypot(Frame.Tangent.X, Frame.Tangent.Y);
    // A tangent without horizontal length falls back to the X axis, which avoids dividing by zero
    // and keeps the normal and yaw defined.
    const double Tx = Horizontal > 0.0 ? Frame.Tangent.X / Horizontal : 1.0;
    const double Ty = Horizontal > 0.0 ? Frame.Tangent.Y / Horizontal : 0.0;
    const double Nx = -Ty;
    const double Ny = Tx;
    const double Yaw = std::atan2(Ty, Tx) * DegreesPerRadian;
    const double W = Frame.Width;
    const double Top = Frame.Z - CapBelowRoad;
    // Below this the cap's underside would be less than 1 m above the ground: a road at 1.5 m
    // gives a Top of 1.15 and gets no pier.
    if (Top < 1.24)
    {
        return;
    }
    const double TestHeight = Top - CapDepth;
    double PostX = Frame.X;
    double PostY = Frame.Y;
    if (!IsClearOfLowerRoads(Layout, Points, PostX, PostY, 0.3, TestHeight))
    {
        bool bFound = false;
        for (const double Lateral : PostAlternatives(W))
        {
            const double X = Frame.X + Lateral * Nx;
            const double Y = Frame.Y + Lateral * Ny;
            if (IsClearOfLowerRoads(Layout, Points, X, Y, 0.3, TestHeight))
            {
                PostX = X;
                PostY = Y;
                bFound = true;
                break;
            }
        }
        if (!bFound)
        {
            return;
        }
    }
    // This depends on the cap, not on the post, so moving the post sideways could not cure it.
    if (HasLowHeadroom(Layout, Points, Segment, Frame, Nx, Ny, Top))
    {
        return;
    }
    const double Half = W / 2 - 0.02;
    // Both cap ends get the same height, so this cap is level across the road. Half matches the
    // span that HasLowHeadroom sampled.
    AddPier(Steel, PostX, PostY, -0.01, Top, {Frame.X - Half * Nx, Frame.Y - Half * Ny, Frame.Z},
            {Frame.X + Half * Nx, Frame.Y + Half * Ny, Frame.Z}, Yaw);
}
