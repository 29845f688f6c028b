/*
 * Draws vapour volumes as light blended over a scene that is already rendered. Each Draw copies
 * the depth of the bound framebuffer into a texture for the shader, then culls the items, reads
 * each survivor's material, uploads its uniforms and draws its mesh. Timestamps around that work
 * go into two slots used in turn, so a result is read two Draw calls after it was issued.
 * Initialize must have succeeded, or Draw returns 0 without drawing. The GL context must be
 * current for every call, including the destructor when there is something to release.
 */
#include "Engine/Render/VolumePass.h"

#include "Engine/Render/ClipVolume.h"
#include "Engine/Render/GlHeaders.h"
#include "Engine/Render/GpuMesh.h"
#include "Engine/Render/SceneView.h"
#include "Engine/Render/VolumeMaterial.h"
#include "Engine/Render/VolumeShaders.h"

#include <optional>
#include <string>

namespace
{
void SetMatrix(FGlProgram& Program, const char* Name, const FMatrix& Matrix)
{
    const std::array<float, 16> Values = ToGlMatrix(Matrix);
    glUniformMatrix4fv(Program.Uniform(Name), 1, GL_FALSE, Values.data());
}

// Packs three floats per light and drops alpha. Exposure is applied here, so the shader receives
// colours already scaled. The buffer holds LocalSlots entries, which is the limit for Count.
void SetExposedColors(FGlProgram& Program, const char* Name, const FLinearColor* Colors, int Count, float Exposure)
{
    float Values[FVolumeMaterialParameters::LocalSlots * 3] = {};
    for (int Index = 0; Index < Count; ++Index)
    {
        Values[Index * 3 + 0] = Colors[Index].R * Exposure;
        Values[Index * 3 + 1] = Colors[Index].G * Exposure;
        Values[Index * 3 + 2] = Colors[Index].B * Exposure;
    }
    glUniform3fv(Program.Uniform(Name), Count, Values);
}

// ReadParameters has raised negative channels to 0, so one positive channel is enough to tell a
// light from an empty slot.
bool IsLit(const FLinearColor& Color)
{
    return Color.R > 0.0f || Color.G > 0.0f || Color.B > 0.0f;
}

// Keeps W, which carries radii and cone cosines. Count has the same limit as in SetExposedColors;
// with a Count of 0 nothing is uploaded.
void SetVectors(FGlProgram& Program, const char* Name, const FLinearColor* Vectors, int Count)
{
    float Values[FVolumeMaterialParameters::LocalSlots * 4] = {};
    for (int Index = 0; Index < Count; ++Index)
    {
        Values[Index * 4 + 0] = Vectors[Index].R;
        Values[Index * 4 + 1] = Vectors[Index].G;
        Values[Index * 4 + 2] = Vectors[Index].B;
        Values[Index * 4 + 3] = Vectors[Index].A;
    }
    glUniform4fv(Program.Uniform(Name), Count, Values);
}
} // namespace

FVolumePass::~FVolumePass()
{
    Release();
}

bool FVolumePass::Initialize(std::string& Error)
{
    if (!Program.Build(FogVolumeVertexShader, VolumeFragmentShader))
    {
        Error = "volume shader: " + Program.GetError();
        return false;
    }
    // Created only once the program has built, because Release takes a valid program as the sign
    // that the queries exist. The four are a start and an end for each of the two slots.
    glGenQueries(4, &TimestampQueries[0][0]);
    return true;
}

void FVolumePass::Release()
{
    // Has to be asked before the program is released below.
    if (Program.IsValid())
    {
        glDeleteQueries(4, &TimestampQueries[0][0]);
    }
    Program.Release();
    // The texture and framebuffer are created together, so one handle answers for both.
    if (SceneDepthTexture != 0)
    {
        glDeleteTextures(1, &SceneDepthTexture);
        glDeleteFramebuffers(1, &SceneDepthFramebuffer);
    }
    SceneDepthTexture = SceneDepthFramebuffer = 0;
    // Without this reset, a texture made after a new Initialize at the same size would never be
    // given storage by CopySceneDepth.
    DepthWidth = DepthHeight = 0;
    bTimerPending[0] = bTimerPending[1] = false;
    bSlotUsed[0] = bSlotUsed[1] = false;
    LastGpuMs = 0.0f;
}

// Reads what the slot recorded when it was last used, and must run before Draw issues new
// timestamps into the same queries.
void FVolumePass::CollectTimer(std::uint32_t Slot)
{
    if (bTimerPending[Slot])
    {
        GLuint64 Start = 0;
        GLuint64 End = 0;
        // GL_QUERY_RESULT waits until the GPU has the value; the two-call delay makes a wait
        // unlikely.
        glGetQueryObjectui64v(TimestampQueries[Slot][0], GL_QUERY_RESULT, &Start);
        glGetQueryObjectui64v(TimestampQueries[Slot][1], GL_QUERY_RESULT, &End);
        // Nanoseconds to milliseconds: a difference of 2,500,000 gives 2.5. The comparison keeps
        // the unsigned subtraction from wrapping.
        LastGpuMs = End > Start ? static_cast<float>(static_cast<double>(End - Start) * 1e-6) : 0.0f;
    }
    else if (bSlotUsed[Slot])
    {
        // The slot's last Draw returned early, so its cost is zero, not the figure of an older
        // frame. On a slot's first use LastGpuMs is left as it is.
        LastGpuMs = 0.0f;
    }
    // Draw sets this again only if it runs to its end.
    bTimerPending[Slot] = false;
    bSlotUsed[Slot] = true;
}

// Copies from whatever framebuffer is bound for drawing, so the scene's target must be bound on
// entry. It is bound again on return, for reading as well as drawing.
void FVolumePass::CopySceneDepth(std::int32_t Width, std::int32_t Height)
{
    GLint Scene = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &Scene);
    // A unit of its own, so the surfaces drawn after keep their shadow map (unit 0) and glyphs (unit 1) bound.
    glActiveTexture(GL_TEXTURE2);
    if (SceneDepthTexture == 0)
    {
        glGenTextures(1, &SceneDepthTexture);
        glGenFramebuffers(1, &SceneDepthFramebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, SceneDepthTexture);
    // Storage is made again only when the size changes; otherwise the old copy is overwritten.
    if (DepthWidth != Width || DepthHeight != Height)
    {
        // The same format as the render target's depth, which a depth blit requires.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Width, Height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        // The default minification filter expects mipmaps, and with a single level the texture
        // would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Lets the shader read the stored depth itself instead of the result of a comparison.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, SceneDepthFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, SceneDepthTexture, 0);
        // The framebuffer has no colour attachment, so its colour buffers are switched off. The
        // setting belongs to the framebuffer and is needed only here.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        DepthWidth = Width;
        DepthHeight = Height;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(Scene));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, SceneDepthFramebuffer);
    // A depth blit accepts no filter but GL_NEAREST.
    glBlitFramebuffer(0, 0, Width, Height, 0, 0, Width, Height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(Scene));
    // Only the active unit changes back; the depth copy stays bound to unit 2 for the draws.
    glActiveTexture(GL_TEXTURE0);
}

std::int32_t FVolumePass::Draw(const std::vector<FVolumeDrawItem>& Items, const FSceneView& View, float Exposure,
                               std::int32_t Width, std::int32_t Height)
{
    // Slots alternate 0, 1, 0, 1. This and CollectTimer come before the early return, so frames
    // without volumes also advance and bring the reported time to zero.
    const std::uint32_t Slot = FrameIndex++ % 2;
    CollectTimer(Slot);
    if (Items.empty() || !Program.IsValid() || Width < 1 || Height < 1)
    {
        return 0;
    }
    glQueryCounter(TimestampQueries[Slot][0], GL_TIMESTAMP);
    CopySceneDepth(Width, Height);

    const FMatrix RelativeWorldToClip = View.GetRelativeWorldToClip();
    const std::optional<FMatrix> ClipToRelativeWorld = RelativeWorldToClip.Inverse();
    Program.Use();
    SetMatrix(Program, "RelativeWorldToClip", RelativeWorldToClip);
    SetMatrix(Program, "ClipToRelativeWorld", ClipToRelativeWorld.value_or(FMatrix()));
    // The texture unit CopySceneDepth left the depth copy on.
    glUniform1i(Program.Uniform("SceneDepth"), 2);
    glUniform2f(Program.Uniform("ViewportSize"), static_cast<float>(Width), static_cast<float>(Height));

    // The march itself stops at the scene's depth, so the box is not depth-tested; the shader keeps the fragments
    // of the faces the view ray leaves by, one per pixel whether the camera is outside the box or inside it.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Scattered light only adds to what lies behind (screen blending, which keeps a result in range); alpha stays.
    glEnable(GL_BLEND);
    // The result is source * (1 - behind) + behind: 0.4 over 0.5 gives 0.7. The order of two
    // volumes does not change the outcome, so the items need no sorting.
    glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_ZERO, GL_ONE);

    const FClipVolume ViewVolume(RelativeWorldToClip);
    std::int32_t Drawn = 0;
    for (const FVolumeDrawItem& Item : Items)
    {
        // A component scaled to zero on an axis has no inverse, and the shader needs one, so the
        // item is skipped.
        const std::optional<FMatrix> RelativeWorldToComponent = Item.ComponentToRelativeWorld.Inverse();
        const FBox& Box = Item.Mesh->GetBounds();
        // The box must be known to be valid before it is transformed for the view test.
        if (!RelativeWorldToComponent || !Box.bIsValid || Item.Mesh->IsEmpty() ||
            !ViewVolume.Intersects(Box.TransformBy(Item.ComponentToRelativeWorld)))
        {
            continue;
        }
        // Mesh and Material are dereferenced without a check, so every item must have both set.
        const FVolumeMaterialParameters Parameters = FVolumeMaterial::ReadParameters(*Item.Material);
        SetMatrix(Program, "ComponentToRelativeWorld", Item.ComponentToRelativeWorld);
        SetMatrix(Program, "RelativeWorldToComponent", *RelativeWorldToComponent);
        // The box stays in the component's own space; the two matrices above relate it to the
        // view-relative world.
        glUniform3f(Program.Uniform("BoxMin"), static_cast<float>(Box.Min.X), static_cast<float>(Box.Min.Y),
                    static_cast<float>(Box.Min.Z));
        glUniform3f(Program.Uniform("BoxMax"), static_cast<float>(Box.Max.X), static_cast<float>(Box.Max.Y),
                    static_cast<float>(Box.Max.Z));
        glUniform3f(Program.Uniform("Albedo"), Parameters.Albedo.R, Parameters.Albedo.G, Parameters.Albedo.B);
        glUniform1i(Program.Uniform("bCloudShape"), Parameters.bCloudShape ? 1 : 0);
        glUniform1f(Program.Uniform("Density"), Parameters.Density);
        glUniform1f(Program.Uniform("VaporSeconds"), Parameters.VaporSeconds);
        glUniform1f(Program.Uniform("Turbulence"), Parameters.Turbulence);
        glUniform1i(Program.Uniform("RaySamples"), Parameters.RaySamples);
        glUniform1f(Program.Uniform("Seed"), Parameters.Seed);
        glUniform1i(Program.Uniform("bImpactEnd"), Parameters.bImpactEnd ? 1 : 0);
        glUniform1i(Program.Uniform("bClipEnabled"), Parameters.bClipEnabled ? 1 : 0);
        // World planes and positions become view-relative in double precision, before they meet the GPU's floats.
        const FLinearColor& Plane = Parameters.ClipPlane;
        // A view-relative point p lies at p + Origin in the world, so normal . Origin moves into
        // the offset. For the plane z = 50 (w = -50) and an origin at z = 1000 the offset is 950,
        // and the point at relative z = -950 lies on the plane.
        const double PlaneOffset =
            Plane.A + Plane.R * View.Origin.X + Plane.G * View.Origin.Y + Plane.B * View.Origin.Z;
        glUniform4f(Program.Uniform("ClipPlane"), Plane.R, Plane.G, Plane.B, static_cast<float>(PlaneOffset));
        // Only the slots that carry light go to the shader, packed first, so its loops skip the empty ones.
        FLinearColor DirDirection[FVolumeMaterialParameters::DirectionalSlots];
        FLinearColor DirColor[FVolumeMaterialParameters::DirectionalSlots];
        FLinearColor DirShadow[FVolumeMaterialParameters::DirectionalSlots];
        int DirCount = 0;
        for (int Index = 0; Index < FVolumeMaterialParameters::DirectionalSlots; ++Index)
        {
            // If only slot 1 is lit, it moves to index 0 and DirCount is 1. Direction, colour and
            // shadow must move together to stay matched.
            if (IsLit(Parameters.DirColor[Index]))
            {
                DirDirection[DirCount] = Parameters.DirDirection[Index];
                DirColor[DirCount] = Parameters.DirColor[Index];
                DirShadow[DirCount] = Parameters.DirShadow[Index];
                ++DirCount;
            }
        }
        FLinearColor LocalPosition[FVolumeMaterialParameters::LocalSlots];
        FLinearColor LocalDirection[FVolumeMaterialParameters::LocalSlots];
        FLinearColor LocalColor[FVolumeMaterialParameters::LocalSlots];
        FLinearColor LocalShadow[FVolumeMaterialParameters::LocalSlots];
        int LocalCount = 0;
        for (int Index = 0; Index < FVolumeMaterialParameters::LocalSlots; ++Index)
        {
            const FLinearColor& Position = Parameters.LocalPosition[Index];
            // A light without a radius reaches nothing, so it is dropped even if it has a colour.
            if (!IsLit(Parameters.LocalColor[Index]) || Position.A <= 0.0f)
            {
                continue;
            }
            // Only the position shifts with the view's origin; the radius and the direction do not
            // depend on it.
            LocalPosition[LocalCount] = FLinearColor(static_cast<float>(Position.R - View.Origin.X),
                                                     static_cast<float>(Position.G - View.Origin.Y),
                                                     static_cast<float>(Position.B - View.Origin.Z), Position.A);
            LocalDirection[LocalCount] = Parameters.LocalDirection[Index];
            LocalColor[LocalCount] = Parameters.LocalColor[Index];
            LocalShadow[LocalCount] = Parameters.LocalShadow[Index];
            ++LocalCount;
        }
        // Uniforms keep their values between draws, so entries past the count may still hold the
        // previous item's lights. The counts must therefore be set for every item, even when they
        // are 0.
        glUniform1i(Program.Uniform("NumDirLights"), DirCount);
        SetVectors(Program, "DirDirection", DirDirection, DirCount);
        SetExposedColors(Program, "DirColor", DirColor, DirCount, Exposure);
        SetVectors(Program, "DirShadow", DirShadow, DirCount);
        glUniform1i(Program.Uniform("NumLocalLights"), LocalCount);
        SetVectors(Program, "LocalPosition", LocalPosition, LocalCount);
        SetVectors(Program, "LocalDirection", LocalDirection, LocalCount);
        SetExposedColors(Program, "LocalColor", LocalColor, LocalCount, Exposure);
        SetVectors(Program, "LocalShadow", LocalShadow, LocalCount);
        glUniform3f(Program.Uniform("Ambient"), Parameters.AmbientIrradiance.R * Exposure,
                    Parameters.AmbientIrradiance.G * Exposure, Parameters.AmbientIrradiance.B * Exposure);
        Item.Mesh->Draw();
        ++Drawn;
    }

    // Blending and the depth test are set back here, while depth writes and face culling remain
    // off for whatever is drawn next.
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glQueryCounter(TimestampQueries[Slot][1], GL_TIMESTAMP);
    // Set only now that both timestamps are issued, since CollectTimer reads them as a pair.
    bTimerPending[Slot] = true;
    return Drawn;
}
