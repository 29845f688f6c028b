/*
 * Connects the canvas and widget layer to the engine through four hooks that Startup registers and
 * Shutdown removes. The begin-frame and native-event hooks carry input and focus to
 * FSlateApplication. The overlay hook builds the frame's elements, draws them when a renderer is
 * available and keeps them in LastFrame. The draw-end hook does the building alone if the overlay
 * hook did not run. The two share bFrameDrawn, which the first sets and the second clears.
 */
#include "Engine/Slate/SlateModule.h"

#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"
#include "Engine/Input/Gamepads.h"
#include "Engine/Input/InputKeyNames.h"
#include "Engine/Render/RenderModule.h"
#include "Engine/Render/RenderTarget.h"
#include "Engine/Slate/Canvas.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/SlateGlRenderer.h"

#include <SDL.h>

FSlateModule& FSlateModule::Get()
{
    static FSlateModule Module;
    return Module;
}

// Defined here because the header only declares FSlateGlRenderer, and destroying the unique_ptr
// needs the complete type.
FSlateModule::~FSlateModule() = default;

void FSlateModule::Startup()
{
    // A second registration would overwrite the handles, and Shutdown could then no longer remove
    // the first set of callbacks.
    if (bStarted)
    {
        return;
    }
    bStarted = true;
    OverlayHandle = FRenderModule::Get().OnDrawOverlay.Add(
        [this](FRenderTarget& Target)
        {
            UGameEngine* Engine = UGameEngine::Get();
            if (Engine == nullptr)
            {
                return;
            }
            FSlateWindowElementList Elements;
            BuildFrameElements(*Engine, Target.GetWidth(), Target.GetHeight(), Elements);
            // The renderer is created on the first overlay pass, not in Startup, since Initialize
            // needs a GL context. After a failure bRendererFailed stops further attempts until
            // Shutdown clears it.
            if (Renderer == nullptr && !bRendererFailed)
            {
                Renderer = std::make_unique<FSlateGlRenderer>();
                if (!Renderer->Initialize())
                {
                    // Copied before the reset, which destroys the renderer along with its message.
                    Error = Renderer->GetError();
                    Renderer.reset();
                    bRendererFailed = true;
                }
            }
            if (Renderer != nullptr)
            {
                // Draw writes to whichever framebuffer is bound, so the target has to be bound
                // first.
                Target.Bind();
                Renderer->Draw(Elements, Target.GetWidth(), Target.GetHeight());
            }
            // Moved only after drawing, because Draw still reads the list.
            LastFrame = std::move(Elements);
            bFrameDrawn = true;
        });
    BeginFrameHandle = FFrameHooks::OnBeginFrame().Add([this](UGameEngine& Engine) { BeginFrame(Engine); });
    NativeEventHandle = FFrameHooks::OnNativeEvent().Add([this](const SDL_Event& Event) { HandleNativeEvent(Event); });
    DrawEndHandle = FFrameHooks::OnDrawEnd().Add([this](UGameEngine& Engine) { EndDraw(Engine); });
}

void FSlateModule::Shutdown()
{
    if (!bStarted)
    {
        return;
    }
    // The callbacks go first, so that none of them can run against the state torn down below.
    FRenderModule::Get().OnDrawOverlay.Remove(OverlayHandle);
    FFrameHooks::OnBeginFrame().Remove(BeginFrameHandle);
    FFrameHooks::OnNativeEvent().Remove(NativeEventHandle);
    FFrameHooks::OnDrawEnd().Remove(DrawEndHandle);
    if (Renderer != nullptr)
    {
        Renderer->Release();
        Renderer.reset();
    }
    if (IsValid(Canvas))
    {
        Canvas->MarkAsGarbage();
    }
    Canvas = nullptr;
    LastFrame.Clear();
    FSlateApplication::Get().Reset();
    bStarted = false;
    bRendererFailed = false;
    bFrameDrawn = false;
    UndrawnFrames = 0;
}

// Reached from the overlay hook or from EndDraw. It has effects beyond its output, since the HUDs
// run their drawing code on each call. The canvas is created on first use and again whenever it is
// no longer valid.
void FSlateModule::BuildFrameElements(UGameEngine& Engine, std::int32_t Width, std::int32_t Height,
                                      FSlateWindowElementList& OutElements)
{
    if (!IsValid(Canvas))
    {
        Canvas = NewObject<UCanvas>(nullptr, "HudCanvas");
    }
    std::int32_t Layer = 0;
    if (Canvas != nullptr)
    {
        Canvas->DrawWorldHuds(Engine.GetWorld(), Width, Height);
        Layer = Canvas->AppendElements(OutElements, 0);
    }
    // Widgets start one layer above the value returned for the canvas, so sorting by layer puts
    // them over the HUD: a return of 3 starts them at 4. Without a canvas they start at 1.
    FSlateApplication::Get().PaintViewport(OutElements, Layer + 1, FVector2D(Width, Height));
}

void FSlateModule::HandleNativeEvent(const SDL_Event& Event)
{
    FSlateApplication& Application = FSlateApplication::Get();
    switch (Event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        // Keys without a name in the engine's table are dropped here; widgets never see them.
        const std::string_view Name = KeyNameFromSdlKeycode(Event.key.keysym.sym);
        if (Name.empty())
        {
            return;
        }
        const FKeyEvent KeyEvent{FKey(Name), Event.key.repeat != 0};
        if (Event.type == SDL_KEYDOWN)
        {
            Application.ProcessKeyDownEvent(KeyEvent);
        }
        else
        {
            Application.ProcessKeyUpEvent(KeyEvent);
        }
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const std::string_view Name = KeyNameFromSdlMouseButton(Event.button.button);
        if (Name.empty())
        {
            return;
        }
        const FVector2D Position(Event.button.x, Event.button.y);
        // Button events carry no relative motion, so the delta is taken from the application's
        // cursor position: with the cursor at (100, 50), a press at (103, 50) gives (3, 0).
        const FPointerEvent Pointer(Position, Position - Application.GetCursorPos(), FKey(Name));
        if (Event.type == SDL_MOUSEBUTTONDOWN)
        {
            Application.ProcessMouseButtonDownEvent(Pointer);
        }
        else
        {
            Application.ProcessMouseButtonUpEvent(Pointer);
        }
        return;
    }
    case SDL_MOUSEMOTION:
        Application.ProcessMouseMoveEvent(
            FPointerEvent(FVector2D(Event.motion.x, Event.motion.y), FVector2D(Event.motion.xrel, Event.motion.yrel)));
        return;
    case SDL_MOUSEWHEEL:
    {
        // The event is placed at the application's cursor position with no movement; only the
        // vertical wheel amount is passed on.
        FPointerEvent Wheel(Application.GetCursorPos(), FVector2D());
        Wheel.WheelDelta = static_cast<float>(Event.wheel.y);
        Application.ProcessMouseWheelEvent(Wheel);
        return;
    }
    default:
        return;
    }
}

void FSlateModule::BeginFrame(UGameEngine& Engine)
{
    FSlateApplication& Application = FSlateApplication::Get();
    // The player controller's input mode decides focus: a user-interface mode focuses its widget once when set,
    // game-only takes focus away once when entered.
    if (const UWorld* World = Engine.GetWorld())
    {
        if (const APlayerController* Controller = World->GetFirstPlayerController())
        {
            const FInputModeDataBase& Mode = Controller->GetInputMode();
            const bool bUI = Mode.Routing != EInputRouting::GameOnly;
            // Focus is set only when the widget differs from last frame's or the mode has just
            // become a user-interface one. Setting it every frame would undo any focus change made
            // since. Going from widget W to game-only and back to W focuses W again, because
            // bLastModeWasUI is false by then.
            if (bUI && Mode.WidgetToFocus != nullptr && (Mode.WidgetToFocus != LastModeFocus.lock() || !bLastModeWasUI))
            {
                Application.SetKeyboardFocus(Mode.WidgetToFocus, EFocusCause::SetDirectly);
            }
            else if (!bUI && bLastModeWasUI)
            {
                Application.ClearKeyboardFocus(EFocusCause::Cleared);
            }
            // Held weakly, so remembering the widget does not keep it alive. If it is destroyed,
            // lock() gives null and a new widget counts as different.
            LastModeFocus = Mode.WidgetToFocus;
            bLastModeWasUI = bUI;
        }
    }
    // Read once so that all gamepads are processed with the same time.
    const double Now = FPlatformTime::Seconds();
    for (std::int32_t Slot = 0; Slot < 4; ++Slot)
    {
        FGamepadState State;
        // A slot without a reading is skipped, so the application gets no call for it this frame.
        if (FGamepads::GetState(Slot, State))
        {
            Application.ProcessGamepadState(static_cast<std::uint32_t>(Slot), State, Now);
        }
    }
}

// Makes sure LastFrame and the widgets' geometry are current even when the overlay hook did not
// run.
void FSlateModule::EndDraw(UGameEngine& Engine)
{
    if (!bFrameDrawn)
    {
        FSlateWindowElementList Elements;
        BuildFrameElements(Engine, Engine.GetViewport().SizeX, Engine.GetViewport().SizeY, Elements);
        LastFrame = std::move(Elements);
        ++UndrawnFrames;
    }
    // Cleared on both paths, so the next frame has to set it anew.
    bFrameDrawn = false;
}
