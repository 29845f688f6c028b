/*
 * Checks the "speedCircuit" section of the track report against the circuit that the map really
 * builds. The first test reads it out of the full night report and compares key order, lengths,
 * widths and start line paint with fixed figures. The second strips lamps and markings from the
 * built world and calls the section's builder directly, to see which values stand when there is
 * nothing to measure.
 */
#include "TrackMeasurementFixture.h"

#include "Drovane/Environment/KorvathFixtureLookup.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class KorvathSpeedCircuitDiagnostics : public FTrackMeasurementWorld
{
};

double Number(const FJsonObject& Object, const char* Key)
{
    // A value that no expectation below asks for, so a missing key fails the comparison as well as
    // the lookup.
    double Value = -12345.0;
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}
} // namespace

TEST_F(KorvathSpeedCircuitDiagnostics, NightReportMeasuresTheBuiltCircuit)
{
    AKorvathEnvironment* Environment = StartOn(KorvathSpeedCircuitMap, 23.0f);
    FJsonObject Report;
    Environment->BuildTrackDiagnostics(Report, nullptr);
    FJsonObject SpeedObject;
    ASSERT_TRUE(Report.TryGetObjectField("speedCircuit", SpeedObject));
    const FJsonObject* Speed = &SpeedObject;

    // Compared as a sequence, so a key that is added, dropped or moved in the report has to be
    // changed here too.
    const std::vector<std::string> Keys = {"routeLengthM",
                                           "roadExtentXM",
                                           "roadExtentYM",
                                           "rectangleWidthM",
                                           "rectangleHeightM",
                                           "rectangleAreaM2",
                                           "infiniteApron",
                                           "asphaltLengthM",
                                           "dirtLengthM",
                                           "slipperyLengthM",
                                           "minColumnLaneClearanceM",
                                           "stageCount",
                                           "recoveryCount",
                                           "minimumLaneWidthM",
                                           "maximumLaneWidthM",
                                           "maximumBankDegrees",
                                           "bankedGroundedWheels",
                                           "asphaltGroundedWheels",
                                           "dirtGroundedWheels",
                                           "slipperyGroundedWheels",
                                           "startFinishPaintCells",
                                           "startFinishPaintWidthM",
                                           "startFinishPaintMinimumKerbClearanceM",
                                           "startFinishPaintMinimumRoadEdgeClearanceM",
                                           "startFinishPaintEdgeOverlaps"};
    EXPECT_EQ(Speed->GetKeys(), Keys);

    // The paint figures fit together: 7.92 m is eighteen cells of 0.44 m, so 36 cells make two
    // rows. On an 8.8 m lane that leaves (8.8 - 7.92) / 2 = 0.44 m to each road edge, and 0.21 m
    // once the 0.23 m kerb strip is taken off.
    const struct
    {
        const char* Key;
        double Expected;
        double Tolerance;
    } Cases[] = {
        {"routeLengthM", 433.327, 5e-4},
        {"asphaltLengthM", 248.796, 5e-4},
        {"dirtLengthM", 184.531, 5e-4},
        {"slipperyLengthM", 0.0, 0.0},
        {"minimumLaneWidthM", 8.8, 1e-9},
        {"maximumLaneWidthM", 8.8, 1e-9},
        {"maximumBankDegrees", 6.0, 1e-6},
        {"rectangleWidthM", 86.41, 1e-9},
        {"rectangleHeightM", 99.52, 1e-9},
        {"rectangleAreaM2", 86.41 * 99.52, 1e-6},
        {"minColumnLaneClearanceM", 0.845, 1e-9},
        {"stageCount", 6.0, 0.0},
        {"recoveryCount", 6.0, 0.0},
        {"startFinishPaintCells", 36.0, 0.0},
        {"startFinishPaintWidthM", 7.92, 1e-9},
        {"startFinishPaintMinimumKerbClearanceM", 0.21, 1e-9},
        {"startFinishPaintMinimumRoadEdgeClearanceM", 0.44, 1e-9},
        {"startFinishPaintEdgeOverlaps", 0.0, 0.0},
        // No vehicle in this world: no wheel can be grounded.
        {"bankedGroundedWheels", 0.0, 0.0},
        {"asphaltGroundedWheels", 0.0, 0.0},
        {"dirtGroundedWheels", 0.0, 0.0},
        {"slipperyGroundedWheels", 0.0, 0.0},
    };
    for (const auto& Case : Cases)
    {
        // A tolerance of 0 demands the exact value, as for the counts. The 5e-4 on the lengths is
        // half a millimetre, because those figures are given to three decimals.
        EXPECT_NEAR(Number(*Speed, Case.Key), Case.Expected, Case.Tolerance) << Case.Key;
    }
    // Far tighter than the table: a segment whose surface belongs to none of the three groups adds
    // to the route length alone and would open a gap here.
    EXPECT_NEAR(Number(*Speed, "routeLengthM"),
                Number(*Speed, "asphaltLengthM") + Number(*Speed, "dirtLengthM") + Number(*Speed, "slipperyLengthM"),
                1e-9);
    // The road lies inside its layout's rectangle.
    EXPECT_GT(Number(*Speed, "roadExtentXM"), 80.0);
    // The lower bounds of 80 and 95 m keep an empty or partly measured road from passing just
    // because it fits into the rectangle.
    EXPECT_LE(Number(*Speed, "roadExtentXM"), Number(*Speed, "rectangleWidthM"));
    EXPECT_GT(Number(*Speed, "roadExtentYM"), 95.0);
    EXPECT_LE(Number(*Speed, "roadExtentYM"), Number(*Speed, "rectangleHeightM"));
}

TEST_F(KorvathSpeedCircuitDiagnostics, WithoutLampsOrStartCellsTheStartValuesStand)
{
    AKorvathEnvironment* Environment = StartOn(KorvathSpeedCircuitMap, 23.0f);
    // Only the records are removed; the light components stay. The column clearance must therefore
    // come from the records.
    Environment->RouteLamps.clear();
    // Both marking groups are emptied so that no checker cell is left on the start line to be
    // counted.
    for (const char* Name : {"CompactMarkings", "SpeedDarkMarkings"})
    {
        for (UHierarchicalInstancedStaticMeshComponent* Component : FindKorvathFixtures(Environment->Instances, Name))
        {
            Component->ClearInstances();
        }
    }
    const FJsonObject Speed = Environment->BuildSpeedCircuitDiagnostics(Environment->EnsureTrackModel());
    // The search for the smallest clearance starts at 1e30 and nothing lowers it, so readers must
    // take this value as "no lamps" and not as a distance.
    EXPECT_EQ(Number(Speed, "minColumnLaneClearanceM"), 1e30);
    EXPECT_EQ(Number(Speed, "startFinishPaintCells"), 0.0);
    EXPECT_EQ(Number(Speed, "startFinishPaintWidthM"), 0.0);
    // The paint clearances use -1 for "no cells", since 0 would mean paint that just touches the
    // kerb or the road edge.
    EXPECT_EQ(Number(Speed, "startFinishPaintMinimumKerbClearanceM"), -1.0);
    EXPECT_EQ(Number(Speed, "startFinishPaintMinimumRoadEdgeClearanceM"), -1.0);
    EXPECT_EQ(Number(Speed, "startFinishPaintEdgeOverlaps"), 0.0);
    EXPECT_NEAR(Number(Speed, "routeLengthM"), 433.327, 5e-4) << "the route does not depend on the dressing";
}
