/*
 * Pairs a controller with a pawn, releasing the earlier partner on each side before the new link
 * is made.
 */
#include "Engine/Framework/Controller.h"

#include "Engine/Framework/Pawn.h"

void AController::Possess(APawn* InPawn)
{
    if (InPawn == Pawn)
    {
        return;
    }
    UnPossess();
    if (!IsValid(InPawn))
    {
        return;
    }
    if (AController* Previous = InPawn->GetController())
    {
        Previous->UnPossess();
    }
    Pawn = InPawn;
    Pawn->PossessedBy(this);
}

void AController::UnPossess()
{
    APawn* Previous = Pawn;
    // Cleared first, so GetPawn() already returns nullptr while UnPossessed runs.
    Pawn = nullptr;
    if (IsValid(Previous))
    {
        Previous->UnPossessed();
    }
}
