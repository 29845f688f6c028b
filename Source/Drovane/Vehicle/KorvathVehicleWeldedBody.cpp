// The welded shell and underside regenerated for the configuration, with the thruster nozzles' apertures.
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathMeshSection.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Drovane/Visual/KorvathBodyMeshTable.h"
#include "Drovane/Visual/KorvathWeldedBodyMesh.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <vector>

namespace
{
bool SameValue(double A, double B)
{
    return !(A < B || A > B);
}

// cm, in the surface's cutting plane.
FKorvathPlanePoint GetNozzleCentre(const FKorvathRcsNozzle& Nozzle, bool bUnderside)
{
    return {100.0 * Nozzle.Position.X, 100.0 * (bUnderside ? Nozzle.Position.Y : Nozzle.Position.Z)};
}
} // namespace

void AKorvathVehicle::RebuildWeldedBody()
{
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    const double Installed = GetRcsSettings().Installed ? 1.0 : 0.0;
    if (WeldedBodyFit.bBuilt && SameValue(Installed, WeldedBodyFit.RcsInstalled) &&
        SameValue(Configuration.Wheelbase, WeldedBodyFit.Wheelbase) &&
        SameValue(Configuration.Track, WeldedBodyFit.Track) && SameValue(Configuration.Radius, WeldedBodyFit.Radius) &&
        SameValue(Configuration.TireWidth, WeldedBodyFit.TireWidth))
    {
        return;
    }
    RcsAperturesCut = 0;
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Configuration);
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        if (!KorvathText::StartsWithIgnoreCase(Entry.Name, "WeldedBody"))
        {
            continue;
        }
        UProceduralMeshComponent* Part = FindProceduralBodyPart(Entry.Name);
        if (Part == nullptr)
        {
            continue;
        }
        const bool bUnderside = KorvathText::EqualsIgnoreCase(Entry.Name, "WeldedBodyUnderside");
        // The lateral pairs share x and z, and a cut in the side projection opens both sides of the shell, so one
        // nozzle of each pair is cut and all four are checked.
        std::vector<FKorvathPlanePoint> Cuts;
        std::vector<FKorvathPlanePoint> Checked;
        for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
        {
            const bool bVertical = Nozzle < RcsVerticalNozzleCount;
            if (bVertical != bUnderside)
            {
                continue;
            }
            const FKorvathPlanePoint Centre = GetNozzleCentre(Layout.Nozzles[Nozzle], bUnderside);
            Checked.push_back(Centre);
            if (bUnderside || Nozzle == 4 || Nozzle == 6)
            {
                Cuts.push_back(Centre);
            }
        }
        BuildRefittedPartMesh(Entry, Configuration, WeldedFittedSurface);
        BuildWeldedBodyMesh(WeldedFittedSurface,
                            Installed > 0.0 ? std::span<const FKorvathPlanePoint>(Cuts)
                                            : std::span<const FKorvathPlanePoint>(),
                            bUnderside, WeldedCutSurface);
        Part->SetRelativeScale3D(FVector(1.0, 1.0, 1.0));
        WriteMeshSection(*Part, WeldedCutSurface);
        if (Installed > 0.0)
        {
            RcsAperturesCut += CountOpenApertures(WeldedCutSurface, Checked, bUnderside);
        }
    }
    WeldedBodyFit = {
        Installed, Configuration.Wheelbase, Configuration.Track, Configuration.Radius, Configuration.TireWidth, true};
}
