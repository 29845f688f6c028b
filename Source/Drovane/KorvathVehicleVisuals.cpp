// The visible vehicle and its lamps. The procedural body, wheels, glass and lamps are not assembled yet: the
// vehicle keeps the settings they would show (glass transmission, headlights) and reports no glass material.
#include "Drovane/KorvathVehicle.h"

#include <algorithm>
#include <cmath>

void AKorvathVehicle::BuildVisualAssembly()
{
    UpdateVisualAssembly(0.0f);
}

void AKorvathVehicle::UpdateVisualAssembly(float) {}

void AKorvathVehicle::SetGlassLightTransmission(float Value)
{
    GlassLightTransmission = std::isfinite(Value) ? std::clamp(Value, 0.0f, 1.0f) : 0.5f;
}

FJsonObject AKorvathVehicle::BuildGlassReport() const
{
    FJsonObject Report;
    Report.SetBoolField("parameterFound", false);
    Report.SetIntegerField("assignedPanes", 0);
    Report.SetNumberField("materialTransmission", GlassLightTransmission);
    return Report;
}

void AKorvathVehicle::SetHeadlights(bool bOn)
{
    HeadlightsOn = bOn;
}

void AKorvathVehicle::UpdateRearLampGlow() {}

void AKorvathVehicle::ExportVehicleModel() {}
