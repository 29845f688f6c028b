/*
 * Resolves a subsystem's game instance by casting the outer that Init gave it.
 */
#include "Engine/Framework/GameInstanceSubsystem.h"

#include "Engine/Framework/GameInstance.h"

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
    return Cast<UGameInstance>(GetOuter());
}
