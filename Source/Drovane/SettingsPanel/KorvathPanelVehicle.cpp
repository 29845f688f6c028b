#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

void SKorvathPanel::BuildDrivetrainSection() {}
void SKorvathPanel::BuildBrakesSection() {}
void SKorvathPanel::BuildTiresSection() {}
void SKorvathPanel::BuildChassisSection() {}
void SKorvathPanel::BuildSuspensionSection(bool) {}
void SKorvathPanel::BuildLoadSection() {}
void SKorvathPanel::BuildSteeringSection() {}
