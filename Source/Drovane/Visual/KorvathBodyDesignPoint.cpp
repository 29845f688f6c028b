#include "Drovane/Visual/KorvathBodyDesignPoint.h"

#include <algorithm>
#include <cmath>

namespace
{
// The design reference: the body's shape was drawn for these wheels and this footprint (m).
constexpr double DesignWheelbase = 2.9;
constexpr double DesignTrack = 1.68;
constexpr double DesignRadius = 0.435;
constexpr double DesignTireWidth = 0.265;

constexpr double ArchCentreX = 145.0;     // cm, design x of the front arch centre (the rear one mirrors it)
constexpr double ArchHalfLength = 76.0;   // cm, half the superellipse's length along x
constexpr double ArchHeight = 82.0;       // cm, superellipse height above its base
constexpr double ArchBase = -40.0;        // cm, z of the superellipse's base
constexpr double ArchFadeDistance = 96.0; // cm from an arch centre beyond which the arch growth is gone

double Clamp01(double Value)
{
    return std::clamp(Value, 0.0, 1.0);
}

// The lower edge of the body side along x (cm): the sill, raised over each arch along a superellipse.
double ArchLine(double X)
{
    double Line = std::abs(X) < 85.0 ? 10.0 : -7.0;
    for (const double Centre : {-ArchCentreX, ArchCentreX})
    {
        const double Distance = std::abs(X - Centre);
        if (Distance < ArchHalfLength)
        {
            const double Shape = std::max(1.0 - std::pow(Distance / ArchHalfLength, 8.0 / 3.0), 0.0);
            Line = std::max(Line, ArchHeight * std::pow(Shape, 3.0 / 8.0) + ArchBase);
        }
    }
    return Line;
}

// The shoulder of the body side along x (cm): 74 at x = 90, falling toward both ends.
double ShoulderLine(double X)
{
    if (X > 90.0)
    {
        return 74.0 - (X - 90.0) * 7.0 / 69.0;
    }
    if (X >= -170.0)
    {
        return 74.0 - (90.0 - X) * 4.0 / 260.0;
    }
    return 0.1 * X + 87.0;
}

// Lines above 70 cm are lifted by up to 5 cm, which keeps the arch weight clear of the shoulder.
double Lift(double Height)
{
    return Height + 5.0 * Clamp01((Height - 70.0) * 0.02);
}
} // namespace

double GetArchGrowthWeight(const FKorvathBodyPoint& Point)
{
    const double ArchDistance = std::min(std::abs(Point.X - ArchCentreX), std::abs(Point.X + ArchCentreX));
    const double Shoulder = Lift(ShoulderLine(Point.X));
    const double Arch = Lift(ArchLine(Point.X));
    const double Vertical = Clamp01((Shoulder - 15.0 - Point.Z) / std::max(Shoulder - Arch, 1.0));
    const double Longitudinal = Clamp01((ArchFadeDistance - ArchDistance) * 0.05);
    return Vertical * Vertical * Longitudinal;
}

FKorvathBodyPoint MapBodyDesignPoint(const FKorvathBodyPoint& Point, const FKorvathVehicleConfiguration& Configuration)
{
    return MapBodyDesignPoint(Point, GetArchGrowthWeight(Point), Configuration);
}

FKorvathBodyPoint MapBodyDesignPoint(const FKorvathBodyPoint& Point, double Weight,
                                     const FKorvathVehicleConfiguration& Configuration)
{
    const double RadiusGrowth = std::max((Configuration.Radius - DesignRadius) * 100.0, 0.0);
    const double HalfWidthGrowth = std::max((Configuration.TireWidth - DesignTireWidth) * 50.0, 0.0);

    // The ratios come first so that the reference footprint maps every coordinate onto itself exactly.
    const double Side = Point.Y < 0.0 ? -1.0 : 1.0;
    FKorvathBodyPoint Fitted;
    Fitted.X = Point.X * (Configuration.Wheelbase / DesignWheelbase);
    Fitted.Y = Point.Y * (Configuration.Track / DesignTrack) + Side * HalfWidthGrowth * Weight;
    Fitted.Z = Point.Z + RadiusGrowth * Weight;
    return Fitted;
}
