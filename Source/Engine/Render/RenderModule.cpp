/*
 * Owns the GL context, scene renderer and render target, and draws a frame whenever the engine's
 * draw hook fires. The context is made on first need: in the window if there is one that can carry
 * it, otherwise off-screen through EGL. DrawFrame builds the view from the first player and
 * DrawWorld renders it, presents it by swap or by copy, and serves a pending screenshot. Changing
 * the window throws all GL state away, and the next frame builds it again.
 */
#include "Engine/Render/RenderModule.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Framework/Actor.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/EglContext.h"
#include "Engine/Render/GlHeaders.h"
#include "Engine/Render/RenderTarget.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Render/ScreenshotWriter.h"
#include "Engine/Render/UpscalerPlugin.h"
#include "Engine/Render/WindowGlContext.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/PipelineStatePrecache.h"
#include "Engine/Scene/RenderConsoleVariables.h"

#include <SDL.h>

FRenderModule& FRenderModule::Get()
{
    static FRenderModule Module;
    return Module;
}

FRenderModule::FRenderModule() = default;

FRenderModule::~FRenderModule() = default;

void FRenderModule::Startup()
{
    if (bStarted)
    {
        return;
    }
    bStarted = true;
    RegisterRenderConsoleVariables();
    FGeneratedMeshes::RegisterAll();
    DrawHandle =
        FFrameHooks::OnDraw().Add([this](UGameEngine& Engine, float DeltaSeconds) { DrawFrame(Engine, DeltaSeconds); });
    WindowHandle = FFrameHooks::OnWindowChanged().Add([this](SDL_Window* Window) { SetPresentWindow(Window); });
}

// The context is released even when Startup never ran, because EnsureContext does not depend on
// it. The hooks go first, so no further frame can arrive through them.
void FRenderModule::Shutdown()
{
    if (bStarted)
    {
        FFrameHooks::OnDraw().Remove(DrawHandle);
        FFrameHooks::OnWindowChanged().Remove(WindowHandle);
        bStarted = false;
    }
    ReleaseContext();
    PresentWindow = nullptr;
}

void FRenderModule::SetPresentWindow(SDL_Window* Window)
{
    // Keeps the context and all GPU resources when the same window is announced again.
    if (Window == PresentWindow)
    {
        return;
    }
    ReleaseContext();
    PresentWindow = Window;
}

bool FRenderModule::IsDrawingIntoWindow() const
{
    return WindowContext && WindowContext->IsValid();
}

void FRenderModule::ReleaseContext()
{
    // GL objects can be deleted only while their context is current. Renderer and Target need no
    // null test, since EnsureContext sets them together with the context.
    if (MakeContextCurrent())
    {
        Renderer->Release();
        Target->Release();
    }
    // The contexts go last, so that the destructors of the renderer and target run while the
    // context still exists.
    Renderer.reset();
    Target.reset();
    WindowContext.reset();
    Context.reset();
    // A failure belonged to the old window setup, so the next frame may try again.
    bContextFailed = false;
}

bool FRenderModule::MakeContextCurrent() const
{
    if (WindowContext && WindowContext->IsValid())
    {
        return WindowContext->MakeCurrent();
    }
    return Context && Context->IsValid() && Context->MakeCurrent();
}

bool FRenderModule::IsNullRenderer()
{
    return FCommandLine::HasFlag("NullRHI");
}

bool FRenderModule::HasContext() const
{
    return (Context && Context->IsValid()) || IsDrawingIntoWindow();
}

bool FRenderModule::EnsureContext()
{
    if (HasContext())
    {
        return MakeContextCurrent();
    }
    // A failed attempt is remembered; otherwise each frame would repeat the whole context
    // creation. ReleaseContext lifts the block.
    if (bContextFailed)
    {
        return false;
    }
    std::unique_ptr<FEglContext> NewContext;
    std::unique_ptr<FWindowGlContext> NewWindowContext;
    if (PresentWindow != nullptr)
    {
        // A window that cannot carry the context still shows frames through the copy path.
        NewWindowContext = std::make_unique<FWindowGlContext>();
        if (!NewWindowContext->Create(PresentWindow))
        {
            NewWindowContext.reset();
            // An accelerated window surface would be a GL renderer of SDL's own beside this module's EGL context.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }
    if (NewWindowContext == nullptr)
    {
        NewContext = std::make_unique<FEglContext>();
        if (!NewContext->Create())
        {
            Error = NewContext->GetError();
            bContextFailed = true;
            return false;
        }
    }
    auto NewRenderer = std::make_unique<FSceneRenderer>();
    // Needs the context that was just made current. On failure the locals are destroyed in reverse
    // order, the renderer before its context, and no member but Error and the flag has changed.
    if (!NewRenderer->Initialize())
    {
        Error = NewRenderer->GetError();
        NewRenderer->Release();
        bContextFailed = true;
        return false;
    }
    // Members are filled only after every step has succeeded, so a valid context implies that
    // Renderer and Target exist.
    Context = std::move(NewContext);
    WindowContext = std::move(NewWindowContext);
    Renderer = std::move(NewRenderer);
    Target = std::make_unique<FRenderTarget>();
    Error.clear();
    return true;
}

void FRenderModule::DrawFrame(UGameEngine& Engine, float DeltaSeconds)
{
    if (Engine.IsNullRenderer() || IsNullRenderer())
    {
        // Nothing will be drawn, so a pending screenshot is dropped and cannot be left waiting for
        // a later frame.
        FScreenshotRequest::Cancel();
        return;
    }
    FSceneView View;
    View.Width = Engine.GetViewport().SizeX;
    View.Height = Engine.GetViewport().SizeY;
    UWorld* World = Engine.GetWorld();
    if (World != nullptr)
    {
        if (APlayerController* Player = World->GetFirstPlayerController())
        {
            FMinimalViewInfo Info;
            Player->GetPlayerViewInfo(Info);
            View.Origin = Info.Location;
            View.Rotation = Info.Rotation;
            View.FieldOfView = Info.FOV;
        }
    }
    // On failure the engine's statistics keep the values of the last frame that was drawn.
    if (DrawWorld(World, View))
    {
        // Every material's shaders exist once a frame has been drawn, so every queued pipeline state is prepared.
        FPipelineStatePrecache::CompletePending();
        FFrameStatistics& Statistics = Engine.GetFrameStatistics();
        Statistics.RenderThreadMs = LastStatistics.RenderMs;
        Statistics.GpuMs = LastStatistics.GpuMs;
        Statistics.DrawCalls = LastStatistics.DrawCalls;
        Statistics.Primitives = LastStatistics.Primitives;
    }
}

bool FRenderModule::DrawWorld(UWorld* World, const FSceneView& View)
{
    if (IsNullRenderer())
    {
        FScreenshotRequest::Cancel();
        return false;
    }
    // The order matters: Target exists only once EnsureContext has succeeded.
    if (!EnsureContext() || !Target->Resize(View.Width, View.Height))
    {
        FScreenshotRequest::Cancel();
        return false;
    }
    FSceneViewFamilyInfo Family;
    if (const FConsoleVariable* AntiAliasing = FConsoleVariables::Get().Find("r.AntiAliasingMethod"))
    {
        Family.AntiAliasingMethod = AntiAliasing->GetInt();
    }
    // An enabled upscaler plug-in takes over the temporal anti-aliasing slot.
    if (Family.AntiAliasingMethod == 2 && FUpscalerPlugin::IsDLSSEnabled())
    {
        Family.TemporalUpscalerName = "DLSS";
    }
    // Family exists for the listeners of this broadcast; the Render call below does not receive
    // it.
    OnBeginRenderViewFamily.Broadcast(Family);
    // Taken before rendering because the request decides about the overlay. A request without UI
    // hides the overlay for this whole frame, in the window as well as in the file; with no
    // request it is drawn.
    const std::optional<FScreenshotRequest::FPending> Screenshot = FScreenshotRequest::TakePending();
    const bool bOverlay = !Screenshot || Screenshot->bShowUI;
    LastStatistics = Renderer->Render(World, View, *Target,
                                      [this, bOverlay]
                                      {
                                          if (bOverlay)
                                          {
                                              OnDrawOverlay.Broadcast(*Target);
                                          }
                                      });
    // Only a screenshot, or a window that cannot take the frame on the GPU, reads the frame back.
    FRgbaImage Image;
    if (Screenshot || (PresentWindow != nullptr && !IsDrawingIntoWindow()))
    {
        Image = Target->ReadPixels();
    }
    if (IsDrawingIntoWindow())
    {
        WindowContext->Present(*Target);
    }
    else if (PresentWindow != nullptr)
    {
        CopyToWindowSurface(Image);
    }
    else
    {
        // No swap follows an off-screen frame, so the queued commands are sent to the driver here.
        glFlush();
    }
    // Handed over after the swap: once the file exists, the window shows that frame or a later one.
    if (Screenshot)
    {
        // Image is moved away, so this must also stay behind CopyToWindowSurface, which reads it.
        FScreenshotWriter::Get().Write(Screenshot->FilePath, std::move(Image));
    }
    return true;
}

FRgbaImage FRenderModule::ReadLastFrame() const
{
    if (!HasContext() || !MakeContextCurrent())
    {
        return {};
    }
    return Target->ReadPixels();
}

void FRenderModule::CopyToWindowSurface(const FRgbaImage& Image)
{
    if (PresentWindow == nullptr || Image.Pixels.empty())
    {
        return;
    }
    // Fetched for every frame, since SDL invalidates the surface when the window is resized. It
    // belongs to SDL and must not be freed here.
    SDL_Surface* WindowSurface = SDL_GetWindowSurface(PresentWindow);
    if (WindowSurface == nullptr)
    {
        return;
    }
    // Wraps the pixels without copying them, so Image must outlive Frame. The cast drops const
    // only to fit SDL's signature; the blit just reads from this surface. The pitch is in bytes: a
    // width of 1920 gives 7680.
    SDL_Surface* Frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(Image.Pixels.data()), Image.Width,
                                                            Image.Height, 32, Image.Width * 4, SDL_PIXELFORMAT_RGBA32);
    if (Frame == nullptr)
    {
        return;
    }
    // Scales the frame when the target and window sizes differ.
    SDL_BlitScaled(Frame, nullptr, WindowSurface, nullptr);
    SDL_FreeSurface(Frame);
    SDL_UpdateWindowSurface(PresentWindow);
}
