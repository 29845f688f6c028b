/*
 * Gathers the input of one frame, keeps the player's HUD and view target, and projects world
 * points onto the viewport. The input layer feeds keys, deltas and the cursor between frames, the
 * tick reads them, and EndInputFrame then drops the edges and deltas while held keys and the
 * cursor position stay. The three key sets hold lower-case names, so each access goes through
 * FKey::GetLookupName. MyHUD and ViewTarget are weak pointers, so they are read through Get, which
 * may answer null.
 */
#include "Engine/Framework/PlayerController.h"

#include "Engine/Core/CoreMath.h"
#include "Engine/Core/Quat.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/World.h"

#include <cmath>

APlayerController::APlayerController()
{
    PrimaryActorTick.bCanEverTick = true;
    // Ticking goes on during a pause so that PlayerTick can still handle input, such as a key that
    // resumes the game.
    PrimaryActorTick.bTickEvenWhenPaused = true;
}

bool APlayerController::IsInputKeyDown(const FKey& Key) const
{
    return HeldKeys.count(Key.GetLookupName()) != 0;
}

bool APlayerController::WasInputKeyJustPressed(const FKey& Key) const
{
    return JustPressedKeys.count(Key.GetLookupName()) != 0;
}

bool APlayerController::WasInputKeyJustReleased(const FKey& Key) const
{
    return JustReleasedKeys.count(Key.GetLookupName()) != 0;
}

void APlayerController::GetInputMouseDelta(float& DeltaX, float& DeltaY) const
{
    DeltaX = MouseDeltaX;
    DeltaY = MouseDeltaY;
}

float APlayerController::GetInputAnalogKeyState(const FKey& Key) const
{
    // The special names below are written in lower case because GetLookupName has already folded
    // the key.
    const std::string Name = Key.GetLookupName();
    if (Name == "mousewheelaxis")
    {
        return MouseWheelDelta;
    }
    if (Name == "mousex")
    {
        return MouseDeltaX;
    }
    if (Name == "mousey")
    {
        return MouseDeltaY;
    }
    return HeldKeys.count(Name) != 0 ? 1.0f : 0.0f;
}

bool APlayerController::GetMousePosition(float& LocationX, float& LocationY) const
{
    LocationX = MouseX;
    LocationY = MouseY;
    // Both outputs are written either way and read 0 until a position is reported, so the result
    // tells whether they mean anything.
    return bHasMousePosition;
}

void APlayerController::FlushPressedKeys()
{
    // With the key gone from HeldKeys, its later release finds nothing to erase and raises no
    // "just released" event.
    HeldKeys.clear();
    JustPressedKeys.clear();
    JustReleasedKeys.clear();
}

void APlayerController::InputKey(const FKey& Key, bool bPressed)
{
    if (!Key.IsValid())
    {
        return;
    }
    const std::string Name = Key.GetLookupName();
    if (bPressed)
    {
        // A repeat of a held key is not a new press.
        if (HeldKeys.insert(Name).second)
        {
            JustPressedKeys.insert(Name);
        }
    }
    else if (HeldKeys.erase(Name) != 0)
    {
        // Reached only if the key was held, so a stray release is ignored. A key pressed and
        // released within one frame is in both edge sets but no longer held.
        JustReleasedKeys.insert(Name);
    }
}

void APlayerController::InputMouseDelta(float DeltaX, float DeltaY)
{
    // Deltas add up because several events can arrive in one frame: 3 and then -1 reads as 2.
    MouseDeltaX += DeltaX;
    MouseDeltaY += DeltaY;
}

void APlayerController::InputMouseWheel(float Delta)
{
    MouseWheelDelta += Delta;
}

void APlayerController::SetMousePosition(float LocationX, float LocationY)
{
    MouseX = LocationX;
    MouseY = LocationY;
    bHasMousePosition = true;
}

void APlayerController::EndInputFrame()
{
    JustPressedKeys.clear();
    JustReleasedKeys.clear();
    MouseDeltaX = 0.0f;
    MouseDeltaY = 0.0f;
    MouseWheelDelta = 0.0f;
}

void APlayerController::ClientSetHUD(const UClass* HUDClass)
{
    // The old HUD goes before the class is tested, so a null class simply removes it.
    if (AHUD* Old = MyHUD.Get())
    {
        Old->Destroy();
    }
    MyHUD.Reset();
    UWorld* World = GetWorld();
    if (HUDClass == nullptr || World == nullptr)
    {
        return;
    }
    FActorSpawnParameters Parameters;
    // AHUD finds its controller and pawn through this owner.
    Parameters.Owner = this;
    MyHUD = World->SpawnActor<AHUD>(HUDClass, FTransform::Identity, Parameters);
}

AHUD* APlayerController::GetHUD() const
{
    return MyHUD.Get();
}

void APlayerController::SetPause(bool bPause)
{
    if (UWorld* World = GetWorld())
    {
        World->SetPaused(bPause);
    }
}

bool APlayerController::IsPaused() const
{
    const UWorld* World = GetWorld();
    return World != nullptr && World->IsPaused();
}

void APlayerController::SetViewTarget(AActor* NewViewTarget)
{
    ViewTarget = NewViewTarget;
}

AActor* APlayerController::GetViewTarget() const
{
    if (AActor* Target = ViewTarget.Get())
    {
        return Target;
    }
    if (APawn* Possessed = GetPawn(); IsValid(Possessed))
    {
        return Possessed;
    }
    // This last fallback keeps the result non-null, which GetPlayerViewInfo needs as it calls
    // CalcCamera without a test.
    return const_cast<APlayerController*>(this);
}

void APlayerController::GetPlayerViewInfo(FMinimalViewInfo& OutView) const
{
    const UWorld* World = GetWorld();
    GetViewTarget()->CalcCamera(World != nullptr ? World->GetDeltaSeconds() : 0.0f, OutView);
}

void APlayerController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    FMinimalViewInfo View;
    GetPlayerViewInfo(View);
    OutLocation = View.Location;
    OutRotation = View.Rotation;
}

void APlayerController::GetViewportSize(std::int32_t& SizeX, std::int32_t& SizeY) const
{
    const UGameEngine* Engine = UGameEngine::Get();
    SizeX = Engine != nullptr ? Engine->GetViewport().SizeX : FGameViewport().SizeX;
    SizeY = Engine != nullptr ? Engine->GetViewport().SizeY : FGameViewport().SizeY;
}

bool APlayerController::ProjectWorldLocationToScreen(const FVector& WorldLocation, FVector2D& ScreenLocation,
                                                     bool bPlayerViewportRelative) const
{
    std::int32_t SizeX = 0;
    std::int32_t SizeY = 0;
    GetViewportSize(SizeX, SizeY);
    FMinimalViewInfo View;
    GetPlayerViewInfo(View);
    // The negated range test also rejects a NaN field of view. Within these limits the tangent
    // below is positive and finite.
    if (SizeX <= 0 || SizeY <= 0 || !(View.FOV > 0.0f && View.FOV < 180.0f))
    {
        return false;
    }
    const FQuat Rotation = View.Rotation.Quaternion();
    const FVector Offset = WorldLocation - View.Location;
    const double Forward = Offset | Rotation.GetAxisX();
    const double Right = Offset | Rotation.GetAxisY();
    const double Up = Offset | Rotation.GetAxisZ();
    // A point on or behind the camera plane would divide by zero or appear mirrored.
    // ScreenLocation is left untouched here.
    if (!(Forward > FMath::SmallNumber))
    {
        return false;
    }
    // The horizontal field of view spans the viewport's width; pixels are square.
    const double HalfWidth = 0.5 * SizeX;
    // For 1920 x 1080 and 90 degrees, HalfWidth is 960 and the tangent of 45 degrees is 1, so
    // FocalPixels is 960. A point 100 ahead, 50 right and 25 up lands at X = 960 + 480 = 1440 and
    // Y = 540 - 240 = 300.
    const double FocalPixels = HalfWidth / std::tan(FMath::DegreesToRadians(0.5 * static_cast<double>(View.FOV)));
    ScreenLocation.X = HalfWidth + FocalPixels * Right / Forward;
    // Up is subtracted because screen Y grows downwards.
    ScreenLocation.Y = 0.5 * SizeY - FocalPixels * Up / Forward;
    return ScreenLocation.X >= 0.0 && ScreenLocation.X <= SizeX && ScreenLocation.Y >= 0.0 && ScreenLocation.Y <= SizeY;
}

void APlayerController::TickActor(float DeltaSeconds)
{
    PlayerTick(DeltaSeconds);
    // Asked after PlayerTick, so a pause toggled there can already decide whether Tick runs this
    // frame.
    if (!IsPaused() || bShouldPerformFullTickWhenPaused)
    {
        Tick(DeltaSeconds);
    }
}

void APlayerController::EndPlay(EEndPlayReason Reason)
{
    // Only a destroyed controller takes its HUD along; for other reasons the HUD is left alone
    // here.
    if (Reason == EEndPlayReason::Destroyed)
    {
        if (AHUD* Hud = MyHUD.Get())
        {
            Hud->Destroy();
        }
    }
    AController::EndPlay(Reason);
}
