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
#include "Engine/Scene/GeneratedMeshes.h"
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
}

void FRenderModule::Shutdown()
{
    if (bStarted)
    {
        FFrameHooks::OnDraw().Remove(DrawHandle);
        FFrameHooks::OnNativeEvent().Remove(EventHandle);
        bStarted = false;
    }
    if (Context && Context->MakeCurrent())
    {
        Renderer->Release();
        Target->Release();
    }
    Renderer.reset();
    Target.reset();
    Context.reset();
    bContextFailed = false;
    PresentWindow = nullptr;
}

bool FRenderModule::IsNullRenderer()
{
    return FCommandLine::HasFlag("NullRHI");
}

bool FRenderModule::HasContext() const
{
    return Context && Context->IsValid();
}

bool FRenderModule::EnsureContext()
{
    if (HasContext())
    {
        return Context->MakeCurrent();
    }
    if (bContextFailed)
    {
        return false;
    }
    auto NewContext = std::make_unique<FEglContext>();
    auto NewRenderer = std::make_unique<FSceneRenderer>();
    if (!NewContext->Create())
    {
        Error = NewContext->GetError();
        bContextFailed = true;
        return false;
    }
    if (!NewRenderer->Initialize())
    {
        Error = NewRenderer->GetError();
        NewRenderer->Release();
        bContextFailed = true;
        return false;
    }
    Context = std::move(NewContext);
    Renderer = std::move(NewRenderer);
    Target = std::make_unique<FRenderTarget>();
    Error.clear();
    return true;
}

void FRenderModule::DrawFrame(UGameEngine& Engine, float DeltaSeconds)
{
    if (Engine.IsNullRenderer() || IsNullRenderer())
    {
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
    if (DrawWorld(World, View))
    {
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
    OnBeginRenderViewFamily.Broadcast(Family);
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
    if (Screenshot || PresentWindow != nullptr)
    {
        FRgbaImage Image = Target->ReadPixels();
        Present(Image);
        if (Screenshot)
        {
            FScreenshotWriter::Get().Write(Screenshot->FilePath, std::move(Image));
        }
    }
    else
    {
        glFlush();
    }
    return true;
}

FRgbaImage FRenderModule::ReadLastFrame() const
{
    if (!HasContext() || !Context->MakeCurrent())
    {
        return {};
    }
    return Target->ReadPixels();
}

void FRenderModule::Present(const FRgbaImage& Image)
{
    if (PresentWindow == nullptr || Image.Pixels.empty())
    {
        return;
    }
    SDL_Surface* WindowSurface = SDL_GetWindowSurface(PresentWindow);
    if (WindowSurface == nullptr)
    {
        return;
    }
    SDL_Surface* Frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(Image.Pixels.data()), Image.Width,
                                                            Image.Height, 32, Image.Width * 4, SDL_PIXELFORMAT_RGBA32);
    if (Frame == nullptr)
    {
        return;
    }
    SDL_BlitScaled(Frame, nullptr, WindowSurface, nullptr);
    SDL_FreeSurface(Frame);
    SDL_UpdateWindowSurface(PresentWindow);
}
