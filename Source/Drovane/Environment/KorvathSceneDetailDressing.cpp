/*
 * Gives the scene-detail dressing step an empty body, so it places nothing.
 */
#include "Drovane/Environment/KorvathEnvironment.h"

void AKorvathEnvironment::BuildSceneDetailDressing() {}
