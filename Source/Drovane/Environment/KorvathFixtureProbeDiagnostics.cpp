// The fixture probes of the track measurement report: every road stud plate, crossing guide support, bridge rail
// block and stud lamp with its placement, and whether each stud plate and support really sits on the road.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace
{
// Doubles as the reported value when nothing was measured, so 1000 in the output means no
// measurement rather than a distance.
constexpr double NoMeasure = 1000.0;      // cm: the minima before any mount is measured
constexpr double UndersideLift = 0.5;     // cm above a stud plate's underside, where its mount probe runs
constexpr double TopProbeReach = 50.0;    // cm above and below each top sample
constexpr double TopClearanceFloor = 0.5; // cm: a top face closer to the road than this is a failure
constexpr double SizeTolerance = 0.01;    // cm
// Sample positions as fractions of the half size, along Forward here and along Right below. On a
// 40 by 18 cm plate the outermost samples lie 19.5 cm and 7.65 cm from the centre, just inside the
// edges.
constexpr std::array<double, 5> TopAlong{-0.975, -0.5, 0.0, 0.5, 0.975};
constexpr std::array<double, 3> TopAcross{-0.85, 0.0, 0.85};

enum class EFixtureKind
{
    None,
    StudPlate,
    CrossingSupport,
    RailBlock,
    Lens,
};

// Sorts a component by the start of its name, ignoring case, so a name with a suffix still
// matches. None keeps a component out of the report altogether.
EFixtureKind KindOf(std::string_view Name)
{
    if (KorvathText::StartsWithIgnoreCase(Name, "WarningStripes"))
    {
        return EFixtureKind::StudPlate;
    }
    if (KorvathText::StartsWithIgnoreCase(Name, "CrossingGuideSupports"))
    {
        return EFixtureKind::CrossingSupport;
    }
    if (KorvathText::StartsWithIgnoreCase(Name, "BridgeGuardrails"))
    {
        return EFixtureKind::RailBlock;
    }
    if (KorvathText::StartsWithIgnoreCase(Name, "NightLampMeshes"))
    {
        return EFixtureKind::Lens;
    }
    return EFixtureKind::None;
}

bool IsNear(double Value, double Expected)
{
    return std::abs(Value - Expected) <= SizeTolerance;
}

FJsonValue MakeTriple(const FVector& V)
{
    return FJsonValue::MakeArray(
        {FJsonValue::MakeNumber(V.X), FJsonValue::MakeNumber(V.Y), FJsonValue::MakeNumber(V.Z)});
}

// Running results over all measured mounts, meaning stud plates and crossing supports; rail blocks
// and lenses never touch them.
struct FMountTotals
{
    std::int32_t Probes = 0;
    std::int32_t Misses = 0;
    double MinimumEmbed = NoMeasure; // cm
    std::int32_t TopSamples = 0;
    std::int32_t TopFailures = 0;
    std::int32_t MissingTops = 0;
    double MinimumTopClearance = NoMeasure; // cm
};
} // namespace

// Visits each instance in world space and files it under mounts, rail blocks or lenses. Rail
// blocks and lenses get their placement only. A mount also gets one trace through its body, to see
// whether it meets the road, and a grid of 15 traces through its top face, to see whether that
// face stands clear of the road. Totals gather across mounts and are written once at the end.
void AKorvathEnvironment::AddFixtureProbeDiagnostics(FJsonObject& Out) const
{
    FKorvathMeasurementProbe Probe = MakeMeasurementProbe(EKorvathProbeGroup::GuideMountValidation);
    // Only the road mesh or one of the terrain parts counts as road; no hit, or a hit on anything
    // else, is treated as a miss.
    const auto HitsRoad = [this](const std::optional<FHitResult>& Hit)
    {
        const UPrimitiveComponent* Component = Hit ? Hit->GetComponent() : nullptr;
        return Component != nullptr && (Component == Road || std::find(TerrainParts.begin(), TerrainParts.end(),
                                                                       Component) != TerrainParts.end());
    };
    FMountTotals Totals;
    std::vector<FJsonValue> Mounts;
    std::vector<FJsonValue> RailBlocks;
    std::vector<FJsonValue> Lenses;
    for (const UHierarchicalInstancedStaticMeshComponent* Component : Instances)
    {
        const EFixtureKind Kind = Component != nullptr ? KindOf(Component->GetName()) : EFixtureKind::None;
        if (Kind == EFixtureKind::None)
        {
            continue;
        }
        for (std::int32_t I = 0; I < Component->GetInstanceCount(); ++I)
        {
            FTransform Transform;
            if (!Component->GetInstanceTransform(I, Transform, true))
            {
                continue;
            }
            const FVector T = Transform.GetLocation();
            const FVector S = Transform.GetScale3D();
            // Treats the mesh as 100 cm along each axis at scale 1, so a scale of 0.4 means 40 cm.
            // The factors of 50 below are half sizes on the same basis.
            const FVector Size = S * 100.0;
            // Pieces of another size under the same name are dropped before any counter changes: a
            // stud plate must be 40 by 18 cm and a rail block 13 cm high. A plate 40.005 cm long
            // passes, one of 40.02 cm does not.
            if ((Kind == EFixtureKind::StudPlate && !(IsNear(Size.X, 40.0) && IsNear(Size.Y, 18.0))) ||
                (Kind == EFixtureKind::RailBlock && !IsNear(Size.Z, 13.0)))
            {
                continue;
            }
            const FQuat R = Transform.GetRotation();
            const FVector Forward = R.RotateVector(FVector(1.0, 0.0, 0.0));
            const FVector Right = R.RotateVector(FVector(0.0, 1.0, 0.0));
            const FVector Up = R.RotateVector(FVector(0.0, 0.0, 1.0));
            FJsonObject Entry;
            Entry.SetField("centerCm", MakeTriple(T));
            Entry.SetField("sizeCm", MakeTriple(Size));
            Entry.SetField("forward", MakeTriple(Forward));
            Entry.SetField("right", MakeTriple(Right));
            Entry.SetField("up", MakeTriple(Up));
            if (Kind == EFixtureKind::RailBlock)
            {
                RailBlocks.push_back(FJsonValue::MakeObject(std::move(Entry)));
                // Entry has been moved from, so the mount steps below must not run for this
                // instance.
                continue;
            }
            if (Kind == EFixtureKind::Lens)
            {
                Lenses.push_back(FJsonValue::MakeObject(std::move(Entry)));
                continue;
            }

            const bool bCrossing = Kind == EFixtureKind::CrossingSupport;
            const FVector Axis = bCrossing ? Up : Right;
            const double Half = bCrossing ? S.Z * 50.0 : S.Y * 50.0;
            // A support is traced along its full height through its centre. A plate is traced
            // across its width just above its underside: at 2 cm thick the line runs 1 - 0.5 = 0.5
            // cm below the centre.
            const FVector Centre = bCrossing ? T : T - Up * (S.Z * 50.0 - UndersideLift);
            const FVector Start = Centre + Axis * Half;
            const FVector End = Centre - Axis * Half;
            std::optional<FHitResult> Hit = Probe.Trace(Start, End);
            bool bAttached = HitsRoad(Hit);
            if (!bAttached)
            {
                // A miss, or a hit on something other than the road, is tried again from the
                // opposite end, and the second result replaces the first.
                Hit = Probe.Trace(End, Start);
                bAttached = HitsRoad(Hit);
            }
            ++Totals.Probes;
            Totals.Misses += bAttached ? 0 : 1;
            Entry.SetBoolField("attachedToTrack", bAttached);
            Entry.SetBoolField("crossing", bCrossing);
            if (bAttached)
            {
                // The distance from the hit to the nearer end of the trace: a hit 3 cm from one
                // end of an 18 cm line gives 3, not 15. Reading Hit is valid here because
                // bAttached implies that it holds a value.
                const double Embed =
                    std::min(FVector::Dist(Start, Hit->ImpactPoint), FVector::Dist(End, Hit->ImpactPoint));
                Entry.SetNumberField("embedCm", Embed);
                Totals.MinimumEmbed = std::min(Totals.MinimumEmbed, Embed);
            }

            std::int32_t Samples = 0;
            double SmallestClearance = NoMeasure;
            const FVector Top = T + Up * (S.Z * 50.0);
            for (const double A : TopAlong)
            {
                for (const double B : TopAcross)
                {
                    const FVector P = Top + (Forward * (A * S.X * 100.0) + Right * (B * S.Y * 100.0)) * 0.5;
                    // The trace follows the mount's own up direction, not the world's, so tilted
                    // mounts are measured square to their top face.
                    const std::optional<FHitResult> TopHit =
                        Probe.Trace(P + Up * TopProbeReach, P - Up * TopProbeReach);
                    if (!HitsRoad(TopHit))
                    {
                        // A sample that finds no road is neither counted nor failed; only a mount
                        // where all 15 do so is recorded, as a missing top.
                        continue;
                    }
                    // Signed along Up: positive when the top face is above the road, negative when
                    // it is buried. Road 2 cm above the face gives -2, which fails; exactly 0.5
                    // passes.
                    const double Clearance = FVector::DotProduct(P - TopHit->ImpactPoint, Up);
                    ++Samples;
                    Totals.TopFailures += Clearance < TopClearanceFloor ? 1 : 0;
                    SmallestClearance = std::min(SmallestClearance, Clearance);
                }
            }
            Totals.TopSamples += Samples;
            Totals.MissingTops += Samples == 0 ? 1 : 0;
            Totals.MinimumTopClearance = std::min(Totals.MinimumTopClearance, SmallestClearance);
            Entry.SetNumberField("topProbeSamples", Samples);
            // Stays at 1000 when no sample of this mount found the road.
            Entry.SetNumberField("minimumTopClearanceCm", SmallestClearance);
            Mounts.push_back(FJsonValue::MakeObject(std::move(Entry)));
        }
    }
    Out.SetNumberField("guideMountProbeCount", Totals.Probes);
    Out.SetNumberField("guideMountProbeMisses", Totals.Misses);
    Out.SetNumberField("guideMountMinimumEmbedCm", Totals.MinimumEmbed);
    Out.SetNumberField("guideMountTopProbeSamples", Totals.TopSamples);
    Out.SetNumberField("guideMountTopSurfaceFailures", Totals.TopFailures);
    Out.SetNumberField("guideMountMissingTopProbes", Totals.MissingTops);
    Out.SetNumberField("guideMountMinimumTopClearanceCm", Totals.MinimumTopClearance);
    Out.SetArrayField("guideMounts", std::move(Mounts));
    Out.SetArrayField("bridgeRailBlocks", std::move(RailBlocks));
    Out.SetArrayField("guideLenses", std::move(Lenses));
}
