#include "Drovane/KorvathModule.h"

#include "Drovane/Audit/KorvathSoundtrackAudit.h"
#include "Drovane/KorvathMaps.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Framework/GameInstance.h"

void FKorvathModule::StartupModule()
{
    LoadLanguage();
    RegisterKorvathMaps();
    // The soundtrack audit: created with every game instance, idle without its switch.
    UGameInstance::RegisterSubsystemClass(UKorvathSoundtrackAudit::StaticClass());
}
