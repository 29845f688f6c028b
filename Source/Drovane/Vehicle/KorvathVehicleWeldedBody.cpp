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
// Neither smaller nor greater counts as the same, so a NaN matches anything and does not by itself
// cause a rebuild.
bool SameValue(double A, double B)
{
    return !(A < B || A > B);
}

// cm, in the surface's cutting plane.
FKorvathPlanePoint GetNozzleCentre(const FKorvathRcsNozzle& Nozzle, bool bUnderside)
{
    // The layout is in metres: a nozzle at X 1.2 is cut at 120. The underside is cut in the X-Y
    // plane and the sides in X-Z.
    return {100.0 * Nozzle.Position.X, 100.0 * (bUnderside ? Nozzle.Position.Y : Nozzle.Position.Z)};
}

// One welded surface to rebuild.
struct FWeldedSurfaceJob
{
    // Points into the body mesh table and is read after the loop over it, so the table must
    // outlast the jobs.
    const FKorvathBodyMeshEntry* Entry = nullptr;
    UProceduralMeshComponent* Part = nullptr;
    bool bUnderside = false;
    std::vector<FKorvathPlanePoint> Cuts;    // cm, in the cutting plane
    std::vector<FKorvathPlanePoint> Checked; // cm, every nozzle of the surface
};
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
    // Reset only past the early return, so that an unchanged fit keeps its count; the last loop
    // adds to it surface by surface.
    RcsAperturesCut = 0;
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(Configuration);
    std::vector<FWeldedSurfaceJob> Jobs;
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
        FWeldedSurfaceJob& Job = Jobs.emplace_back();
        Job.Entry = &Entry;
        Job.Part = Part;
        Job.bUnderside = KorvathText::EqualsIgnoreCase(Entry.Name, "WeldedBodyUnderside");
        // The lateral pairs share x and z, and a cut in the side projection opens both sides of the shell, so one
        // nozzle of each pair is cut and all four are checked.
        for (std::int32_t Nozzle = 0; Nozzle < RcsNozzleCount; ++Nozzle)
        {
            // The layout lists the vertical nozzles first. They belong to the underside and the
            // rest to the sides, so each surface skips the other kind.
            const bool bVertical = Nozzle < RcsVerticalNozzleCount;
            if (bVertical != Job.bUnderside)
            {
                continue;
            }
            const FKorvathPlanePoint Centre = GetNozzleCentre(Layout.Nozzles[Nozzle], Job.bUnderside);
            Job.Checked.push_back(Centre);
            // The underside has no such pairs, so all of its nozzles are cut.
            if (Job.bUnderside || Nozzle == 4 || Nozzle == 6)
            {
                Job.Cuts.push_back(Centre);
            }
        }
    }
    WeldedFittedSurfaces.resize(Jobs.size());
    WeldedCutSurfaces.resize(Jobs.size());
    for (std::size_t Index = 0; Index < Jobs.size(); ++Index)
    {
        const FWeldedSurfaceJob& Job = Jobs[Index];
        // Starts from the table's entry each time, not from the last cut mesh, so refits and holes
        // do not build up over rebuilds.
        BuildRefittedPartMesh(*Job.Entry, Configuration, WeldedFittedSurfaces[Index]);
        // Without thrusters the list of cuts is empty, and the surface is built with no nozzle
        // openings.
        BuildWeldedBodyMesh(WeldedFittedSurfaces[Index],
                            Installed > 0.0 ? std::span<const FKorvathPlanePoint>(Job.Cuts)
                                            : std::span<const FKorvathPlanePoint>(),
                            Job.bUnderside, WeldedCutSurfaces[Index]);
        // The refitted mesh already has its final size, and a scale left on the part would stretch
        // it again.
        Job.Part->SetRelativeScale3D(FVector(1.0, 1.0, 1.0));
        WriteMeshSection(*Job.Part, WeldedCutSurfaces[Index]);
        if (Installed > 0.0)
        {
            RcsAperturesCut += CountOpenApertures(WeldedCutSurfaces[Index], Job.Checked, Job.bUnderside);
        }
    }
    // Stored last, as the record of what the surfaces now match; the test at the top compares the
    // next call with it.
    WeldedBodyFit = {
        Installed, Configuration.Wheelbase, Configuration.Track, Configuration.Radius, Configuration.TireWidth, true};
}
