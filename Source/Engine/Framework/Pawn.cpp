/*
 * Records which controller holds the pawn and ends that possession when the pawn is destroyed.
 */
#include "Engine/Framework/Pawn.h"

#include "Engine/Framework/Controller.h"
#include "Engine/Framework/PlayerController.h"

bool APawn::IsPlayerControlled() const
{
    return Cast<APlayerController>(Controller) != nullptr;
}

void APawn::PossessedBy(AController* NewController)
{
    Controller = NewController;
}

void APawn::UnPossessed()
{
    Controller = nullptr;
}

void APawn::EndPlay(EEndPlayReason Reason)
{
    // Both sides must still agree on the possession. For other end reasons the link stays as it
    // is.
    if (Reason == EEndPlayReason::Destroyed && IsValid(Controller) && Controller->GetPawn() == this)
    {
        Controller->UnPossess();
    }
    AActor::EndPlay(Reason);
}
