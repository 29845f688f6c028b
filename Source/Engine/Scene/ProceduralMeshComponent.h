// A mesh built by code from sections of vertices and triangles. A section made with collision is cooked at once
// (never in the background), so traces hit it the moment the call returns; updates re-cook it.
#pragma once

#include "Engine/Physics/PrimitiveComponent.h"
#include "Engine/Physics/TriangleMeshGeometry.h"
#include "Engine/Scene/PipelineStatePrecache.h"
#include "Engine/Scene/PreparedMeshSection.h"
#include "Engine/Scene/ProcMeshSection.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

class UProceduralMeshComponent : public UPrimitiveComponent
{
    DROVANE_CLASS(UProceduralMeshComponent, UPrimitiveComponent)

public:
    UProceduralMeshComponent() = default;

    // Creates or replaces the section at SectionIndex (>= 0). Streams other than Positions may be empty or as long
    // as Positions; Colors are taken as linear values.
    void CreateMeshSection_LinearColor(std::int32_t SectionIndex, std::span<const FVector> Positions,
                                       std::span<const std::int32_t> Triangles, std::span<const FVector> Normals,
                                       std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors,
                                       std::span<const FProcMeshTangent> Tangents, bool bCreateCollision);
    // The same with 8-bit colours, each channel divided by 255 (no sRGB decoding).
    void CreateMeshSection(std::int32_t SectionIndex, std::span<const FVector> Positions,
                           std::span<const std::int32_t> Triangles, std::span<const FVector> Normals,
                           std::span<const FVector2D> UV0, std::span<const FColor> Colors,
                           std::span<const FProcMeshTangent> Tangents, bool bCreateCollision);
    // As CreateMeshSection_LinearColor, with the section's collision already cooked from these Positions and
    // Triangles by BuildTriangleMesh (null: no collision), so that callers can cook many sections side by side.
    void CreateMeshSectionPrecooked(std::int32_t SectionIndex, std::span<const FVector> Positions,
                                    std::span<const std::int32_t> Triangles, std::span<const FVector> Normals,
                                    std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors,
                                    std::span<const FProcMeshTangent> Tangents,
                                    std::shared_ptr<const FTriangleMeshGeometry> Collision);
    // Creates or replaces the section at SectionIndex (>= 0) with one prepared on any thread, taking its streams
    // and collision over without a copy or a pass over its vertices.
    void CreateMeshSectionPrepared(std::int32_t SectionIndex, FPreparedMeshSection Prepared);
    // Creates or replaces the section at SectionIndex (>= 0) with the streams Write fills into the record it is
    // handed, prepared as CreateMeshSectionPrepared takes it. The record comes empty but keeps the storage of the
    // section it replaces, so that rewriting a section of about the same size allocates nothing; Write must not read
    // this component's sections.
    void RewriteMeshSection(std::int32_t SectionIndex, const std::function<void(FProcMeshSection&)>& Write,
                            bool bCreateCollision);
    // Replaces the streams of an existing section whose vertex count matches; an empty stream keeps the old one.
    // False for a missing section or a count mismatch.
    bool UpdateMeshSection_LinearColor(std::int32_t SectionIndex, std::span<const FVector> Positions,
                                       std::span<const FVector> Normals, std::span<const FVector2D> UV0,
                                       std::span<const FLinearColor> Colors,
                                       std::span<const FProcMeshTangent> Tangents);
    void ClearMeshSection(std::int32_t SectionIndex);
    void ClearAllMeshSections();
    void SetMeshSectionVisible(std::int32_t SectionIndex, bool bVisible);
    bool IsMeshSectionVisible(std::int32_t SectionIndex) const;

    // The number of section slots (a cleared slot below the last one still counts).
    std::int32_t GetNumSections() const { return static_cast<std::int32_t>(Sections.size()); }
    // nullptr for an index out of range.
    const FProcMeshSection* GetProcMeshSection(std::int32_t SectionIndex) const;
    // Union of the sections' boxes in component space (cm).
    FBox GetLocalBounds() const;

    // Whether the sections are drawn into the sun's shadow map; a glow shell over a lamp must not darken the lamp.
    void SetCastShadow(bool bCast) { bCastShadow = bCast; }
    bool GetCastShadow() const { return bCastShadow; }

    // Kept for call compatibility; cooking is always synchronous.
    bool bUseAsyncCooking = false;
    // Bumped whenever something the renderer draws changed.
    std::uint64_t GetRenderStateRevision() const { return RenderStateRevision; }
    // Changes whenever the section's vertices or triangles do (not when only its visibility does), and never
    // returns to an earlier value, so a renderer can keep the section's buffers until it changes; 0 out of range.
    std::uint64_t GetSectionRenderRevision(std::int32_t SectionIndex) const;

    void BuildCollisionShapes(std::vector<FPhysicsShape>& Out, const FVector& Scale) const override;

    // Lists the pipeline states this component's draws need: by default one entry per material slot (a null
    // material where the slot is empty: the renderer's built-in surface material) through the local vertex
    // factory, with BasePrecachePSOParams.
    virtual void CollectPSOPrecacheData(const FPSOPrecacheParams& BasePrecachePSOParams,
                                        std::vector<FPSOPrecacheEntry>& OutEntries);
    // Collects this component's pipeline states and queues them for the renderer.
    void PrecachePSOs();
    // The latest request made by PrecachePSOs has not been prepared yet.
    bool IsPSOPrecaching() const { return !FPipelineStatePrecache::IsComplete(PSOPrecacheRequest); }

private:
    // Replaces the section's data and cooks its collision when asked; the caller refreshes the body's shapes.
    void StoreMeshSection(std::int32_t SectionIndex, std::span<const FVector> Positions,
                          std::span<const std::int32_t> Triangles, std::span<const FVector> Normals,
                          std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors,
                          std::span<const FProcMeshTangent> Tangents, bool bCreateCollision);
    // The given streams as one section record, unchecked (preparing it drops the streams that do not fit).
    static FProcMeshSection CopySectionStreams(std::span<const FVector> Positions,
                                               std::span<const std::int32_t> Triangles,
                                               std::span<const FVector> Normals, std::span<const FVector2D> UV0,
                                               std::span<const FLinearColor> Colors,
                                               std::span<const FProcMeshTangent> Tangents);
    // Replaces the section's data and collision with Prepared's; the caller refreshes the body's shapes.
    void StorePreparedSection(std::int32_t SectionIndex, FPreparedMeshSection&& Prepared);
    // The section at SectionIndex taken out as a fresh record whose streams keep their storage (a new record past
    // the last section); the slot is refilled by StorePreparedSection.
    FProcMeshSection RecycleSectionStorage(std::int32_t SectionIndex);
    void CookSection(std::int32_t SectionIndex);

    std::vector<FProcMeshSection> Sections;
    std::vector<std::shared_ptr<const FImplicitObject>> Cooked; // parallel to Sections; null without collision
    std::vector<std::uint64_t> SectionRevisions;                // parallel to Sections: the RenderStateRevision
                                                                // that last changed the section's geometry
    std::uint64_t RenderStateRevision = 0;
    bool bCastShadow = true;
    std::uint64_t PSOPrecacheRequest = 0; // 0 before the first request
};
