/*
 * Measures how well a lamp's parts sit against each other and the body, and reports the distances
 * with a pass flag as JSON. Triangles of a supporting part that face the given vehicle end are
 * collected first; back-facing vertices of the part resting on it are then projected along X onto
 * them to give signed gaps. BuildLampSeatingEntry runs this twice, housing on body and lens on
 * housing, and separately measures the halo's distance from the lens. EndSign is 1 or -1, for the
 * end at positive or negative X, and has to be the same for the surface and the samples.
 */
#include "Drovane/Vehicle/KorvathLampSeating.h"

#include "Engine/Framework/SceneComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const FProcMeshSection* SectionZero(const UPrimitiveComponent* Part)
{
    const auto* Mesh = Cast<UProceduralMeshComponent>(Part);
    return Mesh != nullptr ? Mesh->GetProcMeshSection(0) : nullptr;
}

// Twice the signed area of the triangle seen along X, in the YZ plane. Its sign follows the
// winding, so dividing two of these values cancels the winding out.
double ProjectedDeterminant(const FVector& A, const FVector& B, const FVector& C)
{
    return (B.Y - A.Y) * (C.Z - A.Z) - (C.Y - A.Y) * (B.Z - A.Z);
}
} // namespace

std::vector<FKorvathFacingTriangle> CollectFacingTriangles(const UPrimitiveComponent* Part, double EndSign)
{
    std::vector<FKorvathFacingTriangle> Facing;
    const FProcMeshSection* Section = SectionZero(Part);
    if (Section == nullptr)
    {
        return Facing;
    }
    // Relative transforms place points in the frame of the part's parent, so distances between
    // parts mean something only when they share that parent.
    const FTransform ToChassis = Part->GetRelativeTransform();
    const std::size_t VertexCount = Section->Positions.size();
    for (std::size_t Index = 0; Index + 2 < Section->Triangles.size(); Index += 3)
    {
        const std::int32_t I0 = Section->Triangles[Index];
        const std::int32_t I1 = Section->Triangles[Index + 1];
        const std::int32_t I2 = Section->Triangles[Index + 2];
        if (I0 < 0 || I1 < 0 || I2 < 0 || static_cast<std::size_t>(std::max({I0, I1, I2})) >= VertexCount)
        {
            continue;
        }
        FKorvathFacingTriangle Triangle;
        Triangle.A = ToChassis.TransformPosition(Section->Positions[static_cast<std::size_t>(I0)]);
        Triangle.B = ToChassis.TransformPosition(Section->Positions[static_cast<std::size_t>(I1)]);
        Triangle.C = ToChassis.TransformPosition(Section->Positions[static_cast<std::size_t>(I2)]);
        // The order of the factors sets which side counts as the front: A (0,0,0), B (0,0,1), C
        // (0,1,0) gives a normal along +X.
        FVector Normal = FVector::CrossProduct(Triangle.C - Triangle.A, Triangle.B - Triangle.A);
        // A shorter normal stays unscaled with a length below 1e-4, so the facing test below drops
        // that sliver.
        if (Normal.SizeSquared() >= 1e-8)
        {
            Normal = Normal / Normal.Size();
        }
        Triangle.Determinant = ProjectedDeterminant(Triangle.A, Triangle.B, Triangle.C);
        // 0.35 admits faces tilted up to about 69 degrees from the X axis. The determinant bound
        // matters to FindSurfaceAlongX, which divides by it.
        if (EndSign * Normal.X > 0.35 && std::abs(Triangle.Determinant) > 1e-10)
        {
            Facing.push_back(Triangle);
        }
    }
    return Facing;
}

bool FindSurfaceAlongX(const std::vector<FKorvathFacingTriangle>& Surface, const FVector& Point, double EndSign,
                       double& OutX)
{
    // Starts beyond the inner side, so that the first hit replaces it. After a miss this
    // placeholder is what OutX receives, so callers have to check the return value first.
    double Found = EndSign < 0.0 ? 1e9 : -1e9;
    bool bFound = false;
    for (const FKorvathFacingTriangle& Triangle : Surface)
    {
        const double WeightA = ProjectedDeterminant(Point, Triangle.B, Triangle.C) / Triangle.Determinant;
        const double WeightB = ProjectedDeterminant(Triangle.A, Point, Triangle.C) / Triangle.Determinant;
        const double WeightC = 1.0 - WeightA - WeightB;
        // The weights are the point's barycentric coordinates in the YZ projection. The small
        // negative allowance keeps points on a shared edge from falling between two triangles
        // through rounding.
        if (WeightA >= -1e-5 && WeightB >= -1e-5 && WeightC >= -1e-5)
        {
            const double X = WeightA * Triangle.A.X + WeightB * Triangle.B.X + WeightC * Triangle.C.X;
            // Where several layers overlap, the outermost one wins.
            Found = EndSign > 0.0 ? std::max(Found, X) : std::min(Found, X);
            bFound = true;
        }
    }
    OutX = Found;
    return bFound;
}

FKorvathLampBackGap SampleLampBackGap(const UPrimitiveComponent* Part,
                                      const std::vector<FKorvathFacingTriangle>& Surface, double EndSign)
{
    FKorvathLampBackGap Gap;
    const FProcMeshSection* Section = SectionZero(Part);
    if (Section == nullptr || Section->Normals.size() != Section->Positions.size())
    {
        return Gap;
    }
    const FTransform ToChassis = Part->GetRelativeTransform();
    double Maximum = -std::numeric_limits<double>::infinity();
    std::size_t BackFacing = 0;
    for (std::size_t Index = 0; Index < Section->Positions.size(); ++Index)
    {
        // Keeps vertices whose normal points inwards, within 60 degrees of the X axis.
        if (EndSign * Section->Normals[Index].X > -0.5)
        {
            continue;
        }
        // Takes every fourth back-facing vertex, starting with the first: ten of them yield three
        // samples.
        if (BackFacing++ % 4 != 0)
        {
            continue;
        }
        const FVector Sample = ToChassis.TransformPosition(Section->Positions[Index]);
        double SurfaceX = 0.0;
        if (!FindSurfaceAlongX(Surface, Sample, EndSign, SurfaceX))
        {
            // One sample with no surface behind it fails the whole part, and it is left out of the
            // count and the maximum.
            Gap.bPassed = false;
            continue;
        }
        // Positive means the sample stands outside the surface, negative that it is sunk in. With
        // EndSign -1, a sample at -200.2 over a surface at -200 gives 0.2. The maximum therefore
        // describes the least sunk sample.
        Maximum = std::max(Maximum, (Sample.X - SurfaceX) * EndSign);
        ++Gap.Samples;
    }
    Gap.MaximumGapCm = Gap.Samples > 0 ? Maximum : 0.0;
    return Gap;
}

FJsonObject BuildLampSeatingEntry(const UPrimitiveComponent* Lens, const UPrimitiveComponent* Housing,
                                  const UPrimitiveComponent* Halo, const std::vector<FKorvathFacingTriangle>& Body,
                                  double EndSign)
{
    FJsonObject Entry;
    Entry.SetStringField("lens", Lens != nullptr ? Lens->GetName() : std::string("None"));
    const FProcMeshSection* LensSection = SectionZero(Lens);
    const FProcMeshSection* HaloSection = SectionZero(Halo);
    if (LensSection == nullptr || SectionZero(Housing) == nullptr || HaloSection == nullptr)
    {
        Entry.SetBoolField("passed", false);
        // The same keys are written as in a measured entry, so a reader finds every field even
        // when a part has no mesh.
        for (const char* Key : {"haloSamples", "maximumHaloSeparationCm", "minimumHaloSeparationCm", "bodySeatSamples",
                                "maximumHousingBackGapCm", "lensSeatSamples", "maximumLensBackGapCm"})
        {
            Entry.SetIntegerField(Key, 0);
        }
        return Entry;
    }

    std::vector<FVector> LensPoints;
    LensPoints.reserve(LensSection->Positions.size());
    const FTransform LensToChassis = Lens->GetRelativeTransform();
    for (const FVector& Position : LensSection->Positions)
    {
        LensPoints.push_back(LensToChassis.TransformPosition(Position));
    }
    const FTransform HaloToChassis = Halo->GetRelativeTransform();
    double MaximumSeparation = 0.0;
    double MinimumSeparation = std::numeric_limits<double>::infinity();
    for (const FVector& Position : HaloSection->Positions)
    {
        const FVector Point = HaloToChassis.TransformPosition(Position);
        double Nearest = std::numeric_limits<double>::infinity();
        // Compares each halo vertex with every lens vertex, so the cost grows with the product of
        // both counts. Distances stay squared until the nearest is known, which saves a root per
        // pair.
        for (const FVector& LensPoint : LensPoints)
        {
            Nearest = std::min(Nearest, FVector::DistSquared(Point, LensPoint));
        }
        Nearest = std::sqrt(Nearest);
        MaximumSeparation = std::max(MaximumSeparation, Nearest);
        MinimumSeparation = std::min(MinimumSeparation, Nearest);
    }
    const std::int64_t HaloSamples = static_cast<std::int64_t>(HaloSection->Positions.size());
    // Without halo vertices the minimum would still be infinite, which JSON cannot represent as a
    // number.
    if (HaloSamples == 0)
    {
        MinimumSeparation = 0.0;
    }

    const FKorvathLampBackGap BodySeat = SampleLampBackGap(Housing, Body, EndSign);
    const FKorvathLampBackGap LensSeat = SampleLampBackGap(Lens, CollectFacingTriangles(Housing, EndSign), EndSign);
    // More than 20 samples takes at least 81 back-facing vertices. The least sunk housing sample
    // must lie 0.05 to 0.4 cm inside the body, so -0.1 passes and 0 fails, while the lens may
    // stand up to 0.02 cm proud of the housing.
    const bool bPassed = BodySeat.bPassed && LensSeat.bPassed && HaloSamples > 100 && BodySeat.Samples > 20 &&
                         LensSeat.Samples > 20 && MinimumSeparation > 0.035 && MaximumSeparation < 0.045 &&
                         BodySeat.MaximumGapCm > -0.4 && BodySeat.MaximumGapCm < -0.05 &&
                         LensSeat.MaximumGapCm > -0.25 && LensSeat.MaximumGapCm < 0.02;
    Entry.SetBoolField("passed", bPassed);
    Entry.SetIntegerField("haloSamples", HaloSamples);
    Entry.SetNumberField("maximumHaloSeparationCm", MaximumSeparation);
    Entry.SetNumberField("minimumHaloSeparationCm", MinimumSeparation);
    Entry.SetIntegerField("bodySeatSamples", BodySeat.Samples);
    Entry.SetNumberField("maximumHousingBackGapCm", BodySeat.MaximumGapCm);
    Entry.SetIntegerField("lensSeatSamples", LensSeat.Samples);
    Entry.SetNumberField("maximumLensBackGapCm", LensSeat.MaximumGapCm);
    return Entry;
}
