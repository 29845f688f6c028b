// The pool of thruster vapour clouds: spawning into a fixed set of 48 slots, and the cloud step of the gas update
// (ageing, drag, wall deflection, following the ground, growth, fading, placement and shading). Game thread only.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathRcsVaporParameters.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{
// Runs short-lived gas clouds in a fixed pool, so no cloud allocates or creates anything. Spawning
// takes a free slot, or the one nearest its end, and fills it from the nozzle's last contact, the
// wind and the random stream. The step then ages each live cloud, moves it, lets rays turn it
// along surfaces, and passes its size and density to the mesh and material. The slot number ties
// these together: it indexes cloud, mesh and material, and its lighting timer is 8 places further
// on. Nozzle contacts must be up to date before a spawn.
constexpr float GroundCheckInterval = 1.0f / 30.0f; // s between a ground cloud's follow rays
constexpr double LedgeCm = 65.0;                    // a drop this deep under a ground cloud lets it go

// The normal must have unit length. For V = (3, 0, -4) and the normal (0, 0, 1) the dot product is
// -4 and the result is (3, 0, 0).
FVector WithoutComponentAlong(const FVector& V, const FVector& Normal)
{
    return V - Normal * (V | Normal);
}
} // namespace

bool AKorvathVehicle::TraceRcsGas(const FVector& Start, const FVector& End, FHitResult& Hit)
{
    // Counts every ray, including those that hit nothing.
    ++RcsGasStatistics.Queries;
    // The ray tests the detailed geometry and ignores this vehicle, so the gas cannot collide with
    // the body it comes from.
    const FCollisionQueryParams Params("RcsVisualContact", true, this);
    return LineTraceSingleByChannel(GetWorld(), Hit, Start, End, ECollisionChannel::Visibility, Params) &&
           Hit.bBlockingHit;
}

// Direction is multiplied by speeds and distances in centimetres, so it must have unit length. The
// random draws are taken in a fixed order, three for a ground cloud and four for one in the air;
// adding or moving one changes every later cloud of the same stream.
void AKorvathVehicle::SpawnRcsCloud(std::int32_t Nozzle, bool bGround, double Strength, const FVector& Origin,
                                    const FVector& Direction)
{
    const FKorvathRcsAppearance& Look = RcsAppearance;
    const std::int32_t Limit = std::min(GetRcsGasQuality(Look).PoolLimit, RcsCloudPoolSize);
    std::int32_t Slot = -1;
    for (std::int32_t Index = 0; Index < Limit; ++Index)
    {
        if (!RcsClouds[Index].Active)
        {
            Slot = Index;
            break;
        }
    }
    if (Slot < 0)
    {
        double Oldest = -1.0;
        for (std::int32_t Index = 0; Index < Limit; ++Index)
        {
            const FKorvathRcsCloud& Cloud = RcsClouds[Index];
            // The share of life used decides, not the age: 0.9 s of 1.2 (0.75) is replaced before
            // 1 s of 2 (0.5). A cloud without a lifetime counts as finished, which also avoids a
            // division by zero.
            const double Share = Cloud.Lifetime > 0.0f ? Cloud.Age / Cloud.Lifetime : 1.0;
            if (Share > Oldest)
            {
                Oldest = Share;
                Slot = Index;
            }
        }
        ++RcsGasStatistics.Reused;
    }
    else
    {
        // A cloud born in a free slot is lit on its first frame rather than with the light its slot's previous
        // cloud had; a reused slot keeps its timer.
        RcsLightingTimers[static_cast<std::size_t>(8 + Slot)] = std::numeric_limits<float>::max();
    }
    // With a limit of zero neither search finds a slot, and nothing is spawned.
    if (Slot < 0)
    {
        return;
    }

    FKorvathRcsCloud& Cloud = RcsClouds[Slot];
    // Clears everything the slot's former cloud left behind, such as its age and its ground timer.
    Cloud = FKorvathRcsCloud();
    Cloud.Active = true;
    Cloud.Ground = bGround;
    Cloud.Nozzle = Nozzle;
    // The clamp keeps the index within the eight nozzle contacts.
    const FKorvathRcsNozzleContact& Contact = RcsNozzleContacts[std::clamp(Nozzle, 0, 7)];
    if (Contact.Hit && Look.GroundInteraction)
    {
        Cloud.Clipped = true;
        Cloud.Normal = Contact.Normal;
    }
    Cloud.SurfacePoint = Contact.Point;

    // Tested before the clamp because a NaN would pass through it. Infinity becomes 0 as well, not
    // 1.
    const double S = std::isfinite(Strength) ? std::clamp(Strength, 0.0, 1.0) : 0.0;
    const float R1 = RcsCloudRandom.Next();
    Cloud.Strength = static_cast<float>(S);
    Cloud.Seed = 100.0f * R1;
    const float R2 = RcsCloudRandom.Next();
    Cloud.Lifetime = (0.85f + 0.15f * R2) * (bGround ? Look.GroundLifetime : Look.AirLifetime);
    const double Angle = 2.0 * std::numbers::pi * RcsCloudRandom.Next();
    const auto [A1, A2] = GetRcsBestAxisPair(Cloud.Normal);
    const FVector Tangent = A1 * std::cos(Angle) + A2 * std::sin(Angle);

    FVector Wind = FVector::ZeroVector;
    if (const AKorvathEnvironment* Environment = SceneController.Get())
    {
        // Degrees become radians and metres per second become centimetres: 5 m/s at 90 degrees
        // gives (0, 500, 0). Without an environment there is no wind.
        const double Radians = Environment->Weather.WindDirection * std::numbers::pi / 180.0;
        Wind = FVector(std::cos(Radians), std::sin(Radians), 0.0) * (Environment->Weather.WindSpeed * 100.0);
    }

    if (bGround)
    {
        Cloud.HeightCm = 28.0f;
        Cloud.BaseRadiusCm = SaturateToFloat((28.0 + 16.0 * S) * Look.Width);
        Cloud.PositionCm = Origin + Cloud.Normal * 16.0 + Tangent * 8.0;
        // Only the parts along the surface are kept, so a ground cloud spreads without leaving it
        // or sinking in. At strength 0.5 the sideways push is 270 cm/s.
        Cloud.VelocityCmS = WithoutComponentAlong(Direction, Cloud.Normal) * 350.0 + Tangent * (210.0 + 120.0 * S) +
                            WithoutComponentAlong(Wind, Cloud.Normal) * 0.4;
        ++RcsGasStatistics.GroundBorn;
    }
    else
    {
        Cloud.BaseRadiusCm = SaturateToFloat((14.0 + 10.0 * S) * Look.Width);
        Cloud.HeightCm = SaturateToFloat((28.0 + 20.0 * S) * Look.Width);
        const double Offset = 18.0 + 17.0 * RcsCloudRandom.Next();
        Cloud.PositionCm = Origin + Direction * Offset;
        // The gas starts with the velocity of the chassis at the nozzle, turning included, so it
        // leaves relative to the moving vehicle.
        const FVector BodyVelocity = Chassis != nullptr ? Chassis->GetPhysicsLinearVelocityAtPoint(Origin) : FVector();
        Cloud.VelocityCmS =
            Direction * (650.0 + 350.0 * std::sqrt(S)) + BodyVelocity + FVector(Wind.X, Wind.Y, 0.0) * 0.3;
    }
    Cloud.RadiusCm = Cloud.BaseRadiusCm;
    ++RcsGasStatistics.Born;
    if (Slot < static_cast<std::int32_t>(RcsCloudMeshes.size()) && RcsCloudMeshes[Slot] != nullptr)
    {
        RcsCloudMeshes[Slot]->SetVisibility(true);
    }
}

void AKorvathVehicle::TickRcsClouds(float Dt, float LightingStep, const FKorvathRcsGasQuality& Quality)
{
    const FKorvathRcsAppearance& Look = RcsAppearance;
    FKorvathRcsGasStatistics& Stats = RcsGasStatistics;
    const std::int32_t MeshCount = static_cast<std::int32_t>(RcsCloudMeshes.size());
    const std::int32_t MaterialCount = static_cast<std::int32_t>(RcsCloudMaterials.size());
    const double MaximumRadius = 200.0 * Look.Width;
    std::int32_t Alive = 0;
    // Goes through the whole pool, not just the quality limit, so clouds above a lowered limit are
    // retired too.
    for (std::int32_t Slot = 0; Slot < RcsCloudPoolSize; ++Slot)
    {
        FKorvathRcsCloud& Cloud = RcsClouds[Slot];
        if (!Cloud.Active)
        {
            continue;
        }
        UProceduralMeshComponent* Mesh = Slot < MeshCount ? RcsCloudMeshes[Slot] : nullptr;
        Cloud.Age += Dt;
        if (Cloud.Age >= Cloud.Lifetime || Slot >= Quality.PoolLimit)
        {
            Cloud.Active = false;
            if (Mesh != nullptr)
            {
                Mesh->SetVisibility(false);
            }
            ++Stats.Expired;
            continue;
        }

        const FVector Old = Cloud.PositionCm;
        // With no time passed nothing moves or traces, but the cloud is still placed and shaded
        // below.
        if (Dt > 0.0f)
        {
            Cloud.PositionCm += Cloud.VelocityCmS * static_cast<double>(Dt);
            // Exponential drag does not depend on the frame rate: two steps of 0.05 s slow a cloud
            // as much as one of 0.1 s, to about 78% on the ground and 67% in the air.
            Cloud.VelocityCmS *= std::exp(-(Cloud.Ground ? 2.5 : 4.0) * Dt);
            Cloud.GroundCheckTimer += Dt;
            if (Look.GroundInteraction)
            {
                FHitResult Hit;
                // The ray covers the whole path of this frame, so a fast cloud cannot skip through
                // a thin wall.
                if (TraceRcsGas(Old, Cloud.PositionCm, Hit))
                {
                    Cloud.Clipped = true;
                    Cloud.Normal = Hit.ImpactNormal;
                    Cloud.SurfacePoint = Hit.ImpactPoint;
                    // Set 5 cm off the surface, so the next ray does not start on it.
                    Cloud.PositionCm = Hit.ImpactPoint + Cloud.Normal * 5.0;
                    Cloud.VelocityCmS = WithoutComponentAlong(Cloud.VelocityCmS, Cloud.Normal) * 0.6;
                    Cloud.Ground = true;
                    ++Stats.WallDeflections;
                }
                // At 100 frames a second this is true every fourth frame, at 0.04 s. The timer
                // also runs in the air, so a cloud that has just landed is usually checked in the
                // same frame.
                if (Cloud.Ground && Cloud.GroundCheckTimer > GroundCheckInterval)
                {
                    Cloud.GroundCheckTimer = 0.0f;
                    FHitResult Ground;
                    const bool bFound = TraceRcsGas(Cloud.PositionCm + Cloud.Normal * 40.0,
                                                    Cloud.PositionCm - Cloud.Normal * 100.0, Ground);
                    // The drop is measured along the cloud's own normal, so it also works on
                    // slopes and walls. Ground 70 cm lower releases the cloud; a 10 cm step is
                    // followed.
                    if (!bFound || std::abs((Ground.ImpactPoint - Cloud.SurfacePoint) | Cloud.Normal) >= LedgeCm)
                    {
                        Cloud.Ground = false;
                        Cloud.Clipped = false;
                        Cloud.VelocityCmS.Z -= 20.0;
                        ++Stats.GroundDetachments;
                    }
                    else
                    {
                        Cloud.Normal = Ground.ImpactNormal;
                        Cloud.SurfacePoint = Ground.ImpactPoint;
                        // The position is the cloud's centre, so half its height plus 2 cm rests
                        // its base just above the surface.
                        Cloud.PositionCm = Ground.ImpactPoint + Cloud.Normal * (Cloud.HeightCm * 0.5 + 2.0);
                        Cloud.Clipped = true;
                        Cloud.VelocityCmS = WithoutComponentAlong(Cloud.VelocityCmS, Cloud.Normal);
                    }
                }
            }
        }
        Stats.MaximumCloudFrameTravelCm =
            std::max(Stats.MaximumCloudFrameTravelCm, FVector::Dist(Old, Cloud.PositionCm));

        const double Share = Cloud.Lifetime > 0.0f ? Cloud.Age / Cloud.Lifetime : 1.0;
        // Worked out from the whole age rather than added up each frame. A ground cloud born at 36
        // cm reaches 138.5 cm after 0.5 s, and at width 1 growth stops at 200 cm.
        Cloud.RadiusCm =
            SaturateToFloat(std::min(Cloud.BaseRadiusCm + Cloud.Age * (Cloud.Ground ? 205.0 : 110.0), MaximumRadius));
        Cloud.HeightCm = Cloud.Ground ? SaturateToFloat(28.0 + 45.0 * Share) : 2.0f * Cloud.RadiusCm;
        const double Spread = Cloud.RadiusCm > 0.0f ? Cloud.BaseRadiusCm / Cloud.RadiusCm : 1.0;
        // Fades with age and thins as the same gas fills a wider cloud. The maximum keeps the base
        // from going negative, which with a fractional power would give NaN. At half its life the
        // age factor is about 0.33.
        const double Density = GetRcsCloudAttack(Cloud.Age) * Cloud.Strength * Look.Density *
                               std::pow(std::max(1.0 - Share, 0.0), 1.6) * std::pow(Spread, 0.65) *
                               (Cloud.Ground ? 1.0 : 0.65);

        const FVector Axis = Cloud.Ground ? Cloud.Normal : FVector(0.0, 0.0, 1.0);
        // Moves from the centre to the base, where the mesh has its origin; it uses the height
        // just computed, so it must follow it.
        const FVector Base = Cloud.PositionCm - Axis * (Cloud.HeightCm * 0.5);
        if (Mesh != nullptr)
        {
            Mesh->SetWorldLocationAndRotation(Base, MakeRcsVolumeRotation(Axis));
            // A scale of 1 stands for 100 cm, so a radius of 138.5 cm becomes 1.385.
            Mesh->SetWorldScale3D(FVector(Cloud.RadiusCm / 100.0, Cloud.RadiusCm / 100.0, Cloud.HeightCm / 100.0));
        }
        UMaterialInstanceDynamic* Material = Slot < MaterialCount ? RcsCloudMaterials[Slot] : nullptr;
        SetRcsVaporParameters(Material, Density, RcsVisualSeconds, Look.Turbulence, Quality.RaySamples, Cloud.Seed,
                              Cloud.Clipped, Cloud.Normal, Cloud.SurfacePoint);
        ApplyRcsVaporLighting(Material, 8 + Slot, Base, Axis, Cloud.RadiusCm, Cloud.HeightCm, LightingStep);
        ++Alive;
        Stats.LastCloudSeconds = RcsVisualSeconds;
    }
    // Compared once after the loop, so only clouds still alive in this frame count towards the
    // peak.
    Stats.PeakClouds = std::max(Stats.PeakClouds, Alive);
}
