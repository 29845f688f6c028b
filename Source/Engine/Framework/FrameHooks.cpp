/*
 * Each hook is a function-local static, built on its first call and shared by all callers, so a
 * module can bind even during static initialisation without depending on the order in which source
 * files are initialised.
 */
#include "Engine/Framework/FrameHooks.h"

TMulticastDelegate<void(const SDL_Event&)>& FFrameHooks::OnNativeEvent()
{
    static TMulticastDelegate<void(const SDL_Event&)> Event;
    return Event;
}

TMulticastDelegate<void(SDL_Window*)>& FFrameHooks::OnWindowChanged()
{
    static TMulticastDelegate<void(SDL_Window*)> Event;
    return Event;
}

TMulticastDelegate<void(UGameEngine&)>& FFrameHooks::OnBeginFrame()
{
    static TMulticastDelegate<void(UGameEngine&)> Event;
    return Event;
}

TMulticastDelegate<void(UGameEngine&, float)>& FFrameHooks::OnDraw()
{
    static TMulticastDelegate<void(UGameEngine&, float)> Event;
    return Event;
}

TMulticastDelegate<void(UGameEngine&)>& FFrameHooks::OnDrawEnd()
{
    static TMulticastDelegate<void(UGameEngine&)> Event;
    return Event;
}
