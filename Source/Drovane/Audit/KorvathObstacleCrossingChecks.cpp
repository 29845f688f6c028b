/*
 * Compares every listed road crossing with both the course model and the scene's collision, and
 * tests that a vehicle-sized box fits under the upper road. CheckCrossings probes the lower and
 * upper level of each crossing with an analytic query and a ray, then has CheckCrossingPrism sweep
 * the box along the lower road and merges its figures into the same JSON object. Positions stay in
 * metres up to the physics calls, which take centimetres. A failed check does not stop the loop,
 * so the returned list holds one object per crossing.
 */
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"
#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Physics/PrimitiveComponent.h"
#include "Engine/Physics/WorldCollision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace
{
constexpr std::int32_t PrismSweepCount = 24;
constexpr double PrismStepM = 0.25;             // m between path points; 24 steps make the 6 m path
constexpr double PrismHalfLengthCm = 120.0;     // along the road
constexpr double PrismHalfWidthCm = 100.0;      // across
constexpr double PrismHalfHeightCm = 85.0;      // up
constexpr double PrismCentreAboveGroundM = 1.1; // m; with the 85 cm half height the box clears the ground by 25 cm
constexpr double PrismBottomClearanceCm = 25.0;
constexpr double EnvelopeTileM = 0.1;        // largest tile of the ground envelope
constexpr double UpperDeckAllowanceM = 0.42; // m under the upper road's top: its deck and a margin
// Reported when a ray hits nothing; the checks test the optional itself, so this number reaches
// only the JSON.
constexpr double MissingSceneZM = -1000.0;
} // namespace

std::vector<FJsonValue> UKorvathObstacleCourseAudit::CheckCrossings(const FKorvathCourseSurface& Model,
                                                                    FJsonObject& Out)
{
    const std::vector<FKorvathCrossingFrame>& Crossings = GetCourseStageFrames(*Model.Layout);
    Out.SetIntegerField("crossingCount", static_cast<std::int64_t>(Crossings.size()));
    Check(Crossings.size() >= 3, "Dense course supplies the principal crossing and additional layered intersections");

    std::vector<FJsonValue> Objects;
    for (std::size_t Index = 0; Index < Crossings.size(); ++Index)
    {
        const FKorvathCrossingFrame& Crossing = Crossings[Index];
        const std::string Number = std::to_string(Index);
        FJsonObject Object;
        Object.SetIntegerField("index", static_cast<std::int64_t>(Index));
        Object.SetNumberField("xM", Crossing.X);
        Object.SetNumberField("yM", Crossing.Y);
        Object.SetNumberField("lowerHeightM", Crossing.LowerZ);
        Object.SetNumberField("upperHeightM", Crossing.UpperZ);
        for (const bool bUpper : {false, true})
        {
            const double LevelZ = bUpper ? Crossing.UpperZ : Crossing.LowerZ;
            // The start height also selects the level. For the lower road it must stay under the
            // upper deck: with levels at 0 and 3 m it is min(2.58, 0.8) = 0.8 m, with levels at 0
            // and 1 m it is 0.58 m. From higher up, the ray would strike the upper road first.
            const double TopZ =
                bUpper ? Crossing.UpperZ + 2.0 : std::min(Crossing.UpperZ - UpperDeckAllowanceM, Crossing.LowerZ + 0.8);
            const char* Level = bUpper ? "upper" : "lower";
            const double Analytic = SampleCourseSurface(Model, Crossing.X, Crossing.Y, TopZ).Height;
            const std::optional<double> Scene =
                TraceDown(Crossing.X, Crossing.Y, TopZ, LevelZ - 1.0, "DenseCourseCrossingRay");
            // The model is held to the listed level and the scene to the model, each within 5 mm.
            // The errors can add up: a model 4 mm high and a scene another 4 mm higher both pass,
            // with the scene 8 mm off the level.
            Check(std::abs(Analytic - LevelZ) < 0.005,
                  "Intersection " + Number + " keeps its numerical " + Level + " layer");
            Check(Scene && std::abs(*Scene - Analytic) < 0.005,
                  "Intersection " + Number + " scene collision matches its " + Level + " support");
            Object.SetNumberField(std::string(Level) + "AnalyticM", Analytic);
            Object.SetNumberField(std::string(Level) + "SceneM", Scene.value_or(MissingSceneZM));
        }
        FJsonObject Prism = CheckCrossingPrism(Model, static_cast<std::int32_t>(Index), Crossing.X, Crossing.Y,
                                               Crossing.Tangent, Crossing.UpperZ);
        // The prism's fields are copied flat beside the level fields, so a key added in one place
        // must not reuse a name from the other.
        for (const std::string& Key : Prism.GetKeys())
        {
            Object.SetField(Key, *Prism.GetField(Key));
        }
        Objects.push_back(FJsonValue::MakeObject(std::move(Object)));
    }
    return Objects;
}

FJsonObject UKorvathObstacleCourseAudit::CheckCrossingPrism(const FKorvathCourseSurface& Model, std::int32_t Index,
                                                            double X, double Y, const FKorvathCourseVector& Tangent,
                                                            double UpperZ)
{
    // Only the heading counts, so the slope is dropped before normalising. A plan length below
    // 0.0001 leaves a zero direction instead of dividing by almost nothing: yaw is then 0 and all
    // 25 path points fall on the crossing itself.
    FKorvathCourseVector Direction{Tangent.X, Tangent.Y, 0.0};
    const double SquaredLength = Dot(Direction, Direction);
    Direction = SquaredLength < 1e-8 ? FKorvathCourseVector{} : Direction * (1.0 / std::sqrt(SquaredLength));
    const double YawDegrees = std::atan2(Direction.Y, Direction.X) * 180.0 / std::numbers::pi;

    std::array<FKorvathCourseVector, PrismSweepCount + 1> Path;
    for (std::int32_t K = 0; K <= PrismSweepCount; ++K)
    {
        // K 0 lies 3 m before the crossing, K 12 on it and K 24 3 m past it.
        Path[K] = FKorvathCourseVector{X, Y, 0.0} + Direction * (PrismStepM * K - 3.0);
    }

    // The ground under each interval, from tiles small enough that no bump between samples is missed.
    const double QueryCap = UpperZ - UpperDeckAllowanceM;
    // Half extents of the yawed box along the world axes, so that the tiles cover its whole
    // footprint. The factors 1.2 and 1.0 are the box's half length and half width in metres and
    // must change with the Prism constants. A road along X gives 1.2 by 1.0 m, one at 45 degrees
    // about 1.56 m both ways.
    const double MarginX = 1.2 * std::abs(Direction.X) + std::abs(Direction.Y);
    const double MarginY = 1.2 * std::abs(Direction.Y) + std::abs(Direction.X);
    std::array<double, PrismSweepCount> Envelope{};
    std::int64_t Tiles = 0;
    for (std::int32_t K = 0; K < PrismSweepCount; ++K)
    {
        const double MinX = std::min(Path[K].X, Path[K + 1].X) - MarginX;
        const double MaxX = std::max(Path[K].X, Path[K + 1].X) + MarginX;
        const double MinY = std::min(Path[K].Y, Path[K + 1].Y) - MarginY;
        const double MaxY = std::max(Path[K].Y, Path[K + 1].Y) + MarginY;
        // Rounding up keeps a tile within 10 cm: on a road along X an interval spans 0.25 + 2.4 =
        // 2.65 m, which makes 27 tiles of about 9.8 cm. The minimum of one keeps the divisor below
        // from being 0 when the span is 0.
        const std::int32_t CountX = std::max(1, static_cast<std::int32_t>(std::ceil((MaxX - MinX) / EnvelopeTileM)));
        const std::int32_t CountY = std::max(1, static_cast<std::int32_t>(std::ceil((MaxY - MinY) / EnvelopeTileM)));
        const double TileX = (MaxX - MinX) / CountX;
        const double TileY = (MaxY - MinY) / CountY;
        // Starting from 0 keeps the envelope at z 0 or above.
        double Highest = 0.0;
        for (std::int32_t Column = 0; Column < CountX; ++Column)
        {
            for (std::int32_t Row = 0; Row < CountY; ++Row)
            {
                const double X0 = MinX + TileX * Column;
                const double Y0 = MinY + TileY * Row;
                Highest = std::max(Highest, GetMaxSurfaceHeightInBox(Model, X0, Y0, X0 + TileX, Y0 + TileY, QueryCap));
            }
        }
        Tiles += static_cast<std::int64_t>(CountX) * CountY;
        Envelope[K] = Highest;
    }
    std::array<double, PrismSweepCount + 1> CentreZ{};
    for (std::int32_t K = 0; K <= PrismSweepCount; ++K)
    {
        // Two sweeps share an inner path point, so it takes the higher ground of both intervals;
        // the two end points have one neighbour. Envelopes of 0.0 and 0.3 m put the shared centre
        // at 1.4 m. Each sweep thus starts and ends at least 1.1 m above its own interval's
        // envelope, and so does the straight line between.
        const double Before = K > 0 ? Envelope[K - 1] : Envelope[K];
        const double After = K < PrismSweepCount ? Envelope[K] : Envelope[K - 1];
        CentreZ[K] = std::max(Before, After) + PrismCentreAboveGroundM;
    }

    AKorvathVehicle* Held = GetVehicle();
    const FQuat Rotation(FRotator(0.0, YawDegrees, 0.0));
    const FCollisionShape Box =
        FCollisionShape::MakeBox(FVector(PrismHalfLengthCm, PrismHalfWidthCm, PrismHalfHeightCm));
    FCollisionQueryParams Params("DenseCourseUnderpassPrism", true, Held);
    std::vector<FJsonValue> SweepHits;
    // Without a vehicle there is no world to sweep in and the loop is skipped. The hit list is
    // then empty too, which is why bClear tests the vehicle again.
    for (std::int32_t K = 0; K < PrismSweepCount && Held != nullptr; ++K)
    {
        const FVector Start(Path[K].X * 100.0, Path[K].Y * 100.0, CentreZ[K] * 100.0);
        const FVector End(Path[K + 1].X * 100.0, Path[K + 1].Y * 100.0, CentreZ[K + 1] * 100.0);
        FHitResult Hit;
        // A hit does not end the loop: each blocked interval leaves its own record.
        if (!SweepSingleByChannel(Held->GetWorld(), Hit, Start, End, Rotation, ECollisionChannel::Visibility, Box,
                                  Params) ||
            !Hit.bBlockingHit)
        {
            continue;
        }
        const AActor* HitActor = Hit.GetActor();
        const UPrimitiveComponent* HitComponent = Hit.GetComponent();
        FJsonObject Record;
        Record.SetIntegerField("step", K);
        Record.SetStringField("actor", HitActor != nullptr ? std::string_view(HitActor->GetName()) : "none");
        Record.SetStringField("component",
                              HitComponent != nullptr ? std::string_view(HitComponent->GetName()) : "none");
        Record.SetBoolField("startPenetrating", Hit.bStartPenetrating);
        Record.SetNumberField("hitTime", Hit.Time);
        Record.SetNumberField("impactXM", Hit.ImpactPoint.X * 0.01);
        Record.SetNumberField("impactYM", Hit.ImpactPoint.Y * 0.01);
        Record.SetNumberField("impactZM", Hit.ImpactPoint.Z * 0.01);
        Record.SetNumberField("normalX", Hit.ImpactNormal.X);
        Record.SetNumberField("normalY", Hit.ImpactNormal.Y);
        Record.SetNumberField("normalZ", Hit.ImpactNormal.Z);
        Record.SetNumberField("prismStartCenterZM", CentreZ[K]);
        Record.SetNumberField("prismEndCenterZM", CentreZ[K + 1]);
        Record.SetNumberField("groundEnvelopeM", Envelope[K]);
        SweepHits.push_back(FJsonValue::MakeObject(std::move(Record)));
    }
    const bool bClear = Held != nullptr && SweepHits.empty();
    Check(bClear, "Intersection " + std::to_string(Index) +
                      " retains the full vehicle-sized clearance prism along its actual lower-road grade (" +
                      std::to_string(PrismSweepCount) + " contiguous sweeps; see sweepHits for any obstruction)");

    FJsonObject Prism;
    Prism.SetBoolField("lowerVehiclePrismClear", bClear);
    Prism.SetIntegerField("lowerVehiclePrismSweepCount", PrismSweepCount);
    Prism.SetNumberField("prismPathLengthM", PrismStepM * PrismSweepCount);
    Prism.SetNumberField("prismHalfLengthCm", PrismHalfLengthCm);
    Prism.SetNumberField("prismHalfWidthCm", PrismHalfWidthCm);
    Prism.SetNumberField("prismHalfHeightCm", PrismHalfHeightCm);
    Prism.SetNumberField("prismBottomClearanceCm", PrismBottomClearanceCm);
    Prism.SetNumberField("lowerEnvelopeMinimumM", *std::min_element(Envelope.begin(), Envelope.end()));
    Prism.SetNumberField("lowerEnvelopeMaximumM", *std::max_element(Envelope.begin(), Envelope.end()));
    Prism.SetNumberField("lowerEnvelopeQueryCapM", QueryCap);
    Prism.SetNumberField("lowerEnvelopeTileMaximumSizeCm", EnvelopeTileM * 100.0);
    Prism.SetIntegerField("lowerEnvelopeTiles", Tiles);
    Prism.SetArrayField("sweepHits", std::move(SweepHits));
    return Prism;
}
