// The coil spring's wire path and its swept mesh.
#include "Drovane/Visual/KorvathRunningGearMeshes.h"

#include <gtest/gtest.h>

#include <vector>

TEST(KorvathRunningGearMeshes, CoilRunsItsSevenAndAHalfTurns)
{
    const std::vector<FKorvathMeshVector> Path = BuildCoilSpringPath();
    ASSERT_EQ(Path.size(), 481u);
    EXPECT_EQ(Path.front(), (FKorvathMeshVector{8.0, 0.0, 0.0}));
    EXPECT_NEAR(Path.back().X, -8.0, 1e-12);
    EXPECT_NEAR(Path.back().Y, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(Path.back().Z, 100.0);
    // The close-wound ends rise 2 cm each over the first and last 8 % of the wire.
    EXPECT_DOUBLE_EQ(Path[38].Z, 38 * 25.0 / 480.0);
    EXPECT_DOUBLE_EQ(Path[39].Z, 9 * 100.0 / 420.0);
    const FKorvathMeshBuffers Coil = BuildCoilSpringMesh();
    EXPECT_EQ(Coil.GetVertexCount(), 481 * 17 + 2 * 16);
}
