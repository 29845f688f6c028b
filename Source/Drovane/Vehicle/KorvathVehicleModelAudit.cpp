// The audit of the assembled body for the end-of-run report: parts and triangles, stray rear-lamp parts, the lamps'
// seats, materials, panes and lights, the tyre fit and arch clearance the refit gathered, the two-sided materials and,
// in the obstacle runs, how far the lowest visible vertex reaches below the ground plane.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathBodyMaterials.h"
#include "Drovane/Vehicle/KorvathLampSeating.h"
#include "Drovane/Vehicle/KorvathMeshSection.h"
#include "Drovane/Visual/KorvathBodyMeshTable.h"
#include "Engine/Scene/MaterialInterface.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <limits>
#include <string>

namespace
{
// Gathers counts and measurements of the assembled body into one JSON object and closes with a
// single "valid" verdict. Parts are looked up by exact name, and a part that is not found comes
// back as null. Some figures are members filled before this call, such as the arch, tyre and
// material failure counts; others are worked out here from BodyParts, the body mesh table and the
// live meshes. The method is const and only reports, so those members must be up to date when it
// is called.
const UPrimitiveComponent* FindBodyPart(const std::vector<UPrimitiveComponent*>& Parts, std::string_view Name)
{
    for (const UPrimitiveComponent* Part : Parts)
    {
        if (Part != nullptr && Part->GetName() == Name)
        {
            return Part;
        }
    }
    return nullptr;
}

// Only these profiles, matched without regard to case, turn on the vertex walk in BuildModelAudit
// and with it the ground condition of the verdict.
bool IsGroundMeasuredProfile(std::string_view Profile)
{
    for (const std::string_view Measured : {"ObstacleSide", "ObstacleRoof", "ObstacleRollover"})
    {
        if (KorvathText::EqualsIgnoreCase(Profile, Measured))
        {
            return true;
        }
    }
    return false;
}
} // namespace

FJsonObject AKorvathVehicle::BuildModelAudit() const
{
    FJsonObject Audit;
    Audit.SetStringField("model", "KorvathModern4x4");
    Audit.SetStringField("geometrySha256", BodyMeshTableSha256());
    Audit.SetIntegerField("bodyParts", BodyPartCount);
    Audit.SetIntegerField("bodyTriangles", BodyTriangleCount);

    std::int64_t OrphanRearLampParts = 0;
    std::int64_t RearStripParts = 0;
    for (const UPrimitiveComponent* Part : BodyParts)
    {
        if (Part == nullptr)
        {
            continue;
        }
        const std::string& Name = Part->GetName();
        // Matched by prefix and without regard to case, so numbered or suffixed names count too.
        // The strip names below must match exactly.
        OrphanRearLampParts += KorvathText::StartsWithIgnoreCase(Name, "RearLowerReflector") ? 1 : 0;
        RearStripParts += Name == "TailLightL" || Name == "TailLightR" ? 1 : 0;
    }
    Audit.SetIntegerField("orphanRearLampParts", OrphanRearLampParts);
    Audit.SetIntegerField("rearStripParts", RearStripParts);

    // Front left, front right, rear left, rear right.
    bool bLampsPassed = true;
    std::vector<FJsonValue> Assemblies;
    const UPrimitiveComponent* Shell = FindBodyPart(BodyParts, "WeldedBodyShell");
    for (const bool bRear : {false, true})
    {
        const double EndSign = bRear ? -1.0 : 1.0;
        // EndSign is 1 for the front and -1 for the rear. The shell's triangles are collected once
        // per end and shared by the left and right lamps.
        const std::vector<FKorvathFacingTriangle> BodyTriangles = CollectFacingTriangles(Shell, EndSign);
        for (const int Side : {-1, 1})
        {
            const char* Letter = Side < 0 ? "L" : "R";
            const std::string Lens = std::string(bRear ? "TailLight" : "ThinHeadlamp") + Letter;
            const std::string Housing = std::string(bRear ? "TailRecess" : "HeadHousing") + Letter;
            const std::string Halo = FormatPartName(bRear ? "ModernRearHalo%d" : "ModernFrontHalo%d", Side);
            FJsonObject Entry = BuildLampSeatingEntry(FindBodyPart(BodyParts, Lens), FindBodyPart(BodyParts, Housing),
                                                      FindBodyPart(BodyParts, Halo), BodyTriangles, EndSign);
            bool bPassed = false;
            // An entry without a "passed" field counts as failed. One failure settles the overall
            // result, yet the remaining assemblies are still built and listed.
            bLampsPassed = bLampsPassed && Entry.TryGetBoolField("passed", bPassed) && bPassed;
            Assemblies.push_back(FJsonValue::MakeObject(std::move(Entry)));
        }
    }
    FJsonObject LampMounts;
    LampMounts.SetBoolField("passed", bLampsPassed);
    LampMounts.SetArrayField("assemblies", std::move(Assemblies));
    Audit.SetObjectField("lampMounts", std::move(LampMounts));

    Audit.SetIntegerField("materialFailures", BodyMaterialFailures);
    // Two of the vehicle lights are not counted as roof lights, so the six the verdict asks for
    // give 4 here. The cast to a signed type comes before the subtraction so that a short list
    // gives a negative number instead of wrapping around.
    Audit.SetIntegerField("roofLightCount", static_cast<std::int64_t>(VehicleLights.size()) - 2);
    Audit.SetIntegerField("glassPanes", static_cast<std::int64_t>(GlassPanes.size()));
    Audit.SetNumberField("fittedTireRadiusM", FittedTireRadius);
    Audit.SetNumberField("fittedTireWidthM", FittedTireWidth);
    Audit.SetIntegerField("archSamples", ArchSamples);
    Audit.SetIntegerField("archPenetrations", ArchPenetrations);
    Audit.SetNumberField("minimumArchClearanceCm", MinimumArchClearanceCm);

    std::int64_t TwoSidedParts = 0;
    std::int64_t TwoSidedFailures = 0;
    // Goes through the table and not through BodyParts, so a two-sided part that was never built
    // is found as null and counted as a failure.
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        if (!IsTwoSidedBodyRole(Entry.Role))
        {
            continue;
        }
        ++TwoSidedParts;
        const UPrimitiveComponent* Part = FindBodyPart(BodyParts, Entry.Name);
        const UMaterialInterface* Material = Part != nullptr ? FMaterialSlots::GetMaterial(Part, 0) : nullptr;
        if (Material == nullptr || !Material->IsTwoSided())
        {
            ++TwoSidedFailures;
        }
    }
    Audit.SetIntegerField("twoSidedParts", TwoSidedParts);
    Audit.SetIntegerField("twoSidedFailures", TwoSidedFailures);

    const bool bGroundMeasured = IsGroundMeasuredProfile(TestProfile);
    double LowestZ = std::numeric_limits<double>::infinity();
    std::string LowestPart;
    std::int64_t IgnoredInvisible = 0;
    if (bGroundMeasured)
    {
        std::vector<UProceduralMeshComponent*> Meshes;
        // Takes in all of the vehicle's procedural meshes, not only those in BodyParts.
        GetComponents(Meshes);
        for (const UProceduralMeshComponent* Mesh : Meshes)
        {
            // Hidden meshes are counted but not measured, as they would lower the result without
            // being seen.
            if (!Mesh->IsVisible())
            {
                ++IgnoredInvisible;
                continue;
            }
            const FTransform& ToWorld = Mesh->GetComponentTransform();
            for (std::int32_t Index = 0; Index < Mesh->GetNumSections(); ++Index)
            {
                const FProcMeshSection* Section = Mesh->GetProcMeshSection(Index);
                if (Section == nullptr)
                {
                    continue;
                }
                for (const FVector& Position : Section->Positions)
                {
                    // World height in cm, with the ground plane taken as Z = 0.
                    const double Z = ToWorld.TransformPosition(Position).Z;
                    if (Z < LowestZ)
                    {
                        LowestZ = Z;
                        LowestPart = Mesh->GetName();
                    }
                }
            }
        }
    }
    // LowestZ is still infinite when no visible vertex was found; that case reports 0 and does not
    // count against the verdict.
    const bool bLowestMeasured = bGroundMeasured && LowestZ < std::numeric_limits<double>::infinity();
    Audit.SetBoolField("flatApronRestMeasured", bGroundMeasured);
    // A lowest vertex at -0.4 gives a penetration of 0.4; one at 3 is above the plane and gives 0.
    Audit.SetNumberField("groundPenetrationCm", bLowestMeasured ? std::max(-LowestZ, 0.0) : 0.0);
    Audit.SetStringField("lowestVisualPart", LowestPart);
    Audit.SetIntegerField("ignoredInvisibleMeshes", IgnoredInvisible);

    // The part, pane and light counts are exact, so adding or removing any of them in the model
    // means changing the numbers here as well. The ground test applies only when something was
    // measured: a lowest vertex at -0.6 cm passes, one at -1.0 fails. The orphan and strip counts
    // are reported but play no part in the verdict.
    const bool bValid = bLampsPassed && BodyPartCount == 152 && BodyTriangleCount > 30000 &&
                        BodyMaterialFailures == 0 && TwoSidedFailures == 0 && GlassPanes.size() == 6 &&
                        VehicleLights.size() == 6 && ArchPenetrations == 0 && (!bLowestMeasured || LowestZ > -1.0);
    Audit.SetBoolField("valid", bValid);
    return Audit;
}
