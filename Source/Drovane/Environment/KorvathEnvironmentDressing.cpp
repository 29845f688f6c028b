// The dressing pass of the track build. No fixtures, towers, lamps, signs or rocks are placed yet, so a rebuild
// leaves only the road and the floor.
#include "Drovane/Environment/KorvathEnvironment.h"

void AKorvathEnvironment::BuildTrackDressing()
{
    PracticeRocks.clear();
}
