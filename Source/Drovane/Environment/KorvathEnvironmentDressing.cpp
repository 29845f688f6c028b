// The dressing pass of the track build and the scene-detail dressing. No fixtures, towers, lamps, signs, rocks or
// detail meshes are placed yet, so a rebuild leaves only the road and the floor.
#include "Drovane/Environment/KorvathEnvironment.h"

void AKorvathEnvironment::BuildTrackDressing()
{
    PracticeRocks.clear();
}

void AKorvathEnvironment::BuildSceneDetailDressing() {}
