// The track surface probes of the track measurement report: the course model's drivable triangles against the
// road mesh that is drawn and against the collision the scene answers traces with.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace
{
// Normals closer than this count as equal, so rounding does not make a flat triangle count as
// smooth.
constexpr double NormalTolerance = 1e-6;  // per component, between a triangle's vertex normals
constexpr double CoveredTolerance = 1e-6; // m: a top above the centroid by more than this covers the triangle
constexpr double CoverReach = 0.5;        // m above the centroid where a covering top is looked for
constexpr double ProbeReach = 2.0;        // cm above and below the centroid
// Sets the stride through a section's triangles and is not an upper limit on the samples taken.
constexpr std::int32_t SamplesPerSection = 12;
constexpr std::int32_t WashboardSection = 16;

bool DiffersFrom(const FVector& A, const FVector& B)
{
    return std::abs(A.X - B.X) > NormalTolerance || std::abs(A.Y - B.Y) > NormalTolerance ||
           std::abs(A.Z - B.Z) > NormalTolerance;
}

// Triangles counts what is drawn; Smooth counts those among them whose vertex normals differ, so
// that the shading varies across the face.
struct FRenderedCount
{
    std::int64_t Triangles = 0;
    std::int64_t Smooth = 0;
};

// Adds to Count instead of resetting it, so one record can gather the road and the terrain parts.
// A null component adds nothing.
void CountRendered(const UProceduralMeshComponent* Component, FRenderedCount& Count)
{
    if (Component == nullptr)
    {
        return;
    }
    for (std::int32_t Index = 0; Index < Component->GetNumSections(); ++Index)
    {
        const FProcMeshSection* Section = Component->GetProcMeshSection(Index);
        if (Section == nullptr)
        {
            continue;
        }
        Count.Triangles += static_cast<std::int64_t>(Section->Triangles.size() / 3);
        const auto Normals = static_cast<std::int64_t>(Section->Normals.size());
        // Written as I + 2 < size because size - 2 would wrap round to a huge unsigned number on
        // an empty list. An incomplete triple at the end is ignored, as in the division by 3
        // above.
        for (std::size_t I = 0; I + 2 < Section->Triangles.size(); I += 3)
        {
            const std::int32_t A = Section->Triangles[I];
            const std::int32_t B = Section->Triangles[I + 1];
            const std::int32_t C = Section->Triangles[I + 2];
            // A triangle with an index outside the normals stays in the total but cannot be tested
            // for smoothness. A section without normals therefore reports no smooth triangles.
            if (std::min({A, B, C}) < 0 || std::max({A, B, C}) >= Normals)
            {
                continue;
            }
            const FVector& First = Section->Normals[static_cast<std::size_t>(A)];
            if (DiffersFrom(First, Section->Normals[static_cast<std::size_t>(B)]) ||
                DiffersFrom(First, Section->Normals[static_cast<std::size_t>(C)]))
            {
                ++Count.Smooth;
            }
        }
    }
}
} // namespace

// Works in two passes over the same triangles: the first counts them per section, the second uses
// the counts to spread its samples evenly over each section. Both passes must pick sections by the
// same rule, or the stride no longer fits the visits.
void AKorvathEnvironment::AddTrackSurfaceDiagnostics(FJsonObject& Out, const FKorvathCourseSurface& Model) const
{
    FRenderedCount Rendered;
    CountRendered(Road, Rendered);
    for (const UProceduralMeshComponent* Part : TerrainParts)
    {
        CountRendered(Part, Rendered);
    }

    const FKorvathCenterline& Centerline = GetCourseCenterline(*Model.Layout);
    const std::int32_t SectionCount = GetTrackSectionCount(Model);
    // Gives -1 for a triangle without a valid centreline point or with a section out of range.
    // Both passes skip those, which keeps the indexing of Totals and Visits in bounds.
    const auto SectionOf = [&Centerline, SectionCount](const FKorvathCourseTriangle& Triangle) -> std::int32_t
    {
        if (Triangle.Segment < 0 || static_cast<std::size_t>(Triangle.Segment) >= Centerline.size())
        {
            return -1;
        }
        const std::int32_t Section = Centerline[static_cast<std::size_t>(Triangle.Segment)].Section;
        return Section >= 0 && Section < SectionCount ? Section : -1;
    };
    std::vector<std::int32_t> Totals(static_cast<std::size_t>(SectionCount), 0);
    for (const FKorvathCourseTriangle& Triangle : Model.TopTriangles)
    {
        if (const std::int32_t Section = SectionOf(Triangle); Section >= 0)
        {
            ++Totals[static_cast<std::size_t>(Section)];
        }
    }

    FKorvathMeasurementProbe Probe = MakeMeasurementProbe(EKorvathProbeGroup::TrackSurfaceValidation);
    std::vector<std::int32_t> Visits(Totals.size(), 0);
    std::int32_t Samples = 0;
    std::int32_t Misses = 0;
    std::int32_t Washboard = 0;
    double LargestError = 0.0; // cm
    for (const FKorvathCourseTriangle& Triangle : Model.TopTriangles)
    {
        const std::int32_t Section = SectionOf(Triangle);
        if (Section < 0)
        {
            continue;
        }
        const auto Slot = static_cast<std::size_t>(Section);
        const std::int32_t Visit = Visits[Slot]++;
        // Takes every n-th triangle of the section, where n is the total divided by 12, rounded
        // down and at least 1. A total of 100 gives a stride of 8 and 13 picks (0, 8, up to 96);
        // 23 triangles give a stride of 1 and are all picked.
        if (Visit % std::max(Totals[Slot] / SamplesPerSection, 1) != 0)
        {
            continue;
        }
        const double X = (Triangle.V0.X + Triangle.V1.X + Triangle.V2.X) / 3.0;
        const double Y = (Triangle.V0.Y + Triangle.V1.Y + Triangle.V2.Y) / 3.0;
        const double Z = (Triangle.V0.Z + Triangle.V1.Z + Triangle.V2.Z) / 3.0;
        // Asks the model for the surface at the centroid, starting half a metre above it. If
        // another height comes back, a different surface answers there and a trace would not
        // measure this triangle. The pick is dropped without a replacement, so a section can end
        // up with fewer samples than its stride suggests.
        if (std::abs(SampleCourseSurface(Model, X, Y, Z + CoverReach).Height - Z) > CoveredTolerance)
        {
            continue;
        }
        ++Samples;
        Washboard += Section == WashboardSection ? 1 : 0;
        // The model is in metres, the scene in centimetres.
        const FVector Centroid = FVector(X, Y, Z) * 100.0;
        // The trace spans just 2 cm to each side of the centroid, so the largest error stays
        // within about 2 cm. Collision that lies further off shows up as a miss, and the two
        // figures have to be read together.
        if (const std::optional<FHitResult> Hit =
                Probe.Trace(Centroid + FVector(0.0, 0.0, ProbeReach), Centroid - FVector(0.0, 0.0, ProbeReach)))
        {
            LargestError = std::max(LargestError, std::abs(Hit->ImpactPoint.Z - Centroid.Z));
        }
        else
        {
            ++Misses;
        }
    }

    Out.SetNumberField("trackSupportTriangles", static_cast<double>(Model.TopTriangles.size()));
    Out.SetNumberField("trackWallTriangles", static_cast<double>(Model.SideTriangles.size()));
    Out.SetNumberField("trackRenderedTriangles", static_cast<double>(Rendered.Triangles));
    Out.SetNumberField("trackSmoothRenderTriangles", static_cast<double>(Rendered.Smooth));
    Out.SetNumberField("trackCollisionProbeSamples", Samples);
    Out.SetNumberField("trackCollisionProbeMisses", Misses);
    // A part of trackCollisionProbeSamples, not an addition to it. Zero means that the washboard
    // section was not probed at all, so the error and misses say nothing about it.
    Out.SetNumberField("trackWashboardProbeSamples", Washboard);
    Out.SetNumberField("trackMaximumCollisionErrorCm", LargestError);
}
