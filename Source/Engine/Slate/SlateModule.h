// Ties the widget layer into the running game: each drawn frame the HUDs draw on the canvas and the viewport's
// widgets are painted over it, both drawn into the renderer's frame (so screenshots include the UI); a frame that
// no draw reached (the null renderer, no GL context, a capture without the UI) is laid out and painted into draw
// elements all the same, without GL, so widgets always have this frame's geometry; at the start
// of each frame the gamepads' readings, the window's key and mouse events and the player controller's input-mode
// focus reach the widgets. Game thread.
#pragma once

#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Slate/DrawElements.h"

#include <cstdint>
#include <memory>
#include <string>

class FSlateGlRenderer;
class SWidget;
class UCanvas;
class UGameEngine;
union SDL_Event;

class FSlateModule
{
public:
    static FSlateModule& Get();

    // Binds the frame and renderer hooks. Calling it again does nothing.
    void Startup();
    // Unbinds them and frees the GL resources.
    void Shutdown();

    // The HUD canvas of the current frame, then the widgets above it, as draw elements at Width x Height.
    // Every HUD of the engine's world draws once (PostRender with the canvas).
    void BuildFrameElements(UGameEngine& Engine, std::int32_t Width, std::int32_t Height,
                            FSlateWindowElementList& OutElements);
    // The elements of the last frame, drawn or only laid out.
    const FSlateWindowElementList& GetLastFrameElements() const { return LastFrame; }
    // Frames that were laid out without being drawn.
    std::uint64_t GetUndrawnFrameCount() const { return UndrawnFrames; }
    // The reason the GL drawing could not start, or empty.
    const std::string& GetError() const { return Error; }

    // One window event (keys, mouse buttons, motion and wheel) as widget events.
    void HandleNativeEvent(const SDL_Event& Event);
    // The start-of-frame step: input-mode focus and gamepad readings.
    void BeginFrame(UGameEngine& Engine);
    // The step after the draw point: lays out the HUDs and widgets at the viewport's size when no draw did.
    void EndDraw(UGameEngine& Engine);

private:
    FSlateModule() = default;
    ~FSlateModule();

    std::unique_ptr<FSlateGlRenderer> Renderer;
    UCanvas* Canvas = nullptr;
    FSlateWindowElementList LastFrame;
    std::weak_ptr<SWidget> LastModeFocus;
    bool bLastModeWasUI = false;
    FDelegateHandle OverlayHandle;
    FDelegateHandle BeginFrameHandle;
    FDelegateHandle NativeEventHandle;
    FDelegateHandle DrawEndHandle;
    // Set by the overlay pass, cleared by EndDraw: whether this frame's widgets were drawn.
    bool bFrameDrawn = false;
    std::uint64_t UndrawnFrames = 0;
    bool bStarted = false;
    bool bRendererFailed = false;
    std::string Error;
};
