/*
 * Finds the running game instance as a session and keeps one copy of the carried settings, which a
 * store overwrites and a reset returns to defaults.
 */
#include "Drovane/KorvathSession.h"

#include "Engine/Framework/GameplayStatics.h"

UKorvathSession* UKorvathSession::Get(const UObject* WorldContext)
{
    return Cast<UKorvathSession>(UGameplayStatics::GetGameInstance(WorldContext));
}

void UKorvathSession::StoreCarriedSettings(const FKorvathCarriedVehicleSettings& Settings)
{
    CarriedSettings = Settings;
    bHasCarriedSettings = true;
}

void UKorvathSession::ResetCarriedSettings()
{
    CarriedSettings = FKorvathCarriedVehicleSettings();
}
