// The glass pane: which way it lies and faces for the part's size and place.
#include "Drovane/Visual/KorvathGlassPane.h"

#include <gtest/gtest.h>

// Builds a pane for each row of a table and checks its four corners against the one normal that
// row expects. The normal takes the axis of the smallest size and the sign of the location along
// that axis, with zero counting as positive: the side window is 2 thick along Y and sits at Y =
// -70, so it faces -Y.
TEST(KorvathGlassPane, PaneLiesAcrossTheThinnestSizeAndFacesAwayFromTheCentre)
{
    struct FCase
    {
        const char* Name;
        FKorvathMeshVector Size;
        FKorvathMeshVector Location;
        FKorvathMeshVector Normal;
    };
    // Equal sizes go to the later axis: Y wins over X in the 30, 30, 60 block, and Z wins over
    // both in the cube.
    const FCase Cases[] = {
        {"side window on the left", {100.0, 2.0, 50.0}, {0.0, -70.0, 40.0}, {0.0, -1.0, 0.0}},
        {"the same part on the centre line", {100.0, 2.0, 50.0}, {0.0, 0.0, 40.0}, {0.0, 1.0, 0.0}},
        {"a tall block faces along Y", {30.0, 30.0, 60.0}, {10.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
        {"a cube faces along Z", {30.0, 30.0, 30.0}, {0.0, 0.0, -5.0}, {0.0, 0.0, -1.0}},
        {"windscreen, thin along X, at the front", {2.0, 130.0, 60.0}, {90.0, 0.0, 80.0}, {1.0, 0.0, 0.0}},
        {"rear window", {2.0, 130.0, 60.0}, {-200.0, 0.0, 80.0}, {-1.0, 0.0, 0.0}},
        {"roof glass", {80.0, 90.0, 1.0}, {0.0, 0.0, 120.0}, {0.0, 0.0, 1.0}},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathMeshBuffers Pane = BuildGlassPane(Case.Size, Case.Location);
        // A wrong count ends the test here, because the loop below indexes four vertices without a
        // check of its own.
        ASSERT_EQ(Pane.GetVertexCount(), 4) << Case.Name;
        ASSERT_EQ(Pane.GetTriangleCount(), 2) << Case.Name;
        EXPECT_EQ(CountTopologyFailures(Pane), 0) << Case.Name;
        for (std::int32_t Vertex = 0; Vertex < 4; ++Vertex)
        {
            EXPECT_EQ(Pane.Normals[Vertex], Case.Normal) << Case.Name;
            // The pane lies in the plane through the part's centre, a 100 cm square stretched by the part's scale.
            EXPECT_EQ(Dot(Pane.Vertices[Vertex], Case.Normal), 0.0) << Case.Name;
            // Corners at 50 along both in-plane axes, whatever Case.Size is.
            EXPECT_DOUBLE_EQ(Length(Pane.Vertices[Vertex]), 50.0 * std::sqrt(2.0)) << Case.Name;
            EXPECT_TRUE(Pane.UV0[Vertex].U == 0.0 || Pane.UV0[Vertex].U == 1.0) << Case.Name;
        }
    }
}
