// The tyre's per-frame shape and the cache that skips an unchanged wheel.
#include "Drovane/Visual/KorvathTireDeformation.h"

#include "Drovane/Visual/KorvathMeshVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct FShaped
{
    FKorvathMeshVector Vertex;
    FKorvathMeshVector Normal;
};

// Runs a single vertex and normal through DeformTire, with the results in arrays of their own so
// that the base data stays as it was.
FShaped Shape(const FKorvathTireShape& Shape, const FKorvathMeshVector& Vertex, const FKorvathMeshVector& Normal)
{
    const FKorvathMeshVector BaseVertices[] = {Vertex};
    const FKorvathMeshVector BaseNormals[] = {Normal};
    FKorvathMeshVector Vertices[1];
    FKorvathMeshVector Normals[1];
    DeformTire<FKorvathMeshVector, FKorvathMeshVector>(Shape, BaseVertices, BaseNormals, Vertices, Normals);
    return {Vertices[0], Normals[0]};
}
} // namespace

TEST(KorvathTireDeformation, ShapeFollowsContactWheelSizeAndSpin)
{
    // The lowest point of the unloaded 43.5 cm tyre, 5 cm off its middle plane so that a change of
    // width shows as well.
    const FKorvathMeshVector Bottom{0.0, 5.0, -43.5};
    const FKorvathMeshVector Down{0.0, 0.0, -1.0};
    struct FCase
    {
        const char* Name;
        FKorvathTireShape Shape;
        FKorvathMeshVector Vertex;
    };
    // Shapes are in metres and vertices in centimetres. A deflection of 0.02 puts the contact
    // plane at 43.5 - 2 = 41.5 cm, and the point 2 cm below it ends only 0.2 cm below. Without
    // contact the same deflection has no effect. Radius 0.3 against 0.435 scales the height to -30
    // cm, and width 0.3975 against 0.265 scales 5 cm to 7.5 cm.
    const FCase Cases[] = {
        {"squashed below the contact plane at -41.5 cm", {true, 0.0, 0.02, 0.435, 0.265}, {0.0, 5.0, -41.7}},
        {"off the ground the same wheel keeps its shape", {false, 0.0, 0.02, 0.435, 0.265}, {0.0, 5.0, -43.5}},
        {"a smaller wheel and a wider tyre", {false, 0.0, 0.0, 0.3, 0.3975}, {0.0, 7.5, -43.5 * 0.3 / 0.435}},
        {"a quarter turn rolls the bottom to the rear",
         {false, 1.5707963267948966, 0.0, 0.435, 0.265},
         {-43.5, 5.0, 0.0}},
    };
    for (const FCase& Case : Cases)
    {
        const FShaped Result = Shape(Case.Shape, Bottom, Down);
        EXPECT_NEAR(Result.Vertex.X, Case.Vertex.X, 1e-9) << Case.Name;
        EXPECT_NEAR(Result.Vertex.Y, Case.Vertex.Y, 1e-9) << Case.Name;
        EXPECT_NEAR(Result.Vertex.Z, Case.Vertex.Z, 1e-9) << Case.Name;
    }
    // Normals turn with the wheel but are not stretched with it.
    const FShaped Turned = Shape({false, 1.5707963267948966, 0.0, 0.3, 0.4}, Bottom, Down);
    // Had the normal been scaled like the vertices, the radius of 0.3 would leave it near -0.69
    // and not at -1.
    EXPECT_NEAR(Turned.Normal.X, -1.0, 1e-12);
    EXPECT_NEAR(Turned.Normal.Z, 0.0, 1e-12);
    // Radius 0.3 stretches x and z by the spin roots' 0.689655.
    const FShaped Small = Shape({false, 0.0, 0.0, 0.3, 0.265}, {43.5, 0.0, 0.0}, {1.0, 0.0, 0.0});
    // The factor is 0.3 / 0.435, checked here along x because the cases above cover it along z.
    EXPECT_NEAR(Small.Vertex.X / 43.5, 0.689655, 1e-6);
}

TEST(KorvathTireDeformation, CacheSkipsAWheelThatDidNotChange)
{
    const FKorvathTireShape Last{true, 0.3, 0.01, 0.435, 0.265};
    const FKorvathTireCache Cache{true, Last};
    // Copies Last and changes only what the caller asks, so a case that must deform does so
    // because of that one field.
    const auto With = [&Last](auto Change)
    {
        FKorvathTireShape Shape = Last;
        Change(Shape);
        return Shape;
    };
    struct FCase
    {
        const char* Name;
        FKorvathTireCache Cache;
        FKorvathTireShape Shape;
        bool bDeform;
    };
    // The spin threshold is pinned between 4e-5 and 6e-5 radians, and angles are compared modulo a
    // full turn. From 3.14159 to -3.14159 the wheel really moves about 5e-6, which is below it,
    // while from 3.14 to -3.14 it moves about 0.0032, which is above. An empty cache must deform
    // even when the shape is the same as Last.
    const FCase Cases[] = {
        {"never shaped", {}, Last, true},
        {"unchanged", Cache, Last, false},
        {"a whole turn later", Cache, With([](FKorvathTireShape& S) { S.SpinAngle += 2.0 * 3.141592653589793; }),
         false},
        {"spin below the threshold", Cache, With([](FKorvathTireShape& S) { S.SpinAngle += 4e-5; }), false},
        {"spin at the threshold", Cache, With([](FKorvathTireShape& S) { S.SpinAngle += 6e-5; }), true},
        // The published angle wraps at pi: a hair's turn across the wrap is no change.
        {"a hair's turn across the wrap",
         {true, With([](FKorvathTireShape& S) { S.SpinAngle = 3.14159; })},
         With([](FKorvathTireShape& S) { S.SpinAngle = -3.14159; }),
         false},
        {"a real turn across the wrap",
         {true, With([](FKorvathTireShape& S) { S.SpinAngle = 3.14; })},
         With([](FKorvathTireShape& S) { S.SpinAngle = -3.14; }),
         true},
        {"deflection moved", Cache, With([](FKorvathTireShape& S) { S.Deflection += 1e-4; }), true},
        {"left the ground", Cache, With([](FKorvathTireShape& S) { S.bInContact = false; }), true},
        {"another radius", Cache, With([](FKorvathTireShape& S) { S.Radius = 0.436; }), true},
        {"another width", Cache, With([](FKorvathTireShape& S) { S.Width = 0.3; }), true},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(NeedsTireDeformation(Case.Cache, Case.Shape), Case.bDeform) << Case.Name;
    }
}
