// The environment's answers about its built track: recovery transforms, the section at a location, the sign
// texts, the ground bodies handed to the vehicle, the obstacle boxes and the material precache.
#include "Drovane/Course/KorvathCourseSections.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Scene/MaterialInterface.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"
#include "Engine/Scene/TextRenderComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Absolute tolerance for centimetres, degrees, scales and quaternion parts alike. It forgives
// rounding only: a position off by 0.001 cm already counts as moved.
constexpr double PoseTolerance = 1e-9;

bool IsNear(double A, double B)
{
    return std::abs(A - B) <= PoseTolerance;
}

bool IsIdentityTransform(const FTransform& Transform)
{
    const FQuat& Q = Transform.GetRotation();
    // A quaternion and its negative describe the same rotation, so W may be 1 or -1.
    const bool bIdentity = IsNear(Q.X, 0.0) && IsNear(Q.Y, 0.0) && IsNear(Q.Z, 0.0) && IsNear(std::abs(Q.W), 1.0);
    const FVector& T = Transform.GetTranslation();
    const FVector& S = Transform.GetScale3D();
    return bIdentity && IsNear(T.X, 0.0) && IsNear(T.Y, 0.0) && IsNear(T.Z, 0.0) && IsNear(S.X, 1.0) &&
           IsNear(S.Y, 1.0) && IsNear(S.Z, 1.0);
}

// Returns 0 for a null component and for one without a physics body, so callers can treat 0 as no
// body.
std::uint64_t BodyId(const UPrimitiveComponent* Component)
{
    const FPhysicsBody* Body = Component != nullptr ? Component->GetPhysicsBody() : nullptr;
    return Body != nullptr ? Body->GetUniqueId() : 0;
}
} // namespace

// The index is clamped, not rejected: with ten points, 12 gives the last point and -3 the first.
// The point's metres become centimetres, and the pose is lifted 96 cm above it.
FTransform AKorvathEnvironment::RecoveryTransform(std::int32_t Index) const
{
    const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(GetCourseLayout());
    if (Points.empty())
    {
        // A course without recovery points still gets a usable pose: the origin, at the same lift
        // of 96 cm.
        return FTransform(FVector(0.0, 0.0, 96.0));
    }
    const std::int32_t Last = static_cast<std::int32_t>(Points.size()) - 1;
    const std::int32_t I = Index > Last ? Last : (Index < 0 ? 0 : Index);
    const FKorvathRecoveryPoint& Point = Points[static_cast<std::size_t>(I)];
    return FTransform(FRotator(0.0, Point.YawDegrees, 0.0),
                      FVector(Point.X * 100.0, Point.Y * 100.0, Point.Z * 100.0 + 96.0));
}

std::string AKorvathEnvironment::GetSectorNameAt(const FVector& Location) const
{
    const FKorvathCourseLayout& Layout = GetCourseLayout();
    const FKorvathCenterlineFrame Frame =
        ProjectOntoCenterline(Layout, Location.X / 100.0, Location.Y / 100.0, Location.Z / 100.0);
    // A location counts as on the track up to half a metre beyond the road's edge: on a 6 m wide
    // road, 3.5 m from the centreline. Written as a negated comparison so that a distance that is
    // not a number also counts as off the track.
    if (Frame.SegmentIndex < 0 || !(Frame.LateralDistance <= Frame.Width * 0.5 + 0.5))
    {
        return Localize("Explanada libre / regreso al circuito");
    }
    return Localize(GetSegmentSectionName(Layout, Frame.SegmentIndex));
}

// Writes every sign's text again from the source text kept at the first search. It can be called
// repeatedly, since it never parses a text that it has already numbered or localized.
void AKorvathEnvironment::NumberSectorSigns()
{
    const FKorvathCourseSurface& Model = EnsureTrackModel();
    // The search runs only while the list is empty. Repeating it later would take the finished
    // texts, such as a number with a name, for source texts.
    if (SectorSigns.empty())
    {
        const std::int32_t SectionCount = GetTrackSectionCount(Model);
        std::vector<UTextRenderComponent*> Texts;
        GetComponents(Texts);
        for (UTextRenderComponent* Text : Texts)
        {
            FKorvathSectorSign Sign;
            Sign.Text = Text;
            Sign.SourceText = Text->GetText();
            Sign.Section = ParseSectorSignSection(Sign.SourceText, SectionCount);
            SectorSigns.push_back(std::move(Sign));
        }
    }
    const FKorvathCourseLayout& Layout = Model.Layout != nullptr ? *Model.Layout : GetExhibitionLayout();
    for (const FKorvathSectorSign& Sign : SectorSigns)
    {
        UTextRenderComponent* Text = Sign.Text.Get();
        // The sign is held by a weak reference, so a component destroyed since the search is
        // passed over and its entry stays in the list.
        if (Text == nullptr)
        {
            continue;
        }
        // A negative section means that the source text names no section; such a sign is localized
        // but gets no number.
        if (Sign.Section < 0)
        {
            Text->SetText(Localize(Sign.SourceText));
            continue;
        }
        const std::string Name = Localize(GetCourseSectionName(Layout, Sign.Section));
        char Number[16];
        // Sections count from 0 and the signs from 1, so section 4 is shown as "5 / " followed by
        // its name.
        std::snprintf(Number, sizeof(Number), "%d / ", static_cast<int>(Sign.Section + 1));
        Text->SetText(Number + Name);
    }
}

// Reports the texts as they stand on the components now, not the stored source texts. The list is
// empty until NumberSectorSigns has found the signs, and destroyed signs are left out, so a
// position here need not match one in SectorSigns.
FJsonObject AKorvathEnvironment::BuildSignTextsJson() const
{
    std::vector<FJsonValue> Texts;
    for (const FKorvathSectorSign& Sign : SectorSigns)
    {
        if (const UTextRenderComponent* Text = Sign.Text.Get())
        {
            Texts.push_back(FJsonValue::MakeString(Text->GetText()));
        }
    }
    FJsonObject Object;
    Object.SetArrayField("texts", std::move(Texts));
    return Object;
}

// Both outputs are reset first, so nothing from an earlier call survives. The floor is reported
// separately from the road and terrain bodies, and 0 means that no suitable floor body was found.
void AKorvathEnvironment::GatherGroundBodies(std::vector<std::uint64_t>& OutRoadBodies,
                                             std::uint64_t& OutFloorBody) const
{
    OutRoadBodies.clear();
    OutFloorBody = 0;
    const auto Gather = [&](const UProceduralMeshComponent* Component)
    {
        // A road or terrain part that is moved, turned or scaled is left out, since its mesh
        // coordinates would no longer be world coordinates.
        if (Component == nullptr || !IsIdentityTransform(Component->GetComponentTransform()))
        {
            return;
        }
        if (const std::uint64_t Id = BodyId(Component); Id != 0)
        {
            OutRoadBodies.push_back(Id);
        }
    };
    Gather(Road);
    for (const UProceduralMeshComponent* Part : TerrainParts)
    {
        Gather(Part);
    }
    if (Floor == nullptr)
    {
        return;
    }
    const FTransform& Pose = Floor->GetComponentTransform();
    const FRotator Rotation = Pose.Rotator();
    const FVector& Scale = Pose.GetScale3D();
    // The floor counts only in its standard pose. With a 1 m cube as its mesh, that is a slab 20
    // cm thick centred at -10 cm, whose top is at height 0. Angles are normalized first, so 360
    // degrees passes as 0. The X and Y position is not tested.
    const bool bStandard =
        IsNear(FRotator::NormalizeAxis(Rotation.Pitch), 0.0) && IsNear(FRotator::NormalizeAxis(Rotation.Yaw), 0.0) &&
        IsNear(FRotator::NormalizeAxis(Rotation.Roll), 0.0) && IsNear(Pose.GetTranslation().Z, -10.0) &&
        IsNear(Scale.X, 10000.0) && IsNear(Scale.Y, 10000.0) && IsNear(Scale.Z, 0.2);
    if (bStandard)
    {
        OutFloorBody = BodyId(Floor);
    }
}

std::vector<FBox> AKorvathEnvironment::GetObstacleBoxes() const
{
    std::vector<FBox> Boxes;
    for (const UProceduralMeshComponent* Rock : PracticeRocks)
    {
        if (Rock != nullptr)
        {
            // The box stays aligned with the world axes and encloses the transformed bounds, so
            // for a turned rock it is larger than the rock itself.
            const FBox Bounds = Rock->GetLocalBounds().TransformBy(Rock->GetComponentTransform());
            Boxes.emplace_back(Bounds.Min, Bounds.Max);
        }
    }
    return Boxes;
}

void AKorvathEnvironment::RunMaterialPrecache()
{
    // One run per actor: later calls leave the counts and the time of the first run as they are.
    if (PrecacheRuns != 0)
    {
        return;
    }
    PrecacheRuns = 1;
    const double Start = FPlatformTime::Seconds();
    std::vector<const UMaterialInterface*> Materials;
    const auto Collect = [&](const UProceduralMeshComponent* Component)
    {
        if (Component == nullptr)
        {
            return;
        }
        const std::int32_t Slots = FMaterialSlots::GetNumMaterials(Component);
        for (std::int32_t Slot = 0; Slot < Slots; ++Slot)
        {
            const UMaterialInterface* Material = FMaterialSlots::GetMaterial(Component, Slot);
            // Keeps each material once, in the order found. A material shared by the road and
            // three terrain parts counts as one.
            if (Material != nullptr && std::find(Materials.begin(), Materials.end(), Material) == Materials.end())
            {
                Materials.push_back(Material);
            }
        }
    };
    Collect(Road);
    for (const UProceduralMeshComponent* Part : TerrainParts)
    {
        Collect(Part);
    }
    PrecacheMaterials = static_cast<std::int32_t>(Materials.size());
    PrecacheCompleteMaterials = PrecacheMaterials;
    // Ready means that at least one material was found. After an empty run it stays false, because
    // the guard above stops a second attempt.
    bPrecacheReady = PrecacheMaterials > 0;
    PrecacheMilliseconds = (FPlatformTime::Seconds() - Start) * 1000.0;
}

std::shared_ptr<const FJsonObject> AKorvathEnvironment::BuildMaterialPrecacheReport() const
{
    auto Report = std::make_shared<FJsonObject>();
    Report->SetBoolField("ready", bPrecacheReady);
    Report->SetStringField("mode", "cooked");
    Report->SetIntegerField("runs", PrecacheRuns);
    Report->SetIntegerField("materials", PrecacheMaterials);
    Report->SetIntegerField("completeMaterials", PrecacheCompleteMaterials);
    // This field and the next are constants, not measurements: the run only lists materials and
    // requests no compilation.
    Report->SetIntegerField("compilationRequests", 0);
    Report->SetBoolField("compiledResourcesChecked", false);
    Report->SetNumberField("milliseconds", PrecacheMilliseconds);
    return Report;
}
