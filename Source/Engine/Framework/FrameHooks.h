// The places in the application's frame where the platform layers plug in: native window events, the start of
// the frame (input), and drawing. The modules above Framework bind here; the application raises them.
#pragma once

#include "Engine/Object/MulticastDelegate.h"

union SDL_Event;
struct SDL_Window;
class UGameEngine;

// The frame, in order: native events are pumped (OnNativeEvent for each), OnBeginFrame (the input layer feeds the
// player controller), the engine's game-thread tick (tick groups with the world's physics hand-off between
// DuringPhysics and PostPhysics, then tickable objects), OnDraw (the renderer, with the HUDs' PostRender on the widget
// layer's canvas), OnDrawEnd, and the end of the frame (pending travel, freeing of destroyed objects). Game thread
// only.
struct FFrameHooks
{
    // Every native window event, before the application's own handling (quit, resize, focus). Windowed runs only.
    static TMulticastDelegate<void(const SDL_Event&)>& OnNativeEvent();
    // The game window once it is open, then nullptr just before it closes (windowed runs only): the renderer makes
    // its GL context on the window and must let go of it while the window still exists.
    static TMulticastDelegate<void(SDL_Window*)>& OnWindowChanged();
    static TMulticastDelegate<void(UGameEngine&)>& OnBeginFrame();
    // With the frame's delta in seconds. Not raised under the null renderer.
    static TMulticastDelegate<void(UGameEngine&, float)>& OnDraw();
    // After the draw point of every frame, the null renderer included: the widget layer lays out here what no draw
    // reached, so that a run without GL still has widget geometry and the HUDs' drawn texts.
    static TMulticastDelegate<void(UGameEngine&)>& OnDrawEnd();
};
