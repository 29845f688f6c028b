// The front lamps' and instruments' diagnostics: what the lamps and gauges were given, and where their sample
// points fall on the screen, so that a reader of the report can find them in a capture.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Dynamics/Vehicle/KorvathMatrix3.h"

#include <cmath>

FJsonObject AKorvathVehicle::BuildHeadlightDiagnostics() const
{
    FJsonObject Report;
    Report.SetBoolField("headlights", HeadlightsOn);
    Report.SetIntegerField("lensMaterialCount", static_cast<std::int64_t>(FrontLampMaterials.size()));
    Report.SetIntegerField("haloMaterialCount", static_cast<std::int64_t>(FrontHaloMaterials.size()));
    Report.SetIntegerField("instrumentGlow", InstrumentGlowOn);
    Report.SetIntegerField("instrumentMaterialCount", static_cast<std::int64_t>(InstrumentMaterials.size()));
    Report.SetBoolField("instrumentDiagnosticOff", bInstrumentsOff);

    // Points in cm of the chassis body's frame.
    std::vector<FJsonValue> Samples;
    for (const int Side : {-1, 1})
    {
        for (int Row = 0; Row < 2; ++Row)
        {
            for (int Column = 0; Column < 3; ++Column)
            {
                BuildLampProjectionJson(Samples, "frontCore", 3 * (Row + Side + 1) + Column,
                                        FVector(233.0, Side * (30.0 + 20.0 * Column), 53.0 + Row));
            }
        }
        BuildLampProjectionJson(Samples, "frontHalo", Side, FVector(234.0, 51.0 * Side, 54.0));
    }
    for (int Gauge = 0; Gauge < 2; ++Gauge)
    {
        const double CenterY = 18.0 * Gauge - 45.0;
        for (int Mark = 0; Mark < 11; ++Mark)
        {
            const double Angle = (27.0 * Mark - 45.0) * KorvathMath::Pi / 180.0;
            BuildLampProjectionJson(Samples, "gaugeMark", 11 * Gauge + Mark,
                                    FVector(54.7, CenterY + 4.7 * std::cos(Angle), 71.0 + 4.7 * std::sin(Angle)));
        }
    }
    BuildLampProjectionJson(Samples, "dashboard", 0, FVector(58.0, -5.0, 56.0));
    BuildLampProjectionJson(Samples, "dashboard", 1, FVector(58.0, 5.0, 58.0));
    BuildLampProjectionJson(Samples, "seat", 0, FVector(8.0, 36.0, 48.0));
    BuildLampProjectionJson(Samples, "headrest", 0, FVector(-18.0, 36.0, 92.0));
    Report.SetArrayField("samples", std::move(Samples));
    return Report;
}
