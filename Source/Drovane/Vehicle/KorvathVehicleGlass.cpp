// The vehicle's glass: one material instance shared by every pane, whose "GlassLightTransmission" the player and the
// automated runs set, and the report of what the panes show.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Engine/Physics/PrimitiveComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"

#include <algorithm>
#include <cmath>

// The first pane to join creates GlassMaterial from the material it brings; later panes get that
// same instance and their own Material argument goes unused, so one scalar write reaches them all.
// GlassLightTransmission keeps the wanted value apart from the instance, which lets a value set
// before any pane has joined take effect on creation. The report reads the parameter back from the
// instance, so wanted and actual values can be compared.
void AKorvathVehicle::JoinGlass(UPrimitiveComponent* Part, UMaterialInterface* Material)
{
    if (GlassMaterial == nullptr)
    {
        GlassMaterial = UMaterialInstanceDynamic::Create(Material, this);
        GlassMaterial->SetScalarParameterValue("GlassLightTransmission", GlassLightTransmission);
    }
    FMaterialSlots::SetMaterial(Part, 0, GlassMaterial);
    GlassPanes.push_back(Part);
}

void AKorvathVehicle::SetGlassLightTransmission(float Value)
{
    // Finiteness is tested first because a NaN has no order for min and max to clamp by. 1.7
    // becomes 1, -0.2 becomes 0 and NaN becomes 0.5.
    GlassLightTransmission = std::isfinite(Value) ? std::max(std::min(Value, 1.0f), 0.0f) : 0.5f;
    if (GlassMaterial != nullptr)
    {
        GlassMaterial->SetScalarParameterValue("GlassLightTransmission", GlassLightTransmission);
    }
}

FJsonObject AKorvathVehicle::BuildGlassReport() const
{
    float Transmission = 0.0f;
    const bool bFound =
        GlassMaterial != nullptr && GlassMaterial->GetScalarParameterValue("GlassLightTransmission", Transmission);
    std::int64_t Assigned = 0;
    std::vector<FJsonValue> Names;
    for (const UPrimitiveComponent* Pane : GlassPanes)
    {
        if (Pane == nullptr)
        {
            continue;
        }
        // Compares the instance itself, so a pane whose slot 0 was given another material later
        // drops out of assignedPanes but stays in paneCount.
        if (GlassMaterial != nullptr && FMaterialSlots::GetMaterial(Pane, 0) == GlassMaterial)
        {
            ++Assigned;
        }
        Names.push_back(FJsonValue::MakeString(Pane->GetName()));
    }
    FJsonObject Report;
    Report.SetNumberField("lightTransmission", GlassLightTransmission);
    Report.SetBoolField("parameterFound", bFound);
    // -1 lies outside the 0 to 1 range, so it cannot be mistaken for a reading.
    Report.SetNumberField("materialTransmission", bFound ? static_cast<double>(Transmission) : -1.0);
    Report.SetIntegerField("paneCount", static_cast<std::int64_t>(GlassPanes.size()));
    Report.SetIntegerField("sequenceMask", GlassSequencePassed);
    Report.SetIntegerField("assignedPanes", Assigned);
    Report.SetArrayField("panes", std::move(Names));
    return Report;
}
