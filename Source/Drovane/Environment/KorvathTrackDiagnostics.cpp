// The track measurement report: the order of its blocks, and the blocks that every track has (identity, visual
// quality, ground friction, practice rocks). Reads the built scene and the course model; changes nothing.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathSurfaceKind.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Environment/KorvathObstacleCourseDiagnostics.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Scene/PostProcessVolume.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"

// Out is filled in place, so the blocks share one set of field names. A block whose track kind or
// command line flag does not apply leaves its fields out altogether instead of writing zeros, so a
// reader has to test for their presence.
void AKorvathEnvironment::BuildTrackDiagnostics(FJsonObject& Out, const APlayerController* ProjectionController)
{
    WriteTrackIdentity(Out);
    WriteVisualQuality(Out);
    if (IsObstacleCourseTrack())
    {
        WriteKorvathObstacleCourseDiagnostics(*this, Out);
    }
    // The reference is used up to the last block, so a call added in between must not replace the
    // track model.
    const FKorvathCourseSurface& Model = EnsureTrackModel();
    if (Model.Layout->Kind == EKorvathCourseKind::BasicTest)
    {
        Out.SetObjectField("speedCircuit", BuildSpeedCircuitDiagnostics(Model));
    }
    WriteGroundFriction(Out);
    WritePracticeRocks(Out);
    if (FCommandLine::HasFlag("KorvathFixtureDiagnostics"))
    {
        AddFixtureProbeDiagnostics(Out);
    }
    if (FCommandLine::HasFlag("KorvathTrackDiagnostics"))
    {
        AddTrackSurfaceDiagnostics(Out, Model);
    }
    AddSceneLightingDiagnostics(Out, ProjectionController);
    Out.SetObjectField("arenaLighting", BuildArenaLightingDiagnostics(Model));
}

// The world and the vehicle are looked up at the moment of the call, so a probe belongs to the
// report being written and should not be kept for a later one. The group separates the traces of
// one kind of check from another; the track surface check passes its own.
FKorvathMeasurementProbe AKorvathEnvironment::MakeMeasurementProbe(EKorvathProbeGroup Group) const
{
    return FKorvathMeasurementProbe(GetWorld(), PlayerVehicle.Get(), Group);
}

void AKorvathEnvironment::WriteTrackIdentity(FJsonObject& Out)
{
    Out.SetStringField("trackId", GetTrackId());
    Out.SetStringField("trackName", GetTrackDisplayName());
    Out.SetNumberField("trackRecoveryCount", static_cast<double>(GetCourseRecoveryPoints(GetCourseLayout()).size()));
    Out.SetNumberField("trackStageCount", GetTrackSectionCount(EnsureTrackModel()));
    Out.SetNumberField("trackDressingComponents", static_cast<double>(Dressing.size()));
    // The road mesh is held apart from the terrain parts, hence the one added: five terrain parts
    // give 6.
    Out.SetNumberField("trackRoadComponents", static_cast<double>(TerrainParts.size() + 1));
}

// Without a post process volume the whole visualQuality object is missing, which tells "not
// measured" apart from a quality of 0.
void AKorvathEnvironment::WriteVisualQuality(FJsonObject& Out) const
{
    const APostProcessVolume* Volume = Post.Get();
    if (Volume == nullptr)
    {
        return;
    }
    const FPostProcessSettings& Settings = Volume->Settings;
    FJsonObject Quality;
    // A fixed text, not read from the volume; the fields after it come from the volume's settings.
    Quality.SetStringField("reflectionLighting", "HitLightingForReflections");
    Quality.SetNumberField("reflectionQuality", Settings.ReflectionQuality);
    Quality.SetNumberField("maxReflectionBounces", Settings.MaxReflectionBounces);
    Quality.SetNumberField("finalGatherQuality", Settings.FinalGatherQuality);
    Quality.SetBoolField("frontLayerGlassReflections", Settings.bFrontLayerTranslucencyReflections);
    Out.SetObjectField("visualQuality", std::move(Quality));
}

// Reports friction from three sources: the course's default sample for tires, the floor's physical
// material for rigid bodies, and the friction of surface 0 for the track. They are set in
// different places, so a change to one does not show in the others.
void AKorvathEnvironment::WriteGroundFriction(FJsonObject& Out) const
{
    Out.SetNumberField("apronTireFriction", MakeDefaultSurfaceSample(nullptr, 0.0, 0.0).Friction);
    const UPhysicalMaterial* FloorMaterial = Floor != nullptr ? Floor->GetPhysMaterialOverride() : nullptr;
    // -1 means that there is no floor or that it has no material override; a real friction of 0
    // stays distinguishable.
    Out.SetNumberField("apronRigidFriction", FloorMaterial != nullptr ? FloorMaterial->Friction : -1.0);
    Out.SetNumberField("trackConcreteFriction", GetSurfaceFriction(0));
}

void AKorvathEnvironment::WritePracticeRocks(FJsonObject& Out) const
{
    std::vector<FJsonValue> Stones;
    std::int32_t BlockingCount = 0;
    for (const UProceduralMeshComponent* Rock : PracticeRocks)
    {
        // Null entries are left out of the list and of the count, so count can be smaller than the
        // size of PracticeRocks.
        if (Rock == nullptr)
        {
            continue;
        }
        // The local box is carried into world space first, so the position, top and bottom include
        // the rock's placement and scale. They describe the box, not the exact surface of the
        // stone.
        const FBox Bounds = Rock->GetLocalBounds().TransformBy(Rock->GetComponentTransform());
        const FVector Centre = Bounds.GetCenter();
        const FVector Extent = Bounds.GetExtent();
        // A Block response alone says nothing while the rock has no body the vehicle could meet.
        const bool bBlocking =
            Rock->GetCollisionResponseToChannel(ECollisionChannel::PhysicsBody) == ECollisionResponse::Block &&
            Rock->HasPhysicsState();
        BlockingCount += bBlocking ? 1 : 0;
        FJsonObject Stone;
        Stone.SetNumberField("xM", Centre.X / 100.0);
        Stone.SetNumberField("yM", Centre.Y / 100.0);
        // Centre plus or minus the half height, from cm to m: a centre at 50 cm with an extent of
        // 150 cm gives a top of 2 m and a bottom of -1 m, that is, 1 m below zero height.
        Stone.SetNumberField("topM", (Centre.Z + Extent.Z) / 100.0);
        Stone.SetNumberField("bottomM", (Centre.Z - Extent.Z) / 100.0);
        Stone.SetBoolField("blockingCollision", bBlocking);
        Stones.push_back(FJsonValue::MakeObject(std::move(Stone)));
    }
    FJsonObject Rocks;
    // The rocks' design scale, kept for the report's readers; nothing measures it.
    Rocks.SetNumberField("scaleComparedTo067", 3);
    // The size has to be read before the list is moved into the object below, after which it can
    // no longer be relied on.
    Rocks.SetNumberField("count", static_cast<double>(Stones.size()));
    Rocks.SetNumberField("blockingCount", BlockingCount);
    Rocks.SetArrayField("stones", std::move(Stones));
    Out.SetObjectField("practiceRocks", std::move(Rocks));
}
