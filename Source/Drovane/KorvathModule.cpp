#include "Drovane/KorvathModule.h"

#include "Drovane/Audit/KorvathObstacleCourseAudit.h"
#include "Drovane/Audit/KorvathSoundtrackAudit.h"
#include "Drovane/Audit/KorvathTrackAudit.h"
#include "Drovane/KorvathMaps.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Framework/GameInstance.h"

void FKorvathModule::StartupModule()
{
    LoadLanguage();
    RegisterKorvathMaps();
    // The audits live as long as the game instance; each stays idle without its switch.
    UGameInstance::RegisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
    UGameInstance::RegisterSubsystemClass(UKorvathTrackAudit::StaticClass());
    UGameInstance::RegisterSubsystemClass(UKorvathSoundtrackAudit::StaticClass());
}
