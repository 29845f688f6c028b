/*
 * Stores a procedural mesh as numbered sections and keeps their collision and change counters in
 * step. New geometry is copied or written into a section record, passes through
 * FPreparedMeshSection::Prepare and lands in StorePreparedSection, which fills the same slot of
 * Sections, Cooked and SectionRevisions; these three arrays must keep equal lengths. The physics
 * body is brought up to date separately: after Cooked changes, a registered component has to call
 * RefreshCollisionShapes. Pipeline state precaching works from the material slots, not from the
 * sections.
 */
#include "Engine/Scene/ProceduralMeshComponent.h"

#include "Engine/Scene/MaterialSlots.h"

#include <algorithm>
#include <utility>

void UProceduralMeshComponent::CreateMeshSection_LinearColor(
    std::int32_t SectionIndex, std::span<const FVector> Positions, std::span<const std::int32_t> Triangles,
    std::span<const FVector> Normals, std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors,
    std::span<const FProcMeshTangent> Tangents, bool bCreateCollision)
{
    if (SectionIndex < 0)
    {
        return;
    }
    StoreMeshSection(SectionIndex, Positions, Triangles, Normals, UV0, Colors, Tangents, bCreateCollision);
    // Shapes are refreshed even when the new section has no collision, because the section it
    // replaced may have had some.
    if (IsRegistered())
    {
        RefreshCollisionShapes();
    }
}

void UProceduralMeshComponent::StoreMeshSection(std::int32_t SectionIndex, std::span<const FVector> Positions,
                                                std::span<const std::int32_t> Triangles,
                                                std::span<const FVector> Normals, std::span<const FVector2D> UV0,
                                                std::span<const FLinearColor> Colors,
                                                std::span<const FProcMeshTangent> Tangents, bool bCreateCollision)
{
    FProcMeshSection Section = CopySectionStreams(Positions, Triangles, Normals, UV0, Colors, Tangents);
    // The copy is moved through Prepare into the slot, so the caller's streams are copied only
    // once.
    StorePreparedSection(SectionIndex, FPreparedMeshSection::Prepare(std::move(Section), bCreateCollision));
}

FProcMeshSection UProceduralMeshComponent::CopySectionStreams(
    std::span<const FVector> Positions, std::span<const std::int32_t> Triangles, std::span<const FVector> Normals,
    std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors, std::span<const FProcMeshTangent> Tangents)
{
    FProcMeshSection Section;
    Section.Positions.assign(Positions.begin(), Positions.end());
    Section.Triangles.assign(Triangles.begin(), Triangles.end());
    Section.Normals.assign(Normals.begin(), Normals.end());
    Section.UV0.assign(UV0.begin(), UV0.end());
    Section.Colors.assign(Colors.begin(), Colors.end());
    Section.Tangents.assign(Tangents.begin(), Tangents.end());
    return Section;
}

// SectionIndex must already be known to be non-negative: the casts would turn a negative one into
// a huge size.
void UProceduralMeshComponent::StorePreparedSection(std::int32_t SectionIndex, FPreparedMeshSection&& Prepared)
{
    // An index past the end grows all three arrays together: with one section stored, index 3
    // gives four slots, and slots 1 and 2 stay empty with revision 0.
    if (static_cast<std::size_t>(SectionIndex) >= Sections.size())
    {
        Sections.resize(static_cast<std::size_t>(SectionIndex) + 1);
        Cooked.resize(Sections.size());
        SectionRevisions.resize(Sections.size(), 0);
    }
    // The whole record is replaced, visibility included, so a section hidden earlier is shown
    // again unless the new record says otherwise.
    Sections[static_cast<std::size_t>(SectionIndex)] = std::move(Prepared.Section);
    Cooked[static_cast<std::size_t>(SectionIndex)] = FImplicitObject::MakeTriangleMesh(std::move(Prepared.Collision));
    // The shared counter is raised first, so the section gets a number that no section had before.
    SectionRevisions[static_cast<std::size_t>(SectionIndex)] = ++RenderStateRevision;
}

void UProceduralMeshComponent::RewriteMeshSection(std::int32_t SectionIndex,
                                                  const std::function<void(FProcMeshSection&)>& Write,
                                                  bool bCreateCollision)
{
    if (SectionIndex < 0)
    {
        return;
    }
    // From here until StorePreparedSection runs, the old slot has lost its streams but still holds
    // its former box and collision.
    FProcMeshSection Section = RecycleSectionStorage(SectionIndex);
    Write(Section);
    StorePreparedSection(SectionIndex, FPreparedMeshSection::Prepare(std::move(Section), bCreateCollision));
    if (IsRegistered())
    {
        RefreshCollisionShapes();
    }
}

FProcMeshSection UProceduralMeshComponent::RecycleSectionStorage(std::int32_t SectionIndex)
{
    FProcMeshSection Section;
    if (static_cast<std::size_t>(SectionIndex) >= Sections.size())
    {
        return Section;
    }
    FProcMeshSection& Old = Sections[static_cast<std::size_t>(SectionIndex)];
    // The move hands over the allocation, and clear() drops the elements but keeps the capacity.
    // The box and the flags are not carried over and start at their defaults.
    const auto Reuse = [](auto& To, auto& From)
    {
        To = std::move(From);
        To.clear();
    };
    Reuse(Section.Positions, Old.Positions);
    Reuse(Section.Normals, Old.Normals);
    Reuse(Section.UV0, Old.UV0);
    Reuse(Section.Colors, Old.Colors);
    Reuse(Section.Tangents, Old.Tangents);
    Reuse(Section.Triangles, Old.Triangles);
    return Section;
}

void UProceduralMeshComponent::CreateMeshSection(std::int32_t SectionIndex, std::span<const FVector> Positions,
                                                 std::span<const std::int32_t> Triangles,
                                                 std::span<const FVector> Normals, std::span<const FVector2D> UV0,
                                                 std::span<const FColor> Colors,
                                                 std::span<const FProcMeshTangent> Tangents, bool bCreateCollision)
{
    std::vector<FLinearColor> Linear;
    Linear.reserve(Colors.size());
    for (const FColor& Color : Colors)
    {
        // For example, 128 becomes about 0.502 and 255 becomes exactly 1; alpha is scaled in the
        // same way.
        Linear.emplace_back(Color.R / 255.0f, Color.G / 255.0f, Color.B / 255.0f, Color.A / 255.0f);
    }
    CreateMeshSection_LinearColor(SectionIndex, Positions, Triangles, Normals, UV0, Linear, Tangents, bCreateCollision);
}

bool UProceduralMeshComponent::UpdateMeshSection_LinearColor(
    std::int32_t SectionIndex, std::span<const FVector> Positions, std::span<const FVector> Normals,
    std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors, std::span<const FProcMeshTangent> Tangents)
{
    if (SectionIndex < 0 || static_cast<std::size_t>(SectionIndex) >= Sections.size())
    {
        return false;
    }
    FProcMeshSection& Section = Sections[static_cast<std::size_t>(SectionIndex)];
    const std::size_t Count = Section.Positions.size();
    // With four vertices stored, a stream of 0 or 4 elements passes and one of 3 is refused.
    auto Fits = [Count](std::size_t Size) { return Size == 0 || Size == Count; };
    // Every stream is checked before the first one is written, so a refused update leaves the
    // section as it was.
    if (!Fits(Positions.size()) || !Fits(Normals.size()) || !Fits(UV0.size()) || !Fits(Colors.size()) ||
        !Fits(Tangents.size()))
    {
        return false;
    }
    const bool bMoved = !Positions.empty();
    if (bMoved)
    {
        Section.Positions.assign(Positions.begin(), Positions.end());
        // The box depends on the positions alone, so the other streams never require a new one.
        Section.SectionLocalBox = ComputeMeshSectionBounds(Section.Positions);
    }
    if (!Normals.empty())
    {
        Section.Normals.assign(Normals.begin(), Normals.end());
    }
    if (!UV0.empty())
    {
        Section.UV0.assign(UV0.begin(), UV0.end());
    }
    if (!Colors.empty())
    {
        Section.Colors.assign(Colors.begin(), Colors.end());
    }
    if (!Tangents.empty())
    {
        Section.Tangents.assign(Tangents.begin(), Tangents.end());
    }
    // An accepted call counts as a change even if all its streams were empty.
    SectionRevisions[static_cast<std::size_t>(SectionIndex)] = ++RenderStateRevision;
    // Collision is cooked from positions and triangles, and triangles cannot change here, so only
    // new positions call for another cook.
    if (bMoved && Section.bEnableCollision)
    {
        CookSection(SectionIndex);
        if (IsRegistered())
        {
            RefreshCollisionShapes();
        }
    }
    return true;
}

void UProceduralMeshComponent::ClearMeshSection(std::int32_t SectionIndex)
{
    if (SectionIndex < 0 || static_cast<std::size_t>(SectionIndex) >= Sections.size())
    {
        return;
    }
    // Has to be read before the reset below, after which it would always be false.
    const bool bHadCollision = Cooked[static_cast<std::size_t>(SectionIndex)] != nullptr;
    // The slot itself stays, so higher section indices remain valid and GetNumSections does not
    // shrink.
    Sections[static_cast<std::size_t>(SectionIndex)] = FProcMeshSection();
    Cooked[static_cast<std::size_t>(SectionIndex)].reset();
    SectionRevisions[static_cast<std::size_t>(SectionIndex)] = ++RenderStateRevision;
    if (bHadCollision && IsRegistered())
    {
        RefreshCollisionShapes();
    }
}

void UProceduralMeshComponent::ClearAllMeshSections()
{
    Sections.clear();
    Cooked.clear();
    SectionRevisions.clear();
    // The counter is not reset, so a section created later gets a higher revision than any from
    // before the clear.
    ++RenderStateRevision;
    if (IsRegistered())
    {
        RefreshCollisionShapes();
    }
}

void UProceduralMeshComponent::SetMeshSectionVisible(std::int32_t SectionIndex, bool bVisible)
{
    if (SectionIndex >= 0 && static_cast<std::size_t>(SectionIndex) < Sections.size())
    {
        Sections[static_cast<std::size_t>(SectionIndex)].bSectionVisible = bVisible;
        // Only the overall counter moves: the vertices are unchanged, so the section's own
        // revision stays. Cooked is not touched either, so hiding a section does not remove its
        // collision.
        ++RenderStateRevision;
    }
}

bool UProceduralMeshComponent::IsMeshSectionVisible(std::int32_t SectionIndex) const
{
    const FProcMeshSection* Section = GetProcMeshSection(SectionIndex);
    return Section != nullptr && Section->bSectionVisible;
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(std::int32_t SectionIndex) const
{
    return SectionIndex >= 0 && static_cast<std::size_t>(SectionIndex) < Sections.size()
               ? &Sections[static_cast<std::size_t>(SectionIndex)]
               : nullptr;
}

std::uint64_t UProceduralMeshComponent::GetSectionRenderRevision(std::int32_t SectionIndex) const
{
    return SectionIndex >= 0 && static_cast<std::size_t>(SectionIndex) < SectionRevisions.size()
               ? SectionRevisions[static_cast<std::size_t>(SectionIndex)]
               : 0;
}

FBox UProceduralMeshComponent::GetLocalBounds() const
{
    FBox Bounds;
    for (const FProcMeshSection& Section : Sections)
    {
        // Empty and cleared sections have an invalid box and are skipped; hidden sections still
        // count.
        if (Section.SectionLocalBox.bIsValid)
        {
            Bounds += Section.SectionLocalBox;
        }
    }
    return Bounds;
}

// Cooks from the stored streams, so new positions must be written to the section before this is
// called. The caller also checks the index and refreshes the body's shapes.
void UProceduralMeshComponent::CookSection(std::int32_t SectionIndex)
{
    const FProcMeshSection& Section = Sections[static_cast<std::size_t>(SectionIndex)];
    Cooked[static_cast<std::size_t>(SectionIndex)] =
        Section.bEnableCollision
            ? FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Section.Positions, Section.Triangles))
            : nullptr;
}

void UProceduralMeshComponent::BuildCollisionShapes(std::vector<FPhysicsShape>& Out, const FVector& Scale) const
{
    for (const std::shared_ptr<const FImplicitObject>& Mesh : Cooked)
    {
        if (Mesh)
        {
            // The scale goes into the geometry itself, so the shape's own transform can be the
            // identity. A mesh for which no scaled geometry comes back adds no shape.
            if (auto Scaled = FImplicitObject::ApplyScale(Mesh, Scale))
            {
                Out.push_back(MakeShape(std::move(Scaled), FTransform::Identity));
            }
        }
    }
}

void UProceduralMeshComponent::CollectPSOPrecacheData(const FPSOPrecacheParams& BasePrecachePSOParams,
                                                      std::vector<FPSOPrecacheEntry>& OutEntries)
{
    // At least one entry is listed: with no materials set, slot 0 is still sent with a null
    // material.
    const std::int32_t Slots = std::max(FMaterialSlots::GetNumMaterials(this), 1);
    for (std::int32_t Slot = 0; Slot < Slots; ++Slot)
    {
        FPSOPrecacheEntry Entry;
        Entry.Material = FMaterialSlots::GetMaterial(this, Slot);
        Entry.VertexFactories = {LocalVertexFactoryName};
        Entry.Params = BasePrecachePSOParams;
        // Entries are appended, so whatever the caller already had in OutEntries is kept.
        OutEntries.push_back(std::move(Entry));
    }
}

void UProceduralMeshComponent::PrecachePSOs()
{
    FPSOPrecacheParams Params;
    Params.bCastShadow = bCastShadow;
    std::vector<FPSOPrecacheEntry> Entries;
    // This call is virtual, so a derived class's list is the one that gets submitted.
    CollectPSOPrecacheData(Params, Entries);
    // Overwrites the previous id, so IsPSOPrecaching follows this request only, even if an earlier
    // one is still queued.
    PSOPrecacheRequest = FPipelineStatePrecache::Submit(std::move(Entries));
}
