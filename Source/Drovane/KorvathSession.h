// The game instance: the vehicle settings carried across level travel and the track bookkeeping of the travel.
// Music, the soundtrack and the travel-failure handling are not part of it yet.
#pragma once

#include "Drovane/Shared/Records/KorvathCarriedVehicleSettings.h"
#include "Engine/Framework/GameInstance.h"

#include <string>

class UKorvathSession : public UGameInstance
{
    DROVANE_CLASS(UKorvathSession, UGameInstance)

public:
    // The game instance of WorldContext's world when it is a session, else nullptr.
    static UKorvathSession* Get(const UObject* WorldContext);

    void StoreCarriedSettings(const FKorvathCarriedVehicleSettings& Settings);
    void ResetCarriedSettings();

    bool bHasCarriedSettings = false;
    FKorvathCarriedVehicleSettings CarriedSettings;
    std::string LastTrackId;   // written by the vehicle as it begins play
    std::string TravelTrackId; // the track a travel is heading for; cleared on arrival
    bool bReturnToTrackSelection = false;
    // A failure the player should still see after the way back to the start screen ("" = none).
    std::string ReturnStatusMessage;
};
