// An OpenGL 3.3 core context on the game window, made by SDL (GLX or EGL underneath, as SDL's video driver has it):
// the frame drawn into an off-screen target is copied into the window's own framebuffer and shown by a buffer swap,
// with no read-back to the CPU. Game thread.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
class FRenderTarget;

class FWindowGlContext
{
public:
    FWindowGlContext() = default;
    ~FWindowGlContext();
    FWindowGlContext(const FWindowGlContext&) = delete;
    FWindowGlContext& operator=(const FWindowGlContext&) = delete;

    // Makes the context on Window (opened with SDL_WINDOW_OPENGL), makes it current and asks for swaps in step with
    // the display's refresh (a driver without it swaps at once). False (with a reason in GetError) when the window
    // cannot carry a 3.3 core context.
    bool Create(SDL_Window* InWindow);
    void Destroy();
    bool IsValid() const { return Context != nullptr; }
    bool MakeCurrent() const;
    const std::string& GetError() const { return Error; }

    // Copies Target's colour into the window's framebuffer, scaled to the window's drawable size, and swaps.
    void Present(const FRenderTarget& Target) const;

private:
    SDL_Window* Window = nullptr;
    void* Context = nullptr; // SDL_GLContext
    std::string Error;
};
