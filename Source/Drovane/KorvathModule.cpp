#include "Drovane/KorvathModule.h"

#include "Drovane/KorvathMaps.h"
#include "Drovane/Shared/KorvathLocalization.h"

void FKorvathModule::StartupModule()
{
    LoadLanguage();
    RegisterKorvathMaps();
}
