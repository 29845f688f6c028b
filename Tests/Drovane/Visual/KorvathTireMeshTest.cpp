// The tyre as built: its carcass, tread and sidewall detail and where they reach.
#include "Drovane/Visual/KorvathTireMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(KorvathTireMesh, TireIsCarcassTreadAndSidewalls)
{
    const FKorvathMeshBuffers Tire = BuildTireMesh();
    EXPECT_EQ(Tire.GetVertexCount(), 4257 + 2304 + 1152);
    EXPECT_EQ(Tire.GetVertexCount(), 7713);
    double Carcass = 0.0;
    for (std::int32_t Vertex = 0; Vertex < 4257; ++Vertex)
    {
        Carcass = std::max(Carcass, std::hypot(Tire.Vertices[Vertex].X, Tire.Vertices[Vertex].Z));
    }
    EXPECT_NEAR(Carcass, 43.5, 1e-9);
    double Tread = 0.0;
    for (std::int32_t Vertex = 4257; Vertex < 4257 + 2304; ++Vertex)
    {
        Tread = std::max(Tread, std::hypot(Tire.Vertices[Vertex].X, Tire.Vertices[Vertex].Z));
    }
    // The corners of the centre row's outer face lie 3 cm either side of the 44.5 cm radius.
    EXPECT_NEAR(Tread, std::hypot(44.5, 3.0), 1e-9);
    // The seam ring closes the carcass up to the single-precision angle of a full turn.
    EXPECT_NEAR(Tire.Vertices[128 * 33].X, Tire.Vertices[0].X, 1e-5);
    EXPECT_NEAR(Tire.Vertices[128 * 33].Z, Tire.Vertices[0].Z, 1e-5);
}
