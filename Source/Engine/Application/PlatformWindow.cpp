#include "Engine/Application/PlatformWindow.h"

#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"

#include <SDL.h>

namespace
{
// The frame is drawn off-screen and copied into the window, so its own framebuffer needs colour only; the
// renderer asks for its context's version when it makes the context.
void RequestGlAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}
} // namespace

FPlatformWindow::~FPlatformWindow()
{
    Close();
}

bool FPlatformWindow::Open(const std::string& Title, std::int32_t Width, std::int32_t Height, bool bWantOpenGl)
{
    if (Window != nullptr)
    {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        return false;
    }
    const Uint32 Flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (bWantOpenGl)
    {
        RequestGlAttributes();
        Window = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height,
                                  Flags | SDL_WINDOW_OPENGL);
    }
    if (Window == nullptr)
    {
        Window = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, Flags);
    }
    if (Window == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    return true;
}

void FPlatformWindow::Close()
{
    if (Window != nullptr)
    {
        // The video subsystem stays up for the process, as the off-screen EGL display does: quitting it closes the
        // display connection, and the GL driver is then unloaded with allocations it still holds.
        SDL_DestroyWindow(Window);
        Window = nullptr;
    }
}

void FPlatformWindow::PumpEvents(FGameViewport& Viewport)
{
    if (Window == nullptr)
    {
        return;
    }
    SDL_Event Event;
    while (SDL_PollEvent(&Event) != 0)
    {
        FFrameHooks::OnNativeEvent().Broadcast(Event);
        if (Event.type == SDL_QUIT)
        {
            FExitRequest::RequestExit(0);
        }
        else if (Event.type == SDL_WINDOWEVENT && Event.window.windowID == SDL_GetWindowID(Window))
        {
            switch (Event.window.event)
            {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                Viewport.SizeX = Event.window.data1;
                Viewport.SizeY = Event.window.data2;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Viewport.bHasFocus = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Viewport.bHasFocus = false;
                break;
            default:
                break;
            }
        }
    }
}
