#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"

#include "Drovane/Visual/KorvathBodyDesignPoint.h"

namespace
{
// The nozzle mouths stand this far proud of the body surface (cm), below it for the vertical ones and outward
// for the lateral ones.
constexpr double MouthOffset = 0.35;

// Design points of the nozzle mouths on the body (cm), nozzle order.
constexpr FKorvathBodyPoint DesignPoints[RcsNozzleCount] = {
    {204.0, -58.0, 6.6719},  {204.0, 58.0, 6.6719},  {-204.0, -58.0, 7.663},  {-204.0, 58.0, 7.663},
    {204.0, -81.0058, 15.0}, {204.0, 81.0058, 15.0}, {-204.0, -81.019, 15.0}, {-204.0, 81.019, 15.0},
};

FKorvathCourseVector ToMetres(const FKorvathBodyPoint& Point)
{
    return {Point.X / 100.0, Point.Y / 100.0, Point.Z / 100.0};
}
} // namespace

FKorvathRcsNozzleLayout ComputeRcsNozzleLayout(const FKorvathVehicleConfiguration& Configuration)
{
    FKorvathRcsNozzleLayout Layout;
    for (std::int32_t Index = 0; Index < RcsNozzleCount; ++Index)
    {
        FKorvathBodyPoint Mouth = MapBodyDesignPoint(DesignPoints[Index], Configuration);
        FKorvathRcsNozzle& Nozzle = Layout.Nozzles[Index];
        if (Index < RcsVerticalNozzleCount)
        {
            Mouth.Z -= MouthOffset;
            Nozzle.ThrustDirection = {0.0, 0.0, 1.0};
        }
        else
        {
            // Left-side lateral nozzles push toward +y, right-side ones toward -y: both toward the centre line.
            const bool bLeft = Index % 2 == 0;
            Mouth.Y += bLeft ? -MouthOffset : MouthOffset;
            Nozzle.ThrustDirection = {0.0, bLeft ? 1.0 : -1.0, 0.0};
        }
        Nozzle.Position = ToMetres(Mouth);
    }
    return Layout;
}
