#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

void SKorvathPanel::BuildChangeTrackRow() {}
void SKorvathPanel::BuildSceneSection() {}
void SKorvathPanel::BuildGlassSection() {}
void SKorvathPanel::BuildControllerSection() {}
void SKorvathPanel::BuildRecoverySection() {}
