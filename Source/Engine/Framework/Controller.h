// An actor that drives a pawn: possession and the view it offers.
#pragma once

#include "Engine/Framework/Actor.h"

class APawn;

class AController : public AActor
{
    DROVANE_CLASS(AController, AActor)
public:
    APawn* GetPawn() const { return Pawn; }
    // Takes InPawn (releasing the pawn held before and taking it from another controller).
    virtual void Possess(APawn* InPawn);
    virtual void UnPossess();

private:
    APawn* Pawn = nullptr;
};
