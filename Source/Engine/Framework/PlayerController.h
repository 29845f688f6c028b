// The local player's controller: key and mouse state by engine key name, the cursor and input mode, its HUD, its
// view target, and projection of world points onto the game viewport.
#pragma once

#include "Engine/Core/Vector2D.h"
#include "Engine/Framework/Controller.h"
#include "Engine/Framework/InputMode.h"
#include "Engine/Framework/Key.h"

#include <cstdint>
#include <string>
#include <unordered_set>

class AHUD;

class APlayerController : public AController
{
    DROVANE_CLASS(APlayerController, AController)
public:
    // Ticks every frame, also while paused (then only PlayerTick, unless bShouldPerformFullTickWhenPaused).
    APlayerController();

    bool IsLocalController() const { return true; }
    bool IsLocalPlayerController() const { return true; }

    // Input state of the frame in progress. Keys pressed since the last frame ended are "just pressed" until this
    // frame ends; held keys stay down until released or flushed.
    bool IsInputKeyDown(const FKey& Key) const;
    bool WasInputKeyJustPressed(const FKey& Key) const;
    bool WasInputKeyJustReleased(const FKey& Key) const;
    // Mouse movement of this frame in the input layer's units (pixels).
    void GetInputMouseDelta(float& DeltaX, float& DeltaY) const;
    // "MouseWheelAxis": wheel movement this frame (notches); "MouseX"/"MouseY": the mouse delta; any other key
    // reads 1 while held, else 0.
    float GetInputAnalogKeyState(const FKey& Key) const;
    // The cursor in viewport pixels; false while the input layer has not reported one.
    bool GetMousePosition(float& LocationX, float& LocationY) const;
    // Releases every held key without "just released" events.
    void FlushPressedKeys();

    // Fed by the input layer (between frames, on the game thread).
    void InputKey(const FKey& Key, bool bPressed);
    void InputMouseDelta(float DeltaX, float DeltaY);
    void InputMouseWheel(float Delta);
    void SetMousePosition(float LocationX, float LocationY);
    // Called by the engine when the frame ends: clears the per-frame edges and deltas.
    void EndInputFrame();

    void SetInputMode(const FInputModeDataBase& Mode) { InputMode = Mode; }
    const FInputModeDataBase& GetInputMode() const { return InputMode; }
    void SetShowMouseCursor(bool bShow) { bShowMouseCursor = bShow; }
    bool ShouldShowMouseCursor() const { return bShowMouseCursor; }
    bool bShowMouseCursor = false;

    // The HUD this controller owns, spawned from HUDClass (none for a null class); the previous one is destroyed.
    void ClientSetHUD(const UClass* HUDClass);
    AHUD* GetHUD() const;
    template <typename T> T* GetHUD() const { return Cast<T>(GetHUD()); }

    // Pauses or resumes the world.
    void SetPause(bool bPause);
    bool IsPaused() const;
    bool bShouldPerformFullTickWhenPaused = false;

    // The actor whose camera the player sees: the one set, else the pawn, else the controller.
    void SetViewTarget(AActor* NewViewTarget);
    AActor* GetViewTarget() const;
    void GetPlayerViewInfo(FMinimalViewInfo& OutView) const;
    void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;

    // The game viewport in pixels (1920 x 1080 without an engine).
    void GetViewportSize(std::int32_t& SizeX, std::int32_t& SizeY) const;
    // Projects WorldLocation (cm) through the view target's camera onto the viewport (pixels from its top left).
    // False when the point is behind the camera or falls outside the viewport; ScreenLocation is still filled in
    // the second case.
    bool ProjectWorldLocationToScreen(const FVector& WorldLocation, FVector2D& ScreenLocation,
                                      bool bPlayerViewportRelative = false) const;

    // Input handling of the frame; runs before Tick and also while paused.
    virtual void PlayerTick(float DeltaSeconds) {}
    void TickActor(float DeltaSeconds) override;

protected:
    void EndPlay(EEndPlayReason Reason) override;

private:
    std::unordered_set<std::string> HeldKeys;
    std::unordered_set<std::string> JustPressedKeys;
    std::unordered_set<std::string> JustReleasedKeys;
    float MouseDeltaX = 0.0f;
    float MouseDeltaY = 0.0f;
    float MouseWheelDelta = 0.0f;
    float MouseX = 0.0f;
    float MouseY = 0.0f;
    bool bHasMousePosition = false;
    FInputModeDataBase InputMode;
    TWeakObjectPtr<AHUD> MyHUD;
    TWeakObjectPtr<AActor> ViewTarget;
};
