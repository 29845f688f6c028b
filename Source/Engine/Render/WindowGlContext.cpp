/*
 * Owns one SDL OpenGL context and shows finished frames through it. Create stores the window and
 * context together, MakeCurrent and Present use that pair, and Destroy clears both, so a null
 * Context stands for the unusable state throughout. The window itself is borrowed and is not
 * destroyed here.
 */
#include "Engine/Render/WindowGlContext.h"

#include "Engine/Render/GlHeaders.h"
#include "Engine/Render/RenderTarget.h"

#include <SDL.h>

FWindowGlContext::~FWindowGlContext()
{
    Destroy();
}

bool FWindowGlContext::Create(SDL_Window* InWindow)
{
    Destroy();
    if (InWindow == nullptr || (SDL_GetWindowFlags(InWindow) & SDL_WINDOW_OPENGL) == 0)
    {
        Error = "the window was not made for OpenGL";
        return false;
    }
    // SDL reads these attributes when it creates a context, so they must be set before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext NewContext = SDL_GL_CreateContext(InWindow);
    if (NewContext == nullptr)
    {
        Error = std::string("no OpenGL 3.3 core context on the window: ") + SDL_GetError();
        return false;
    }
    // Both members are stored before MakeCurrent, which reads them; on failure Destroy finds the
    // context there to delete, and leaves Error intact.
    Window = InWindow;
    Context = NewContext;
    if (!MakeCurrent())
    {
        Error = "the window's context cannot be made current";
        Destroy();
        return false;
    }
    (void)SDL_GL_SetSwapInterval(1);
    Error.clear();
    return true;
}

void FWindowGlContext::Destroy()
{
    if (Context != nullptr)
    {
        // Unbinds the context before deleting it. Nulling the members afterwards makes a repeated
        // Destroy harmless.
        SDL_GL_MakeCurrent(Window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(Context));
    }
    Context = nullptr;
    Window = nullptr;
}

bool FWindowGlContext::MakeCurrent() const
{
    return Context != nullptr && SDL_GL_MakeCurrent(Window, static_cast<SDL_GLContext>(Context)) == 0;
}

void FWindowGlContext::Present(const FRenderTarget& Target) const
{
    if (Context == nullptr)
    {
        return;
    }
    int Width = 0;
    int Height = 0;
    // The drawable size is in pixels and can exceed the window's size on a high-DPI display.
    SDL_GL_GetDrawableSize(Window, &Width, &Height);
    // An empty drawable skips the copy, but the swap below still runs.
    if (Width > 0 && Height > 0)
    {
        Target.CopyToWindowFramebuffer(Width, Height);
    }
    SDL_GL_SwapWindow(Window);
}
