// The renderer of a running game: bound to the application's draw hook, it draws the current world from the
// player's view into an off-screen target of the viewport's size, takes screenshot requests at the end of the frame
// and fills the engine's frame statistics. With a game window its GL context lives on the window and each frame is
// copied into the window's framebuffer and swapped; without one the context is EGL surfaceless, so it works without
// a display. Under -NullRHI it makes no GL context and draws nothing. Game thread.
#pragma once

#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Render/PngFile.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/SceneViewFamily.h"

#include <memory>
#include <string>

struct SDL_Window;
class FEglContext;
class FRenderTarget;
class FWindowGlContext;
class UGameEngine;
class UWorld;

class FRenderModule
{
public:
    static FRenderModule& Get();

    // Registers the renderer's console variables and the generated meshes and binds the draw hook. Calling it
    // again does nothing.
    void Startup();
    // Unbinds the hook and frees the GL resources and the context.
    void Shutdown();

    // -NullRHI on the command line: nothing is drawn and no GL context exists.
    static bool IsNullRenderer();
    // Whether a GL context exists (made on the first drawn frame).
    bool HasContext() const;
    // The reason the context or the shaders could not be made, or empty.
    const std::string& GetError() const { return Error; }

    // The window frames are shown in; null draws off-screen only. Taken from the application's window hook once
    // started; may be set directly. A change lets the current context go (with everything made in it): the next
    // frame makes one for the new target, on the window when it was opened for OpenGL, else off-screen (frames are
    // then copied into the window's surface through the CPU).
    void SetPresentWindow(SDL_Window* Window);
    // Whether frames reach the window by a buffer swap of a context on the window itself.
    bool IsDrawingIntoWindow() const;

    // One frame of Engine's world as the first player sees it (the draw hook's body).
    void DrawFrame(UGameEngine& Engine, float DeltaSeconds);
    // One frame of World seen through View, at the view's size; takes a pending screenshot. False under the null
    // renderer or when no context can be made.
    bool DrawWorld(UWorld* World, const FSceneView& View);

    // Raised once per frame before it is drawn, on the game thread (where this renderer does its render-thread
    // work); not raised under the null renderer.
    TMulticastDelegate<void(const FSceneViewFamilyInfo&)> OnBeginRenderViewFamily;

    // Raised after the scene with the frame's target bound: the user interface draws here, so screenshots that
    // show the UI include it.
    TMulticastDelegate<void(FRenderTarget&)> OnDrawOverlay;

    const FSceneRenderStatistics& GetLastStatistics() const { return LastStatistics; }
    // The pixels of the last drawn frame, top row first (empty before the first).
    FRgbaImage ReadLastFrame() const;

private:
    FRenderModule();
    ~FRenderModule();
    bool EnsureContext();
    bool MakeContextCurrent() const;
    void ReleaseContext();
    // The copy path of a window without a GL context of its own.
    void CopyToWindowSurface(const FRgbaImage& Image);

    std::unique_ptr<FEglContext> Context;            // headless, or a window without OpenGL
    std::unique_ptr<FWindowGlContext> WindowContext; // a window opened for OpenGL
    std::unique_ptr<FSceneRenderer> Renderer;
    std::unique_ptr<FRenderTarget> Target;
    FSceneRenderStatistics LastStatistics;
    SDL_Window* PresentWindow = nullptr;
    FDelegateHandle DrawHandle;
    FDelegateHandle WindowHandle;
    bool bStarted = false;
    bool bContextFailed = false;
    std::string Error;
};
