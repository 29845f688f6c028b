// An actor a controller can possess: the player's vehicle is one.
#pragma once

#include "Engine/Framework/Actor.h"

class AController;

class APawn : public AActor
{
    DROVANE_CLASS(APawn, AActor)
public:
    AController* GetController() const { return Controller; }
    bool IsPlayerControlled() const;
    // Velocity in cm/s; the base has none (physics-driven pawns answer from their body).
    virtual FVector GetVelocity() const { return FVector::ZeroVector; }

    // Called by the controller as it takes and gives up this pawn.
    virtual void PossessedBy(AController* NewController);
    virtual void UnPossessed();

protected:
    void EndPlay(EEndPlayReason Reason) override;

private:
    AController* Controller = nullptr;
};
