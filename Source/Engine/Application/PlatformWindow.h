// The game window on SDL2: opened when a display is available, pumped once per frame.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct FGameViewport;

class FPlatformWindow
{
public:
    FPlatformWindow() = default;
    ~FPlatformWindow();
    FPlatformWindow(const FPlatformWindow&) = delete;
    FPlatformWindow& operator=(const FPlatformWindow&) = delete;

    // False when SDL's video cannot start or the window cannot be made (no display); the run goes headless then.
    // bWantOpenGl asks for a window that can carry an OpenGL 3.3 core context (double-buffered, 8 bits a channel);
    // a display without GL still gets a plain window (SDL_WINDOW_OPENGL is then missing from its flags).
    bool Open(const std::string& Title, std::int32_t Width, std::int32_t Height, bool bWantOpenGl);
    void Close();
    bool IsOpen() const { return Window != nullptr; }
    SDL_Window* GetNativeWindow() const { return Window; }

    // Handles every pending event: each goes to FFrameHooks::OnNativeEvent; a quit (the window closed) asks for
    // an orderly exit with code 0; size and focus changes update Viewport.
    void PumpEvents(FGameViewport& Viewport);

private:
    SDL_Window* Window = nullptr;
};
