#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

void SKorvathPanel::BuildWeatherSection() {}
