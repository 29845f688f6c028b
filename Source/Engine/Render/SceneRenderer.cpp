/*
 * Turns the shown components of a world into one frame of GL draws. Render sorts them into draw
 * items, lights, fog and text, derives exposure and lighting, lets CullItems decide what each pass
 * needs, then draws the shadow map, sky, solid surfaces, text, fog, volumes, translucent surfaces
 * and overlay. GPU buffers and text textures sit in caches keyed by pointer, which draw items
 * point into during the frame. Positions are taken relative to the view's origin, which keeps the
 * shaders' floats small near the camera. Initialize must have succeeded before Render, and the GL
 * context must be current for both and for Release.
 */
#include "Engine/Render/SceneRenderer.h"

#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Framework/Actor.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/ClipVolume.h"
#include "Engine/Render/GlHeaders.h"
#include "Engine/Render/RenderTarget.h"
#include "Engine/Render/Shaders.h"
#include "Engine/Render/ShadowReceiverMask.h"
#include "Engine/Render/VolumeMaterial.h"
#include "Engine/Scene/DirectionalLightComponent.h"
#include "Engine/Scene/ExponentialHeightFogComponent.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/InstancedStaticMeshComponent.h"
#include "Engine/Scene/LocalFogVolumeComponent.h"
#include "Engine/Scene/MaterialInterface.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/RenderConsoleVariables.h"
#include "Engine/Scene/SkyLightComponent.h"
#include "Engine/Scene/SpotLightComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"
#include "Engine/Scene/TextRenderComponent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace
{
// The material values a draw needs, copied out so that the draw loop asks no material object. The
// defaults are what a primitive without a material gets: opaque mid grey without glow.
struct FMaterialParameters
{
    FLinearColor BaseColor{0.5f, 0.5f, 0.5f, 1.0f};
    FLinearColor EmissiveColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Stays 0 unless the material's record names a scalar parameter and the material has a value
    // for it, so an emissive colour alone does not raise it.
    float EmissiveScale = 0.0f;
    float Roughness = 0.5f;
    bool bGlowFromCustomData = false;
    bool bTwoSided = false;
    // Not taken from the material: Render sets it for procedural sections that carry vertex
    // colours.
    bool bUseVertexColor = false;
    EBlendMode BlendMode = EBlendMode::Opaque;
};

// Works in layers, where the later one wins: the defaults, then the material's record, then the
// parameters read by name.
FMaterialParameters ResolveMaterial(const UMaterialInterface* Material)
{
    FMaterialParameters Parameters;
    if (Material == nullptr)
    {
        return Parameters;
    }
    if (const FMaterialRecord* Record = Material->GetRecord())
    {
        Parameters.BaseColor = Record->BaseColor;
        Parameters.EmissiveColor = Record->EmissiveColor;
        Parameters.Roughness = Record->Roughness;
        Parameters.bGlowFromCustomData = Record->bGlowFromCustomData;
        float Glow = 0.0f;
        if (!Record->EmissiveParameter.empty() && Material->GetScalarParameterValue(Record->EmissiveParameter, Glow))
        {
            Parameters.EmissiveScale = Glow;
        }
    }
    Parameters.BlendMode = Material->GetBlendMode();
    Parameters.bTwoSided = Material->IsTwoSided();
    FLinearColor Color;
    // Replaces the whole colour, alpha included, so it has to come before the opacity parameters,
    // which write only the alpha.
    if (Material->GetVectorParameterValue("BaseColor", Color))
    {
        Parameters.BaseColor = Color;
    }
    float Value = 0.0f;
    // Opacity hides GlassLightTransmission, which is asked for only when there is no Opacity. A
    // transmission of 0.5 gives an alpha of 1 - 0.9 * 0.5 = 0.55, and one of 1 still leaves 0.1.
    if (Material->GetScalarParameterValue("Opacity", Value))
    {
        Parameters.BaseColor.A = std::clamp(Value, 0.0f, 1.0f);
    }
    else if (Material->GetScalarParameterValue("GlassLightTransmission", Value))
    {
        // Glass lets the given share of light through; a little of it always shows.
        Parameters.BaseColor.A = 1.0f - 0.9f * std::clamp(Value, 0.0f, 1.0f);
    }
    return Parameters;
}

// The component's slot, else the material its mesh comes with.
const UMaterialInterface* SlotMaterial(const UPrimitiveComponent* Component, const UStaticMesh* Mesh)
{
    // Only slot 0 is asked, so a mesh component is drawn with a single material. The result is
    // null when the mesh has no default either, which ResolveMaterial accepts.
    const UMaterialInterface* Material = FMaterialSlots::GetMaterial(Component, 0);
    return Material != nullptr ? Material : FGeneratedMeshes::GetDefaultMaterial(Mesh);
}

// Looks at the component alone; Render has already skipped the components of hidden actors.
bool IsDrawn(const USceneComponent* Component)
{
    return Component->IsRegistered() && Component->IsVisible() && !Component->IsHiddenInGame();
}

// Matrices here work on row vectors, with the translation in row 3, so subtracting there equals a
// move by -Origin after scale and rotation. An object at X 100010 seen from X 100000 lands at X
// 10.
FMatrix RelativeTo(const FTransform& Transform, const FVector& Origin)
{
    FMatrix Matrix = Transform.ToMatrixWithScale();
    Matrix.M[3][0] -= Origin.X;
    Matrix.M[3][1] -= Origin.Y;
    Matrix.M[3][2] -= Origin.Z;
    return Matrix;
}

// Blends the colour channels and sets alpha to 1 whatever the inputs hold. T is not clamped: 0
// gives A, 1 gives B, and values outside that range run past them.
FLinearColor Mix(const FLinearColor& A, const FLinearColor& B, float T)
{
    return FLinearColor(A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, 1.0f);
}

FLinearColor Scale(const FLinearColor& Color, float Factor)
{
    return FLinearColor(Color.R * Factor, Color.G * Factor, Color.B * Factor, Color.A);
}

float SmoothStep(float Edge0, float Edge1, float X)
{
    const float T = std::clamp((X - Edge0) / (Edge1 - Edge0), 0.0f, 1.0f);
    return T * T * (3.0f - 2.0f * T);
}

// glUniform calls write to the program in use, not to the one passed in, so Program.Use must come
// first; the same holds for the two setters below. No transpose is asked for, so ToGlMatrix has to
// deliver the order GL expects.
void SetMatrix(FGlProgram& Program, const char* Name, const FMatrix& Matrix)
{
    const std::array<float, 16> Values = ToGlMatrix(Matrix);
    glUniformMatrix4fv(Program.Uniform(Name), 1, GL_FALSE, Values.data());
}

void SetColor3(FGlProgram& Program, const char* Name, const FLinearColor& Color)
{
    glUniform3f(Program.Uniform(Name), Color.R, Color.G, Color.B);
}

void SetVector3(FGlProgram& Program, const char* Name, const FVector& Vector)
{
    glUniform3f(Program.Uniform(Name), static_cast<float>(Vector.X), static_cast<float>(Vector.Y),
                static_cast<float>(Vector.Z));
}

// The value comes back as it was set, so callers that need a range clamp it themselves.
std::int32_t ReadIntVariable(const char* Name, std::int32_t Default)
{
    const FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name);
    return Variable != nullptr ? Variable->GetInt() : Default;
}

// The square is 12000 cm wide, so a map of 2048 texels spends about 5.9 cm on each. A larger value
// reaches further but makes shadow edges coarser.
constexpr double ShadowHalfSize = 6000.0;    // cm: half the side of the square the sun's shadow map covers
constexpr double ShadowDepthRange = 2.0e4;   // cm each way along the light
constexpr double ShadowBias = 3.0;           // cm along the light a surface may lie behind the map and stay lit
constexpr float SkyFogDistance = 1.0e6f;     // cm: how far the sky's fog is integrated
// Fixed whatever the text's size in the world: the quad stretches the bitmap, so large letters get
// softer, not more costly.
constexpr std::int32_t TextPixelHeight = 48; // pixels per line of rasterised world text
} // namespace

// One mesh with one material and one transform, for one frame. Render's gathering step fills the
// first half, CullItems the flags, ranges and bounds, and both passes then read it through
// DrawItemGeometry. Mesh is borrowed from the caches, so no cache entry may go away before the
// frame is drawn.
struct FSceneRenderer::FDrawItem
{
    FGpuMesh* Mesh = nullptr;
    bool bInstanced = false;
    FMatrix ComponentToRelativeWorld;
    FMaterialParameters Material;
    bool bCastShadow = true;
    // Measured to the component's location, not to its surface, so the sections of one procedural
    // mesh share the same value.
    double SortDistance = 0.0; // cm from the view origin, for translucent ordering
    // Instanced only: the instances to draw (component space) and each one's custom data float 0, uploaded once
    // the frame knows which of them the view or the shadow map can see.
    std::vector<FTransform> Instances;
    // Runs parallel to Instances: entry i belongs to instance i, so the two must be filtered
    // together.
    std::vector<float> InstanceCustomData;
    bool bInView = true;   // drawn in the view
    bool bInShadow = true; // drawn into the shadow map (when it casts one)
    // Culled, not instanced: the index ranges each pass draws, in FrameRanges (no ranges: the whole mesh).
    std::uint32_t ViewRangeFirst = 0;
    // Zero makes DrawItemGeometry draw the whole mesh, so an item culled down to no ranges must
    // have bInView cleared as well. The shadow count and bInShadow follow the same rule.
    std::uint32_t ViewRangeCount = 0;
    std::uint32_t ShadowRangeFirst = 0;
    std::uint32_t ShadowRangeCount = 0;
    // Culled: the first of the item's boxes in FrameBounds (cm, view-relative world), one per chunk, or one per
    // instance when instanced.
    std::uint32_t BoundsFirst = 0;
};

// The light and fog of one frame, in the form the uniforms take. The sun's radiance and the local
// lights' colours already include the exposure; the sky colours, ambient and fog do not.
struct FSceneRenderer::FFrameLighting
{
    bool bSun = false;
    bool bSunShadow = false;
    // Goes to the shaders even when there is no sun, so the default is a unit vector as well.
    FVector SunDirection{0.0, 0.0, -1.0}; // unit, the way the light travels
    FLinearColor SunRadiance = FLinearColor::Black;
    FLinearColor SunDisc = FLinearColor::Black;
    // Cosine of the angle from the sun's centre to the edge of its disc; 1 is a disc without size.
    float SunDiscCos = 1.0f;
    FMatrix RelativeWorldToShadow;
    FLinearColor Ambient = FLinearColor::Black;
    FLinearColor SkyZenith = FLinearColor::Black;
    FLinearColor SkyHorizon = FLinearColor::Black;
    std::int32_t LocalLightCount = 0;
    // The local light arrays pack two values per slot to save uniforms: xyz holds a position,
    // direction or colour, and the fourth float a radius or a cone cosine. Slots past
    // LocalLightCount stay zero.
    float LightPositionRadius[MaxLocalLights][4] = {};
    float LightDirectionCosOuter[MaxLocalLights][4] = {};
    float LightColorCosInner[MaxLocalLights][4] = {};
    bool bFog = false;
    float FogParameters[4] = {};
    FLinearColor FogColor = FLinearColor::Black;
    float FogStartDistance = 0.0f;
};

FSceneRenderer::FSceneRenderer() = default;

// Deletes GL objects, so the context they were made in must still be current when the renderer is
// destroyed.
FSceneRenderer::~FSceneRenderer()
{
    Release();
}

// Stops at the first program that fails and puts the stage's name before the compiler's message in
// Error. Programs built before the failure stay until Release.
bool FSceneRenderer::Initialize()
{
    RegisterRenderConsoleVariables();
    if (!SurfaceProgram.Build(SurfaceVertexShader, SurfaceFragmentShader))
    {
        Error = "surface shader: " + SurfaceProgram.GetError();
        return false;
    }
    if (!ShadowProgram.Build(ShadowVertexShader, ShadowFragmentShader))
    {
        Error = "shadow shader: " + ShadowProgram.GetError();
        return false;
    }
    if (!SkyProgram.Build(SkyVertexShader, SkyFragmentShader))
    {
        Error = "sky shader: " + SkyProgram.GetError();
        return false;
    }
    if (!TextProgram.Build(TextVertexShader, TextFragmentShader))
    {
        Error = "text shader: " + TextProgram.GetError();
        return false;
    }
    if (!FogVolumeProgram.Build(FogVolumeVertexShader, FogVolumeFragmentShader))
    {
        Error = "fog volume shader: " + FogVolumeProgram.GetError();
        return false;
    }
    if (!VolumePass.Initialize(Error))
    {
        return false;
    }
    // The sky triangle and the text quads have no vertex buffers, yet core GL refuses to draw
    // without a bound vertex array. The empty one fills that need.
    glGenVertexArrays(1, &EmptyVertexArray);
    glGenQueries(2, TimerQueries);
    return true;
}

// Needs the GL context current. Names go back to 0 at the end, so calling it twice, as an explicit
// Release followed by the destructor does, deletes nothing a second time.
void FSceneRenderer::Release()
{
    StaticMeshes.clear();
    ProceduralMeshes.clear();
    InstancedMeshes.clear();
    for (auto& [Component, Entry] : Texts)
    {
        // An entry whose text never had anything to draw holds texture 0, which glDeleteTextures
        // ignores.
        glDeleteTextures(1, &Entry.Texture);
    }
    Texts.clear();
    TextProgram.Release();
    FogVolumeProgram.Release();
    VolumePass.Release();
    SurfaceProgram.Release();
    ShadowProgram.Release();
    SkyProgram.Release();
    // The vertex array and the timer queries are made together at the end of Initialize, so one
    // test covers both. ShadowTexture stands for its framebuffer in the same way.
    if (EmptyVertexArray != 0)
    {
        glDeleteVertexArrays(1, &EmptyVertexArray);
        glDeleteQueries(2, TimerQueries);
    }
    if (ShadowTexture != 0)
    {
        glDeleteTextures(1, &ShadowTexture);
        glDeleteFramebuffers(1, &ShadowFramebuffer);
    }
    EmptyVertexArray = ShadowTexture = ShadowFramebuffer = 0;
    TimerQueries[0] = TimerQueries[1] = 0;
    ShadowSize = 0;
}

// Components showing the same mesh share one set of buffers. They are uploaded on first use and
// kept until Release without being compared with the mesh again, so RenderData has to be final
// before the mesh is first drawn. The buffers sit behind a unique_ptr, so the returned pointer
// survives growth of the map.
FGpuMesh* FSceneRenderer::GetStaticMeshBuffers(const UStaticMesh* Mesh)
{
    std::unique_ptr<FGpuMesh>& Slot = StaticMeshes[Mesh];
    if (!Slot)
    {
        Slot = std::make_unique<FGpuMesh>();
        const FMeshRenderData& Data = Mesh->RenderData;
        Slot->Upload(Data.Positions, Data.Normals, Data.Colors, Data.Indices);
        ++FrameMeshUploads;
    }
    return Slot.get();
}

// Brings a component's section buffers up to date in two steps: the component's revision tells
// whether to look at all, and each section's own revision tells whether it is uploaded.
FSceneRenderer::FProceduralEntry& FSceneRenderer::GetProceduralEntry(UProceduralMeshComponent* Component)
{
    FProceduralEntry& Entry = ProceduralMeshes[Component];
    // The key is a bare pointer, and a new component can be given the address of a destroyed one.
    // The stored handle then no longer resolves to it, and the old buffers are dropped instead of
    // being shown for the wrong component.
    if (Entry.Component.Get() != Component)
    {
        Entry = FProceduralEntry();
        Entry.Component = Component;
    }
    if (Entry.Revision != Component->GetRenderStateRevision())
    {
        // Only the sections whose geometry changed go to the GPU again; a visibility switch uploads nothing.
        const auto Count = static_cast<std::size_t>(Component->GetNumSections());
        Entry.Sections.resize(Count);
        // All bits set marks a slot that has never been uploaded. Existing slots keep their
        // revision, and a smaller count drops the buffers past the end.
        Entry.SectionRevisions.resize(Count, ~0ull);
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            const auto SectionIndex = static_cast<std::int32_t>(Index);
            const std::uint64_t Revision = Component->GetSectionRenderRevision(SectionIndex);
            if (Entry.Sections[Index] && Entry.SectionRevisions[Index] == Revision)
            {
                continue;
            }
            const FProcMeshSection* Section = Component->GetProcMeshSection(SectionIndex);
            if (!Entry.Sections[Index])
            {
                Entry.Sections[Index] = std::make_unique<FGpuMesh>();
            }
            Entry.Sections[Index]->Upload(Section->Positions, Section->Normals, Section->Colors, Section->Triangles);
            Entry.SectionRevisions[Index] = Revision;
            ++FrameMeshUploads;
        }
        Entry.Revision = Component->GetRenderStateRevision();
    }
    return Entry;
}

// Each component gets its own copy of the mesh, unlike GetStaticMeshBuffers, because
// UploadInstances stores the instances in the same FGpuMesh; two components sharing one would
// overwrite each other's. The component's mesh must not be null, which Render checks first.
FSceneRenderer::FInstancedEntry& FSceneRenderer::GetInstancedEntry(UInstancedStaticMeshComponent* Component)
{
    FInstancedEntry& Entry = InstancedMeshes[Component];
    const UStaticMesh* Mesh = Component->GetStaticMesh();
    if (Entry.Component.Get() != Component || Entry.Mesh != Mesh || !Entry.Buffers)
    {
        Entry = FInstancedEntry();
        Entry.Component = Component;
        Entry.Mesh = Mesh;
        Entry.Buffers = std::make_unique<FGpuMesh>();
        const FMeshRenderData& Data = Mesh->RenderData;
        Entry.Buffers->Upload(Data.Positions, Data.Normals, Data.Colors, Data.Indices);
        ++FrameMeshUploads;
    }
    return Entry;
}

// Rasterises the text only when the component's revision has moved. It may bind a texture on the
// active unit, so the caller has to select a unit whose binding it can lose.
FSceneRenderer::FTextEntry& FSceneRenderer::GetTextEntry(UTextRenderComponent* Component)
{
    FTextEntry& Entry = Texts[Component];
    if (Entry.Component.Get() != Component)
    {
        // Only the revision is reset when the address now belongs to another component: the
        // texture name is kept and refilled below, so it does not leak.
        Entry.Component = Component;
        Entry.Revision = ~0ull;
    }
    if (Entry.Revision != Component->GetRenderStateRevision())
    {
        Entry.Revision = Component->GetRenderStateRevision();
        const FTextBitmap Bitmap = TextRasterizer.Rasterize(Component->GetText(), TextPixelHeight);
        // An aspect of 0 marks text with nothing to draw, which DrawTexts skips, and keeps an
        // empty bitmap out of the division. A bitmap of 192 x 48 gives 4.
        Entry.Aspect = Bitmap.Coverage.empty() ? 0.0 : static_cast<double>(Bitmap.Width) / Bitmap.Height;
        if (Entry.Aspect > 0.0)
        {
            if (Entry.Texture == 0)
            {
                glGenTextures(1, &Entry.Texture);
            }
            glBindTexture(GL_TEXTURE_2D, Entry.Texture);
            // Rows hold one byte per pixel with no padding. Under GL's default alignment of 4, a
            // bitmap 50 pixels wide would be read as if its rows were 52 bytes long.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Bitmap.Width, Bitmap.Height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         Bitmap.Coverage.data());
            // The default minifying filter wants mipmaps, and none are made, so without this the
            // texture would count as incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    return Entry;
}

// Draws each text as one blended quad over the solid surfaces. Depth testing stays as Render set
// it, so walls hide text, but no depth is written. Texture unit 0, depth writes and blending are
// put back at the end; face culling is left on.
void FSceneRenderer::DrawTexts(const std::vector<UTextRenderComponent*>& Components, const FSceneView& View,
                               const FFrameLighting& Lighting, FSceneRenderStatistics& Statistics)
{
    if (Components.empty())
    {
        return;
    }
    TextProgram.Use();
    SetMatrix(TextProgram, "RelativeWorldToClip", View.GetRelativeWorldToClip());
    glUniform1i(TextProgram.Uniform("bFog"), Lighting.bFog ? 1 : 0);
    glUniform4fv(TextProgram.Uniform("FogParameters"), 1, Lighting.FogParameters);
    SetColor3(TextProgram, "FogColor", Lighting.FogColor);
    glUniform1f(TextProgram.Uniform("FogStartDistance"), Lighting.FogStartDistance);
    glUniform1f(TextProgram.Uniform("CameraZ"), static_cast<float>(View.Origin.Z));
    glUniform1i(TextProgram.Uniform("Glyphs"), 1);
    // Selected before GetTextEntry can bind anything. On unit 0 a glyph texture would replace the
    // shadow map, which the translucent surfaces drawn later still look up.
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glBindVertexArray(EmptyVertexArray);
    for (UTextRenderComponent* Component : Components)
    {
        const FTextEntry& Entry = GetTextEntry(Component);
        if (Entry.Aspect <= 0.0)
        {
            continue;
        }
        const double Height = Component->GetWorldSize() * Component->GetYScale();
        // Height already contains the Y scale, so it is divided out before the X scale counts. A
        // world size of 20 with scales X 1 and Y 2 and an aspect of 4 gives a height of 40 and a
        // width of 40 * 4 * 1 / 2 = 80.
        const double Width = Height * Entry.Aspect * Component->GetXScale() / Component->GetYScale();
        double Start = 0.0; // y of the text's first letter: the text runs towards -Y
        // The quad reaches from Start down to Start - Width, so centred text 80 wide runs from Y
        // 40 to Y -40.
        switch (Component->GetHorizontalAlignment())
        {
        case EHorizTextAligment::Left:
            Start = 0.0;
            break;
        case EHorizTextAligment::Center:
            Start = Width * 0.5;
            break;
        case EHorizTextAligment::Right:
            Start = Width;
            break;
        }
        // Top is the upper edge of the quad above the component: 0 hangs the text below it, the
        // full height stands it on top.
        double Top = 0.0;
        switch (Component->GetVerticalAlignment())
        {
        case EVerticalTextAligment::TextTop:
        case EVerticalTextAligment::QuadTop:
            Top = 0.0;
            break;
        case EVerticalTextAligment::TextCenter:
            Top = Height * 0.5;
            break;
        case EVerticalTextAligment::TextBottom:
            Top = Height;
            break;
        }
        // The component's scale is part of this matrix, so it applies on top of the world size and
        // the X and Y scales.
        SetMatrix(TextProgram, "ComponentToRelativeWorld", RelativeTo(Component->GetComponentTransform(), View.Origin));
        glUniform4f(TextProgram.Uniform("QuadRect"), static_cast<float>(Start), static_cast<float>(Top),
                    static_cast<float>(Width), static_cast<float>(Height));
        SetColor3(TextProgram, "TextColor", FLinearColor(Component->GetTextRenderColor()));
        glBindTexture(GL_TEXTURE_2D, Entry.Texture);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++Statistics.DrawCalls;
        Statistics.Primitives += 2;
    }
    glActiveTexture(GL_TEXTURE0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws a cube around each volume's sphere and hands the sphere and its extinction values to the
// shader for the pixels it covers. It relies on the depth test Render switched on, and resets
// culling to back faces, depth writes to on and blending to off for the passes after it.
void FSceneRenderer::DrawFogVolumes(const std::vector<const ULocalFogVolumeComponent*>& Volumes, const FSceneView& View,
                                    const FFrameLighting& Lighting, FSceneRenderStatistics& Statistics)
{
    const UStaticMesh* Cube = UStaticMesh::Find("/Engine/BasicShapes/Cube");
    if (Volumes.empty() || Cube == nullptr)
    {
        return;
    }
    FGpuMesh* Proxy = GetStaticMeshBuffers(Cube);
    // The sun's and the sky's light reaching the dust; it scatters about half of the sun towards the viewer.
    const FLinearColor Light(Lighting.SunRadiance.R * 0.5f + Lighting.Ambient.R * 2.0f,
                             Lighting.SunRadiance.G * 0.5f + Lighting.Ambient.G * 2.0f,
                             Lighting.SunRadiance.B * 0.5f + Lighting.Ambient.B * 2.0f, 1.0f);
    FogVolumeProgram.Use();
    SetMatrix(FogVolumeProgram, "RelativeWorldToClip", View.GetRelativeWorldToClip());
    // Without a sun the sky's ambient goes in as it is, not doubled as in the sum above.
    SetColor3(FogVolumeProgram, "Lighting", Lighting.bSun ? Light : Lighting.Ambient);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT); // the back faces, so the volume still draws with the camera inside it
    for (const ULocalFogVolumeComponent* Volume : Volumes)
    {
        const double Radius = Volume->GetWorldRadius();
        if (Radius <= 0.0)
        {
            continue;
        }
        const FVector Center = Volume->GetComponentLocation() - View.Origin;
        // The division takes the cube to reach 50 cm from its centre each way: a radius of 300
        // gives a scale of 6 and so a half side of 300. The scale comes first, so it does not
        // stretch the offset to the centre.
        const FMatrix Bounds = FMatrix::MakeScale(FVector(Radius / 50.0)) * FMatrix::MakeTranslation(Center);
        SetMatrix(FogVolumeProgram, "ComponentToRelativeWorld", Bounds);
        glUniform4f(FogVolumeProgram.Uniform("SphereCenterRadius"), static_cast<float>(Center.X),
                    static_cast<float>(Center.Y), static_cast<float>(Center.Z), static_cast<float>(Radius));
        glUniform4f(FogVolumeProgram.Uniform("Extinction"), Volume->GetRadialFogExtinction(),
                    Volume->GetHeightFogExtinction(), Volume->GetHeightFogFalloff(), Volume->GetHeightFogOffset());
        SetColor3(FogVolumeProgram, "Albedo", Volume->GetFogAlbedo());
        SetColor3(FogVolumeProgram, "Emissive", Volume->GetFogEmissive());
        Proxy->Draw();
        ++Statistics.DrawCalls;
        ++Statistics.FogVolumes;
        Statistics.Primitives += static_cast<std::uint32_t>(Proxy->GetIndexCount() / 3);
    }
    // The translucent surfaces drawn later only switch culling on and off, so they depend on the
    // back faces being selected again here.
    glCullFace(GL_BACK);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Drops the entries whose component is gone. It has to run before the frame is gathered, because
// draw items point into the entries. Shared static mesh buffers are not touched. Texts are walked
// by hand because their entries hold a bare texture name that must be deleted first.
void FSceneRenderer::PruneCaches()
{
    std::erase_if(ProceduralMeshes, [](const auto& Pair) { return Pair.second.Component.Get() != Pair.first; });
    std::erase_if(InstancedMeshes, [](const auto& Pair) { return Pair.second.Component.Get() != Pair.first; });
    for (auto Iterator = Texts.begin(); Iterator != Texts.end();)
    {
        if (Iterator->second.Component.Get() != Iterator->first)
        {
            glDeleteTextures(1, &Iterator->second.Texture);
            Iterator = Texts.erase(Iterator);
        }
        else
        {
            ++Iterator;
        }
    }
}

// Blended materials cast no shadow, masked ones do. CullItems and DrawShadowMap both ask here, so
// an item given no shadow ranges is also one the shadow pass passes over.
bool FSceneRenderer::IsShadowCaster(const FDrawItem& Item)
{
    return Item.bCastShadow && Item.Material.BlendMode != EBlendMode::Translucent &&
           Item.Material.BlendMode != EBlendMode::Additive;
}

// Works in two loops. The first tests boxes against the view and notes the visible ones as shadow
// receivers; the second keeps a caster only if it lies in the shadow volume and its footprint
// meets a receiver's. The second needs the complete set of receivers, so the loops cannot be
// merged. It must run even with r.FrustumCulling at 0, because it also uploads the instances.
void FSceneRenderer::CullItems(std::vector<FDrawItem>& Items, const FSceneView& View, const FFrameLighting& Lighting,
                               FSceneRenderStatistics& Statistics)
{
    const auto Start = std::chrono::steady_clock::now();
    const bool bCull = ReadIntVariable("r.FrustumCulling", 1) != 0;
    const FClipVolume ViewVolume(View.GetRelativeWorldToClip());
    // Built even when there is no sun shadow and the matrix was never set; the tests against it
    // and the receiver mask are all behind bSunShadow.
    const FClipVolume ShadowVolume(Lighting.RelativeWorldToShadow);
    FShadowReceiverMask Receivers(Lighting.RelativeWorldToShadow, GetShadowMapSize());
    // Items store positions in these arrays, so they stay valid until the next call and may not be
    // cleared between culling and drawing.
    FrameRanges.clear();
    FrameBounds.clear();
    FrameFlags.clear();
    // Appends a chunk to the current item's ranges. Chunks of 300 indices starting at 0, 300 and
    // 900 become the ranges 0 to 600 and 900 to 1200. The test on Count keeps an item's first
    // chunk from being joined to the last range of the item before, which belongs to another mesh.
    const auto AddRange = [this](std::uint32_t& Count, const FGpuMesh::FChunk& Chunk)
    {
        // Neighbouring chunks draw as one call.
        if (Count > 0 && FrameRanges.back().FirstIndex + FrameRanges.back().IndexCount == Chunk.FirstIndex)
        {
            FrameRanges.back().IndexCount += Chunk.IndexCount;
            return;
        }
        FrameRanges.push_back({Chunk.FirstIndex, Chunk.IndexCount});
        ++Count;
    };

    // The view first: what it draws is where the shadow map is looked up.
    for (FDrawItem& Item : Items)
    {
        const bool bCaster = Lighting.bSunShadow && IsShadowCaster(Item);
        Item.BoundsFirst = static_cast<std::uint32_t>(FrameBounds.size());
        if (!bCull)
        {
            // With culling off, the range counts stay 0, which draws whole meshes, and no boxes
            // are stored; the second loop skips the item for that reason.
            Item.bInView = true;
            Item.bInShadow = bCaster;
            continue;
        }
        if (Item.bInstanced)
        {
            Item.bInView = false;
            for (const FTransform& Instance : Item.Instances)
            {
                // Row vectors apply the left matrix first: from instance to component space, then
                // to the view-relative world.
                const FBox Bounds =
                    Item.Mesh->GetBounds().TransformBy(Instance.ToMatrixWithScale() * Item.ComponentToRelativeWorld);
                const bool bInView = ViewVolume.Intersects(Bounds);
                // Stored for instances out of view as well, so that the second loop finds instance
                // i at BoundsFirst + i. An instance out of view may still cast a shadow into it.
                FrameBounds.push_back(Bounds);
                FrameFlags.push_back(bInView ? 1 : 0);
                Item.bInView = Item.bInView || bInView;
                if (bInView && Lighting.bSunShadow)
                {
                    Receivers.AddReceiver(Bounds, &ViewVolume);
                }
            }
            continue;
        }
        const FBox Bounds = Item.Mesh->GetBounds().TransformBy(Item.ComponentToRelativeWorld);
        Item.bInView = ViewVolume.Intersects(Bounds);
        // A first, rough answer; the second loop refines it once the receivers are known.
        Item.bInShadow = bCaster && ShadowVolume.Intersects(Bounds);
        if (!Item.bInView && !Item.bInShadow)
        {
            // No boxes are stored for this item. That is sound because the second loop reads boxes
            // only where bInShadow is set.
            continue;
        }
        const std::vector<FGpuMesh::FChunk>& Chunks = Item.Mesh->GetChunks();
        Item.ViewRangeFirst = static_cast<std::uint32_t>(FrameRanges.size());
        // Runs for an item that is only in the shadow volume too: its chunks get no view ranges,
        // but the second loop needs their boxes.
        for (const FGpuMesh::FChunk& Chunk : Chunks)
        {
            const FBox ChunkBounds =
                Chunks.size() == 1 ? Bounds : Chunk.Bounds.TransformBy(Item.ComponentToRelativeWorld);
            FrameBounds.push_back(ChunkBounds);
            const bool bChunkInView = Item.bInView && ViewVolume.Intersects(ChunkBounds);
            FrameFlags.push_back(bChunkInView ? 1 : 0);
            if (bChunkInView)
            {
                AddRange(Item.ViewRangeCount, Chunk);
                if (Lighting.bSunShadow)
                {
                    Receivers.AddReceiver(ChunkBounds, &ViewVolume);
                }
            }
        }
        // The box of the whole mesh can touch the view while each chunk's box misses it. Left set,
        // the flag with a count of 0 would draw the entire mesh.
        Item.bInView = Item.ViewRangeCount > 0;
    }

    // Then the casters: of those inside the shadow map's volume, the ones whose footprint meets a receiver's.
    std::vector<FTransform> Kept;
    std::vector<float> KeptCustomData;
    for (FDrawItem& Item : Items)
    {
        if (!bCull)
        {
            continue;
        }
        const bool bCaster = Lighting.bSunShadow && IsShadowCaster(Item);
        // Asks nothing about the view, so an object behind the camera still casts if its shadow
        // can fall on something visible.
        const auto Casts = [&](const FBox& Bounds)
        { return bCaster && ShadowVolume.Intersects(Bounds) && Receivers.Overlaps(Bounds); };
        if (Item.bInstanced)
        {
            // One buffer serves both passes, so it holds every instance that either of them needs; an instance
            // needed by one pass only draws nothing in the other.
            Kept.clear();
            KeptCustomData.clear();
            Item.bInShadow = false;
            for (std::size_t Index = 0; Index < Item.Instances.size(); ++Index)
            {
                const FBox& Bounds = FrameBounds[Item.BoundsFirst + Index];
                const bool bInShadow = Casts(Bounds);
                if (bInShadow || FrameFlags[Item.BoundsFirst + Index] != 0)
                {
                    Kept.push_back(Item.Instances[Index]);
                    KeptCustomData.push_back(Item.InstanceCustomData[Index]);
                }
                Item.bInShadow = Item.bInShadow || bInShadow;
            }
            // The item takes the filtered lists and its old storage moves to Kept, where the next
            // instanced item reuses it; hence the clear at the top of each round.
            Item.Instances.swap(Kept);
            Item.InstanceCustomData.swap(KeptCustomData);
            continue;
        }
        if (!Item.bInShadow)
        {
            continue;
        }
        const std::vector<FGpuMesh::FChunk>& Chunks = Item.Mesh->GetChunks();
        // View ranges were all added in the first loop, so an item's shadow ranges lie side by
        // side too, and a first index with a count describes them.
        Item.ShadowRangeFirst = static_cast<std::uint32_t>(FrameRanges.size());
        for (std::size_t Index = 0; Index < Chunks.size(); ++Index)
        {
            if (Casts(FrameBounds[Item.BoundsFirst + Index]))
            {
                AddRange(Item.ShadowRangeCount, Chunks[Index]);
            }
        }
        Item.bInShadow = Item.ShadowRangeCount > 0;
    }
    // Taken before the uploads below, so CullMs covers the tests alone.
    Statistics.CullMs =
        static_cast<float>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    // Needed whether or not culling ran. An item left without instances has both flags cleared by
    // then, so it is not drawn.
    for (FDrawItem& Item : Items)
    {
        if (Item.bInstanced)
        {
            Item.Mesh->UploadInstances(Item.Instances, Item.InstanceCustomData);
        }
    }
}

// Issues the draw calls for one pass; the caller has already set the program, matrix and material.
// Instanced items draw the same instances in both passes. Primitives are triangles: 36 indices
// with 10 instances count as 120.
void FSceneRenderer::DrawItemGeometry(const FDrawItem& Item, bool bShadowPass, std::uint32_t& DrawCalls,
                                      std::uint32_t& Primitives) const
{
    const FGpuMesh& Mesh = *Item.Mesh;
    if (Item.bInstanced)
    {
        Mesh.DrawInstanced();
        ++DrawCalls;
        Primitives +=
            static_cast<std::uint32_t>(Mesh.GetIndexCount() / 3) * static_cast<std::uint32_t>(Mesh.GetInstanceCount());
        return;
    }
    const std::uint32_t First = bShadowPass ? Item.ShadowRangeFirst : Item.ViewRangeFirst;
    const std::uint32_t Count = bShadowPass ? Item.ShadowRangeCount : Item.ViewRangeCount;
    if (Count == 0)
    {
        // Not culled: the whole mesh.
        Mesh.Draw();
        ++DrawCalls;
        Primitives += static_cast<std::uint32_t>(Mesh.GetIndexCount() / 3);
        return;
    }
    for (std::uint32_t Index = First; Index < First + Count; ++Index)
    {
        Mesh.DrawRange(FrameRanges[Index].FirstIndex, FrameRanges[Index].IndexCount);
        ++DrawCalls;
        Primitives += static_cast<std::uint32_t>(FrameRanges[Index].IndexCount / 3);
    }
}

// Both the receiver mask and the shadow map take their size from here, so culling works at the
// map's resolution. A setting of 8192 becomes 4096; values in between are not rounded to a power
// of two.
std::int32_t FSceneRenderer::GetShadowMapSize()
{
    return std::clamp(ReadIntVariable("r.Shadow.MaxResolution", 2048), 256, 4096);
}

// Draws the depth of the casters as seen along the sun's light. CullItems must have run, and the
// call leaves its own framebuffer and viewport bound, so the caller has to bind its target
// afterwards.
void FSceneRenderer::DrawShadowMap(const std::vector<FDrawItem>& Items, const FFrameLighting& Lighting,
                                   FSceneRenderStatistics& Statistics)
{
    const std::int32_t WantedSize = GetShadowMapSize();
    // The texture is kept between frames and gets new storage only when the wanted size changes,
    // under the same name.
    if (ShadowTexture == 0 || ShadowSize != WantedSize)
    {
        if (ShadowTexture == 0)
        {
            glGenTextures(1, &ShadowTexture);
            glGenFramebuffers(1, &ShadowFramebuffer);
        }
        glBindTexture(GL_TEXTURE_2D, ShadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, WantedSize, WantedSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A lookup now returns the result of a depth comparison instead of the depth, so the
        // shader has to read the map through a shadow sampler. Less or equal means lit: nothing
        // nearer to the sun was drawn there.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, ShadowTexture, 0);
        // The framebuffer has a depth attachment only, so colour output is switched off; older GL
        // versions call it incomplete otherwise.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        ShadowSize = WantedSize;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, ShadowFramebuffer);
    glViewport(0, 0, ShadowSize, ShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Both sides are drawn, so a one-sided surface casts a shadow even when its back faces the
    // sun.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the sun, more so on surfaces at a steep angle, which keeps
    // lit surfaces from shadowing themselves in stripes.
    glPolygonOffset(1.5f, 2.0f);
    ShadowProgram.Use();
    SetMatrix(ShadowProgram, "RelativeWorldToClip", Lighting.RelativeWorldToShadow);
    for (const FDrawItem& Item : Items)
    {
        if (!IsShadowCaster(Item))
        {
            continue;
        }
        if (!Item.bInShadow)
        {
            // Counts casters only. An item culled from the view as well is counted again in the
            // view's loop, so CulledDraws adds up skipped draws, not skipped items.
            ++Statistics.CulledDraws;
            continue;
        }
        SetMatrix(ShadowProgram, "ComponentToRelativeWorld", Item.ComponentToRelativeWorld);
        glUniform1i(ShadowProgram.Uniform("bInstanced"), Item.bInstanced ? 1 : 0);
        DrawItemGeometry(Item, true, Statistics.ShadowDrawCalls, Statistics.ShadowPrimitives);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws one frame into Target and returns its statistics. A null World has no actors, which leaves
// a night sky with the overlay on top. The overlay may be empty.
FSceneRenderStatistics FSceneRenderer::Render(UWorld* World, const FSceneView& View, FRenderTarget& Target,
                                              const std::function<void()>& Overlay)
{
    const auto Start = std::chrono::steady_clock::now();
    FSceneRenderStatistics Statistics;
    // Two timer queries take turns, so each is read two frames after it was started, when the GPU
    // has usually finished it; reading it sooner would make the CPU wait. Frame 5 uses slot 1 and
    // first collects the time of frame 3.
    const std::uint32_t TimerSlot = FrameIndex++ % 2;
    if (bTimerPending[TimerSlot])
    {
        GLuint64 Nanoseconds = 0;
        glGetQueryObjectui64v(TimerQueries[TimerSlot], GL_QUERY_RESULT, &Nanoseconds);
        // Nanoseconds to milliseconds: 2500000 becomes 2.5.
        LastGpuMs = static_cast<float>(static_cast<double>(Nanoseconds) * 1e-6);
    }
    // GL allows one running GL_TIME_ELAPSED query at a time, so nothing drawn before glEndQuery,
    // the overlay included, may start another.
    glBeginQuery(GL_TIME_ELAPSED, TimerQueries[TimerSlot]);
    bTimerPending[TimerSlot] = true;

    PruneCaches();
    // Reset before gathering, because the cache lookups made there do the uploads that this
    // counts.
    FrameMeshUploads = 0;
    const FVector& Origin = View.Origin;
    const FMatrix ViewRotation = FMatrix::MakeRotation(View.Rotation);
    const FVector ViewForward = ViewRotation.GetUnitAxis(EAxis::X);

    // Gather what the world shows.
    std::vector<FDrawItem> Items;
    const UDirectionalLightComponent* Sun = nullptr;
    const USkyLightComponent* Sky = nullptr;
    const UExponentialHeightFogComponent* Fog = nullptr;
    std::vector<const UPointLightComponent*> LocalLights;
    std::vector<UTextRenderComponent*> TextComponents;
    std::vector<const ULocalFogVolumeComponent*> FogVolumes;
    std::vector<FVolumeDrawItem> VolumeItems;
    const std::vector<AActor*> Actors =
        World != nullptr ? World->GetActorsOfClass(AActor::StaticClass()) : std::vector<AActor*>();
    for (AActor* Actor : Actors)
    {
        // Skips the actor's lights and fog along with its meshes.
        if (Actor->IsActorBeingDestroyed() || Actor->IsHidden())
        {
            continue;
        }
        for (UActorComponent* Component : Actor->GetComponents())
        {
            if (auto* Light = Cast<ULightComponent>(Component))
            {
                if (!Light->IsLightShown())
                {
                    continue;
                }
                if (auto* Directional = Cast<UDirectionalLightComponent>(Light))
                {
                    // The brightest light shining downwards is the sun (or the moon at night).
                    const bool bDown = Directional->GetDirection().Z < 0.0;
                    // The comparison is strict, so of two equally bright lights the first one
                    // found stays. A light that is level or points upwards never becomes the sun.
                    if (bDown && Directional->GetIntensity() > 0.0f &&
                        (Sun == nullptr || Directional->GetIntensity() > Sun->GetIntensity()))
                    {
                        Sun = Directional;
                    }
                }
                else if (auto* SkyLight = Cast<USkyLightComponent>(Light))
                {
                    // The first sky light found is used and later ones are ignored.
                    Sky = Sky != nullptr ? Sky : SkyLight;
                }
                else if (auto* Local = Cast<UPointLightComponent>(Light))
                {
                    // Spot lights arrive here too, being a kind of point light; the cone is read
                    // when the uniforms are filled. Lights without intensity or reach are left out
                    // so that they take no place in the budget.
                    if (Local->GetIntensity() > 0.0f && Local->GetAttenuationRadius() > 0.0f)
                    {
                        LocalLights.push_back(Local);
                    }
                }
                continue;
            }
            if (auto* Volume = Cast<ULocalFogVolumeComponent>(Component))
            {
                if (IsDrawn(Volume))
                {
                    FogVolumes.push_back(Volume);
                }
                continue;
            }
            if (auto* HeightFog = Cast<UExponentialHeightFogComponent>(Component))
            {
                if (Fog == nullptr && HeightFog->IsFogShown())
                {
                    Fog = HeightFog;
                }
                continue;
            }
            auto* Primitive = Cast<UPrimitiveComponent>(Component);
            if (Primitive == nullptr || !IsDrawn(Primitive))
            {
                continue;
            }
            if (auto* Text = Cast<UTextRenderComponent>(Primitive))
            {
                TextComponents.push_back(Text);
                continue;
            }
            const FMatrix ComponentMatrix = RelativeTo(Primitive->GetComponentTransform(), Origin);
            const double Distance = FVector::Dist(Primitive->GetComponentLocation(), Origin);
            // Asked before the plain static mesh case, so that a component which is both is drawn
            // with its instances.
            if (auto* Instanced = Cast<UInstancedStaticMeshComponent>(Primitive))
            {
                const UStaticMesh* Mesh = Instanced->GetStaticMesh();
                if (Mesh == nullptr || Mesh->RenderData.Indices.empty() || Instanced->GetInstanceCount() == 0)
                {
                    continue;
                }
                FInstancedEntry& Entry = GetInstancedEntry(Instanced);
                FDrawItem Item;
                std::vector<FTransform>& Transforms = Item.Instances;
                std::vector<float>& CustomData = Item.InstanceCustomData;
                Transforms.reserve(static_cast<std::size_t>(Instanced->GetInstanceCount()));
                const std::int32_t CustomCount = Instanced->GetNumCustomDataFloats();
                const double CullEnd = Instanced->GetCullEndDistance();
                const FTransform& ComponentTransform = Instanced->GetComponentTransform();
                for (std::int32_t Index = 0; Index < Instanced->GetInstanceCount(); ++Index)
                {
                    FTransform Transform;
                    if (!Instanced->GetInstanceTransform(Index, Transform, false))
                    {
                        continue;
                    }
                    // A cull distance of 0 or less means no limit. The instance's location is in
                    // component space, so it is taken to the world before it is measured against
                    // the view.
                    if (CullEnd > 0.0 &&
                        FVector::Dist(ComponentTransform.TransformPosition(Transform.GetLocation()), Origin) > CullEnd)
                    {
                        continue;
                    }
                    Transforms.push_back(Transform);
                    // Read with the component's own index. Skipped instances leave no gap in the
                    // lists, so from here on a transform and its value are matched by position
                    // alone. Components without custom data give 1.
                    CustomData.push_back(CustomCount > 0 ? Instanced->GetCustomDataValue(Index, 0) : 1.0f);
                }
                if (Transforms.empty())
                {
                    // Every instance is out of range, so no item is made, and the buffers are
                    // emptied of the instances of an earlier frame.
                    Entry.Buffers->UploadInstances({}, {});
                    continue;
                }
                Item.Mesh = Entry.Buffers.get();
                Item.bInstanced = true;
                Item.ComponentToRelativeWorld = ComponentMatrix;
                Item.Material = ResolveMaterial(SlotMaterial(Instanced, Mesh));
                Item.bCastShadow = Instanced->GetCastShadow();
                Item.SortDistance = Distance;
                Items.push_back(std::move(Item));
            }
            else if (auto* StaticMesh = Cast<UStaticMeshComponent>(Primitive))
            {
                const UStaticMesh* Mesh = StaticMesh->GetStaticMesh();
                if (Mesh == nullptr || Mesh->RenderData.Indices.empty())
                {
                    continue;
                }
                const UMaterialInterface* MeshMaterial = SlotMaterial(StaticMesh, Mesh);
                // Volume materials go to VolumePass instead of the item list, so they are neither
                // culled here nor drawn into the shadow map.
                if (FVolumeMaterial::IsVolume(MeshMaterial))
                {
                    VolumeItems.push_back({GetStaticMeshBuffers(Mesh), ComponentMatrix, MeshMaterial});
                    continue;
                }
                FDrawItem& Item = Items.emplace_back();
                Item.Mesh = GetStaticMeshBuffers(Mesh);
                Item.ComponentToRelativeWorld = ComponentMatrix;
                Item.Material = ResolveMaterial(MeshMaterial);
                Item.bCastShadow = StaticMesh->GetCastShadow();
                Item.SortDistance = Distance;
            }
            else if (auto* Procedural = Cast<UProceduralMeshComponent>(Primitive))
            {
                FProceduralEntry& Entry = GetProceduralEntry(Procedural);
                for (std::int32_t Index = 0; Index < Procedural->GetNumSections(); ++Index)
                {
                    const FProcMeshSection* Section = Procedural->GetProcMeshSection(Index);
                    // GetProceduralEntry has just sized Sections to the component's section count,
                    // so the index fits. A hidden section keeps its buffers and can be shown again
                    // without an upload.
                    FGpuMesh* Buffers = Entry.Sections[static_cast<std::size_t>(Index)].get();
                    if (Section == nullptr || !Section->bSectionVisible || Buffers->IsEmpty())
                    {
                        continue;
                    }
                    // The section's index is also its material slot. There is no mesh default to
                    // fall back on here, so an empty slot gives ResolveMaterial's plain grey.
                    const UMaterialInterface* SectionMaterial = FMaterialSlots::GetMaterial(Procedural, Index);
                    if (FVolumeMaterial::IsVolume(SectionMaterial))
                    {
                        VolumeItems.push_back({Buffers, ComponentMatrix, SectionMaterial});
                        continue;
                    }
                    FMaterialParameters Material = ResolveMaterial(SectionMaterial);
                    Material.bUseVertexColor = !Section->Colors.empty();
                    FDrawItem& Item = Items.emplace_back();
                    Item.Mesh = Buffers;
                    Item.ComponentToRelativeWorld = ComponentMatrix;
                    Item.Material = Material;
                    Item.bCastShadow = Procedural->GetCastShadow();
                    Item.SortDistance = Distance;
                }
            }
        }
    }

    // Lighting of the frame. The exposure adapts to the brightest light of the view: the sun's illuminance, or at
    // night the illuminance of the nearest local light at a few metres (lux).
    const std::int32_t Budget = std::clamp(ReadIntVariable("r.MaxLocalLights", MaxLocalLights), 0, MaxLocalLights);
    // Nearest first, so that the budget keeps the closest lights both for the exposure below and
    // for the shader.
    std::sort(LocalLights.begin(), LocalLights.end(),
              [&Origin](const UPointLightComponent* A, const UPointLightComponent* B)
              {
                  return FVector::DistSquared(A->GetComponentLocation(), Origin) <
                         FVector::DistSquared(B->GetComponentLocation(), Origin);
              });
    float Reference = Sun != nullptr ? Sun->GetIntensity() : 0.0f;
    for (std::size_t Index = 0; Index < LocalLights.size() && Index < static_cast<std::size_t>(Budget); ++Index)
    {
        // A light nearer than 5 m counts as 5 m away, which stops the picture from going dark when
        // the camera passes a lamp. Candelas over metres squared give lux: 1000 cd at 10 m add 0.5
        // * 1000 / 100 = 5.
        const double Meters = std::max(FVector::Dist(LocalLights[Index]->GetComponentLocation(), Origin) * 0.01, 5.0);
        Reference = std::max(
            Reference, static_cast<float>(0.5 * LocalLights[Index]->GetIntensityInCandelas() / (Meters * Meters)));
    }
    // Brings the brightest light to about 1.2: a sun of 100000 lux gives 0.000012, a reference of
    // 5 gives 0.24. The floor of 1 avoids a division by zero and keeps a nearly dark scene from
    // being raised without limit.
    const float Exposure = 1.2f / std::max(Reference, 1.0f);
    FFrameLighting Lighting;
    float DayFactor = 0.0f;
    if (Sun != nullptr)
    {
        Lighting.bSun = true;
        Lighting.SunDirection = Sun->GetDirection().GetSafeNormal();
        Lighting.SunRadiance = Scale(Sun->GetLinearLightColor(), Sun->GetIntensity() * Exposure);
        // The sine of the sun's height above the horizon, since the direction is a unit vector
        // pointing away from the sun.
        const float Elevation = static_cast<float>(-Lighting.SunDirection.Z);
        // Day needs both height and strength. A sun at elevation 0.1 with 10 lux gives 0.5 * 1 =
        // 0.5, while a moon of less than 1 lux gives 0 however high it stands.
        DayFactor = SmoothStep(-0.05f, 0.25f, Elevation) * SmoothStep(1.0f, 5.0f, Sun->GetIntensity());
        // The angle is at least 0.5 degrees so that the disc stays visible: 0.5 * 2 * pi / 360 =
        // 0.0087 radians, a disc radius of half a degree.
        const float DiscRadians =
            std::max(Sun->GetLightSourceAngle(), 0.5f) * 2.0f * std::numbers::pi_v<float> / 360.0f;
        Lighting.SunDiscCos = std::cos(DiscRadians);
        // The floor keeps a moon visible at night, at 4 * 0.1 = 0.4 times its colour.
        Lighting.SunDisc = Scale(Sun->GetLinearLightColor(), 4.0f * std::max(DayFactor, 0.1f));
        Lighting.bSunShadow = Sun->GetCastShadows() && !Items.empty();
    }
    const FLinearColor DayZenith(0.18f, 0.36f, 0.85f);
    const FLinearColor DayHorizon(0.62f, 0.72f, 0.88f);
    const FLinearColor NightZenith(0.004f, 0.006f, 0.018f);
    const FLinearColor NightHorizon(0.015f, 0.02f, 0.035f);
    // These colours are already in the range of the finished picture, so the exposure is not
    // applied to them or to the ambient made from them.
    Lighting.SkyZenith = Mix(NightZenith, DayZenith, DayFactor);
    Lighting.SkyHorizon = Mix(NightHorizon, DayHorizon, DayFactor);
    if (Sky != nullptr)
    {
        // The ambient is the sky's own colour, halfway between zenith and horizon, so it turns
        // dark and blue at night with the sky. Without a sky light it stays black.
        Lighting.Ambient = Scale(Mix(Lighting.SkyZenith, Lighting.SkyHorizon, 0.5f), 0.6f * Sky->GetIntensity());
        const FLinearColor Tint = Sky->GetLinearLightColor();
        Lighting.Ambient =
            FLinearColor(Lighting.Ambient.R * Tint.R, Lighting.Ambient.G * Tint.G, Lighting.Ambient.B * Tint.B, 1.0f);
    }

    // The nearest local lights, up to the frame's budget.
    for (const UPointLightComponent* Light : LocalLights)
    {
        if (Lighting.LocalLightCount >= Budget)
        {
            break;
        }
        const auto Slot = static_cast<std::size_t>(Lighting.LocalLightCount++);
        const FVector Position = Light->GetComponentLocation() - Origin;
        const FVector Forward = Light->GetForwardVector();
        const FLinearColor Color = Scale(Light->GetLinearLightColor(), Light->GetIntensityInCandelas() * Exposure);
        // No cosine is below -1, so -2 cannot be mistaken for a cone angle.
        float CosOuter = -2.0f; // a point light
        float CosInner = -2.0f;
        if (const auto* Spot = Cast<USpotLightComponent>(Light))
        {
            // The angles are in degrees from the cone's axis: an outer angle of 60 gives 0.5.
            // Cosines fall as angles grow, so the wider outer cone has the smaller value.
            CosOuter = std::cos(Spot->GetOuterConeAngle() * std::numbers::pi_v<float> / 180.0f);
            CosInner = std::cos(Spot->GetInnerConeAngle() * std::numbers::pi_v<float> / 180.0f);
        }
        const float PositionRadius[4] = {static_cast<float>(Position.X), static_cast<float>(Position.Y),
                                         static_cast<float>(Position.Z), Light->GetAttenuationRadius()};
        const float DirectionCos[4] = {static_cast<float>(Forward.X), static_cast<float>(Forward.Y),
                                       static_cast<float>(Forward.Z), CosOuter};
        const float ColorCos[4] = {Color.R, Color.G, Color.B, CosInner};
        std::copy(PositionRadius, PositionRadius + 4, Lighting.LightPositionRadius[Slot]);
        std::copy(DirectionCos, DirectionCos + 4, Lighting.LightDirectionCosOuter[Slot]);
        std::copy(ColorCos, ColorCos + 4, Lighting.LightColorCosInner[Slot]);
    }

    if (Fog != nullptr && Fog->GetFogDensity() > 0.0f)
    {
        Lighting.bFog = true;
        Lighting.FogParameters[0] = Fog->GetFogDensity() / 1000.0f;
        Lighting.FogParameters[1] = Fog->GetFogHeightFalloff() / 1000.0f;
        // The fog's height is an absolute world Z, unlike the view-relative positions, which is
        // why the programs also receive CameraZ.
        Lighting.FogParameters[2] = static_cast<float>(Fog->GetComponentLocation().Z);
        Lighting.FogParameters[3] = Fog->GetFogMaxOpacity();
        // With volumetric fog on, the light the fog scatters takes the volumetric albedo's colour, as the
        // volumes carried by the same fog do; the inscattering colour is the plain fog's.
        const FLinearColor FogTint = Fog->IsVolumetricFogEnabled()
                                         ? FLinearColor::FromSRGBColor(Fog->GetVolumetricFogAlbedo())
                                         : Fog->GetFogInscatteringColor();
        // The fog darkens with the day: full colour at a day factor of 1, 0.53 of it at 0.5 and
        // 0.06 at night, so it does not glow against a dark sky.
        Lighting.FogColor = Scale(FogTint, 0.06f + 0.94f * DayFactor);
        Lighting.FogStartDistance = Fog->GetStartDistance();
    }

    if (Lighting.bSunShadow)
    {
        // The map's centre lies 3600 cm ahead of the camera, where more of what it covers is in
        // view. Looking at right angles to the light, it reaches at least 9600 cm ahead and 2400
        // cm behind.
        const FVector Center = ViewForward * (ShadowHalfSize * 0.6);
        const FMatrix LightRotation = FMatrix::MakeFromX(Lighting.SunDirection);
        // Reorders and scales the light's axes into clip space: Y becomes clip X, Z becomes clip
        // Y, and X, the way the light travels, becomes depth. A point 3000 cm along Y lands at
        // 0.5. The diagonal is cleared first because an axis must not also feed its own place.
        FMatrix Ortho;
        Ortho.M[0][0] = 0.0;
        Ortho.M[1][1] = 0.0;
        Ortho.M[2][2] = 0.0;
        Ortho.M[1][0] = 1.0 / ShadowHalfSize;
        Ortho.M[2][1] = 1.0 / ShadowHalfSize;
        Ortho.M[0][2] = 1.0 / ShadowDepthRange;
        // Applied left to right: move to the map's centre, turn into the light's axes, then scale.
        // The transpose of a rotation is its inverse. Input points are relative to the view's
        // origin, as Center is.
        Lighting.RelativeWorldToShadow = FMatrix::MakeTranslation(-Center) * LightRotation.GetTransposed() * Ortho;
    }
    // Needed by both passes and for the instance uploads, so it runs even when there is no shadow
    // map to draw.
    CullItems(Items, View, Lighting, Statistics);
    if (Lighting.bSunShadow)
    {
        // Comes before the target is bound, because it switches to its own framebuffer and
        // viewport.
        DrawShadowMap(Items, Lighting, Statistics);
    }

    // The view.
    Target.Bind();
    // glClear obeys the depth mask, so with depth writes off the old depth would survive the
    // clear.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Half the horizontal field of view in radians: 90 degrees gives 45 and so a TanX of 1, and a
    // 1920 x 1080 view then has a TanY of 0.5625. The clamp keeps the tangent finite and positive.
    const double HalfFov = std::clamp(static_cast<double>(View.FieldOfView), 1.0, 179.0) * std::numbers::pi / 360.0;
    const double TanX = std::tan(HalfFov);
    const double TanY = TanX * View.Height / std::max(View.Width, 1);
    // The sky goes first with depth testing and writing off, so whatever is drawn later covers it.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    SkyProgram.Use();
    SetVector3(SkyProgram, "ViewForward", ViewForward);
    // Scaled so that ViewForward plus these two, each times -1 to 1, gives the directions through
    // the edges of the picture.
    SetVector3(SkyProgram, "ViewRight", ViewRotation.GetUnitAxis(EAxis::Y) * TanX);
    SetVector3(SkyProgram, "ViewUp", ViewRotation.GetUnitAxis(EAxis::Z) * TanY);
    SetColor3(SkyProgram, "SkyZenith", Lighting.SkyZenith);
    SetColor3(SkyProgram, "SkyHorizon", Lighting.SkyHorizon);
    SetVector3(SkyProgram, "SunDirection", Lighting.SunDirection);
    SetColor3(SkyProgram, "SunDiscRadiance", Lighting.bSun ? Lighting.SunDisc : FLinearColor::Black);
    glUniform1f(SkyProgram.Uniform("SunDiscCos"), Lighting.SunDiscCos);
    glUniform1i(SkyProgram.Uniform("bFog"), Lighting.bFog ? 1 : 0);
    glUniform4fv(SkyProgram.Uniform("FogParameters"), 1, Lighting.FogParameters);
    SetColor3(SkyProgram, "FogColor", Lighting.FogColor);
    glUniform1f(SkyProgram.Uniform("FogStartDistance"), Lighting.FogStartDistance);
    glUniform1f(SkyProgram.Uniform("FogViewDistance"), SkyFogDistance);
    glUniform1f(SkyProgram.Uniform("CameraZ"), static_cast<float>(Origin.Z));
    glBindVertexArray(EmptyVertexArray);
    // One triangle without vertex buffers covers the whole view.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++Statistics.DrawCalls;
    ++Statistics.Primitives;

    SurfaceProgram.Use();
    SetMatrix(SurfaceProgram, "RelativeWorldToClip", View.GetRelativeWorldToClip());
    SetVector3(SurfaceProgram, "SunDirection", Lighting.SunDirection);
    SetColor3(SurfaceProgram, "SunRadiance", Lighting.bSun ? Lighting.SunRadiance : FLinearColor::Black);
    glUniform1i(SurfaceProgram.Uniform("bSunShadow"), Lighting.bSunShadow ? 1 : 0);
    SetMatrix(SurfaceProgram, "RelativeWorldToShadow", Lighting.RelativeWorldToShadow);
    // The map's 40000 cm of depth fill the range 0 to 1, so 3 cm become 3 * 0.5 / 20000 =
    // 0.000075.
    glUniform1f(SurfaceProgram.Uniform("ShadowBias"), static_cast<float>(ShadowBias * 0.5 / ShadowDepthRange));
    glActiveTexture(GL_TEXTURE0);
    // May be 0 or hold an earlier frame's map when there is no sun shadow; bSunShadow tells the
    // shader not to use it.
    glBindTexture(GL_TEXTURE_2D, ShadowTexture);
    glUniform1i(SurfaceProgram.Uniform("ShadowMap"), 0);
    SetColor3(SurfaceProgram, "Ambient", Lighting.Ambient);
    glUniform1i(SurfaceProgram.Uniform("NumLocalLights"), Lighting.LocalLightCount);
    glUniform4fv(SurfaceProgram.Uniform("LightPositionRadius"), MaxLocalLights, &Lighting.LightPositionRadius[0][0]);
    glUniform4fv(SurfaceProgram.Uniform("LightDirectionCosOuter"), MaxLocalLights,
                 &Lighting.LightDirectionCosOuter[0][0]);
    glUniform4fv(SurfaceProgram.Uniform("LightColorCosInner"), MaxLocalLights, &Lighting.LightColorCosInner[0][0]);
    glUniform1i(SurfaceProgram.Uniform("bFog"), Lighting.bFog ? 1 : 0);
    glUniform4fv(SurfaceProgram.Uniform("FogParameters"), 1, Lighting.FogParameters);
    SetColor3(SurfaceProgram, "FogColor", Lighting.FogColor);
    glUniform1f(SurfaceProgram.Uniform("FogStartDistance"), Lighting.FogStartDistance);
    glUniform1f(SurfaceProgram.Uniform("CameraZ"), static_cast<float>(Origin.Z));

    // DrawTexts and DrawFogVolumes do not switch the depth test on themselves and rely on it being
    // on from here.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    // Draws one item in the view, for solid and translucent items alike. It sets culling and the
    // material, while SurfaceProgram, blending and depth writes must already be set by the caller.
    const auto DrawItem = [this, &Statistics](const FDrawItem& Item)
    {
        const FMaterialParameters& Material = Item.Material;
        if (Material.bTwoSided)
        {
            glDisable(GL_CULL_FACE);
        }
        else
        {
            glEnable(GL_CULL_FACE);
        }
        SetMatrix(SurfaceProgram, "ComponentToRelativeWorld", Item.ComponentToRelativeWorld);
        glUniform1i(SurfaceProgram.Uniform("bInstanced"), Item.bInstanced ? 1 : 0);
        // ResolveMaterial may have lowered the alpha through an Opacity parameter, so opaque and
        // masked materials send 1 regardless.
        glUniform4f(SurfaceProgram.Uniform("BaseColor"), Material.BaseColor.R, Material.BaseColor.G,
                    Material.BaseColor.B,
                    Material.BlendMode == EBlendMode::Opaque || Material.BlendMode == EBlendMode::Masked
                        ? 1.0f
                        : Material.BaseColor.A);
        SetColor3(SurfaceProgram, "EmissiveColor", Material.EmissiveColor);
        glUniform1f(SurfaceProgram.Uniform("EmissiveScale"), Material.EmissiveScale);
        glUniform1i(SurfaceProgram.Uniform("bGlowFromCustomData"), Material.bGlowFromCustomData ? 1 : 0);
        glUniform1i(SurfaceProgram.Uniform("bUseVertexColor"), Material.bUseVertexColor ? 1 : 0);
        glUniform1i(SurfaceProgram.Uniform("bTwoSided"), Material.bTwoSided ? 1 : 0);
        glUniform1f(SurfaceProgram.Uniform("Roughness"), Material.Roughness);
        DrawItemGeometry(Item, false, Statistics.DrawCalls, Statistics.Primitives);
    };

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Points into Items, which no longer grows or moves once culling is done.
    std::vector<const FDrawItem*> Translucent;
    for (const FDrawItem& Item : Items)
    {
        if (!Item.bInView)
        {
            ++Statistics.CulledDraws;
        }
        else if (Item.Material.BlendMode == EBlendMode::Translucent || Item.Material.BlendMode == EBlendMode::Additive)
        {
            Translucent.push_back(&Item);
        }
        else
        {
            DrawItem(Item);
        }
    }
    // Follows the solid surfaces because text blends with what is behind it and needs their depth
    // to be hidden by them.
    DrawTexts(TextComponents, View, Lighting, Statistics);
    // Local fog volumes are drawn by the height fog's volumetric pass: only while that fog is shown with
    // volumetric fog on, and while the renderer settings allow them.
    if (Fog != nullptr && Fog->IsVolumetricFogEnabled() && ReadIntVariable("r.LocalFogVolume", 1) != 0 &&
        ReadIntVariable("r.VolumetricFog", 1) != 0)
    {
        DrawFogVolumes(FogVolumes, View, Lighting, Statistics);
    }
    Statistics.VaporVolumes = VolumePass.Draw(VolumeItems, View, Exposure, Target.GetWidth(), Target.GetHeight());
    Statistics.VaporGpuMs = VolumePass.GetLastGpuMs();
    // Each volume drawn counts as one draw call.
    Statistics.DrawCalls += static_cast<std::uint32_t>(Statistics.VaporVolumes);
    // The passes above switched programs. Uniforms stay with their program, so the frame's values
    // set earlier still hold and only the program has to be selected.
    SurfaceProgram.Use();
    // Stable, so that what is left of the list after culling keeps its order among equally distant items.
    std::stable_sort(Translucent.begin(), Translucent.end(),
                     [](const FDrawItem* A, const FDrawItem* B) { return A->SortDistance > B->SortDistance; });
    // Drawn from far to near with depth writes off, so that a near pane does not hide what blends
    // in behind it; solid surfaces still do, through the depth test.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    for (const FDrawItem* Item : Translucent)
    {
        if (Item->Material.BlendMode == EBlendMode::Additive)
        {
            // Additive items only add light, weighted by their alpha; they never darken what is
            // behind them.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        }
        else
        {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        DrawItem(*Item);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);

    if (Overlay)
    {
        // Bound again so that the overlay starts with the target's framebuffer and full viewport,
        // whatever the passes before it left. It runs inside the timer query, so GpuMs includes
        // its cost.
        Target.Bind();
        Overlay();
    }
    glEndQuery(GL_TIME_ELAPSED);

    // Belongs to the frame two before this one and is read at the start, while the counts beside
    // it are this frame's.
    Statistics.GpuMs = LastGpuMs;
    Statistics.MeshUploads = FrameMeshUploads;
    Statistics.LocalLights = Lighting.LocalLightCount;
    Statistics.bSunShadow = Lighting.bSunShadow;
    Statistics.bFog = Lighting.bFog;
    // CPU time for the whole call, the overlay and any wait for the timer query included; the GPU
    // may still be working on the frame.
    Statistics.RenderMs =
        static_cast<float>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    return Statistics;
}
