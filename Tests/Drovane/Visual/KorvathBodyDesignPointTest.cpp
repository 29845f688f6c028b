#include "Drovane/Visual/KorvathBodyDesignPoint.h"

#include <gtest/gtest.h>

TEST(KorvathBodyDesignPoint, ReferenceWheelsLeaveEveryPointInPlace)
{
    const FKorvathVehicleConfiguration Reference;
    const FKorvathBodyPoint Points[] = {{145.0, -90.0, 0.0}, {204.0, 58.0, 6.6719}, {-204.0, -81.019, 15.0},
                                        {0.0, 0.0, 115.0},   {-250.0, 80.0, -5.0},  {37.3, -12.9, 42.123}};
    for (const FKorvathBodyPoint& Point : Points)
    {
        EXPECT_EQ(MapBodyDesignPoint(Point, Reference), Point) << Point.X << " " << Point.Y << " " << Point.Z;
    }
}

TEST(KorvathBodyDesignPoint, LargerWheelsGrowTheArchesAndTheFootprintStretches)
{
    struct FCase
    {
        const char* Name;
        double Wheelbase, Track, Radius, TireWidth;
        FKorvathBodyPoint Point, Expected;
    };
    const FCase Cases[] = {
        {"taller tyre lifts the arch", 2.9, 1.68, 0.5, 0.265, {145.0, -90.0, 0.0}, {145.0, -90.0, 6.5}},
        {"taller and wider", 2.9, 1.68, 0.5, 0.3, {145.0, -90.0, 0.0}, {145.0, -91.75, 6.5}},
        {"the centre line widens toward +y", 2.9, 1.68, 0.435, 0.3, {-145.0, 0.0, 0.0}, {-145.0, 1.75, 0.0}},
        {"mid-body is only stretched", 3.48, 2.016, 0.55, 0.35, {0.0, -50.0, 0.0}, {0.0, -60.0, 0.0}},
        {"footprint stretch", 3.48, 2.016, 0.435, 0.265, {100.0, 50.0, 20.0}, {120.0, 60.0, 20.0}},
        {"smaller wheels keep the arches", 2.9, 1.68, 0.4, 0.2, {145.0, -90.0, 0.0}, {145.0, -90.0, 0.0}},
        {"far above the arch", 2.9, 1.68, 0.5, 0.3, {145.0, -90.0, 80.0}, {145.0, -90.0, 80.0}},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleConfiguration Configuration;
        Configuration.Wheelbase = Case.Wheelbase;
        Configuration.Track = Case.Track;
        Configuration.Radius = Case.Radius;
        Configuration.TireWidth = Case.TireWidth;
        const FKorvathBodyPoint Fitted = MapBodyDesignPoint(Case.Point, Configuration);
        EXPECT_NEAR(Fitted.X, Case.Expected.X, 1e-9) << Case.Name;
        EXPECT_NEAR(Fitted.Y, Case.Expected.Y, 1e-9) << Case.Name;
        EXPECT_NEAR(Fitted.Z, Case.Expected.Z, 1e-9) << Case.Name;
    }
}
