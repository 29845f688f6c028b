#include "Engine/Render/ShadowReceiverMask.h"

#include <gtest/gtest.h>

namespace
{
// A map 2 m across looking straight down: clip x from world Y, clip y from world X (cm), 256 texels a side, so a
// texel is 0.78 cm and a mask cell (2 texels) 1.56 cm.
FMatrix MakeDownwardMap()
{
    FMatrix ToClip;
    ToClip.M[0][0] = 0.0;
    ToClip.M[1][1] = 0.0;
    ToClip.M[2][2] = -1.0 / 1000.0;
    ToClip.M[1][0] = 1.0 / 100.0;
    ToClip.M[0][1] = 1.0 / 100.0;
    return ToClip;
}

FBox Patch(double X, double Y, double HalfSize, double Z = 0.0)
{
    return FBox(FVector(X - HalfSize, Y - HalfSize, Z), FVector(X + HalfSize, Y + HalfSize, Z));
}

struct FCasterCase
{
    const char* Name;
    FBox Caster;
    bool bExpected;
};
} // namespace

// A caster counts where its footprint on the map meets the footprint of a surface the view draws, grown by what the
// lookups reach beyond it; its height along the light does not matter.
TEST(ShadowReceiverMask, CastersCountOnlyOverVisibleReceivers)
{
    FShadowReceiverMask Mask(MakeDownwardMap(), 256);
    EXPECT_TRUE(Mask.IsEmpty());
    EXPECT_FALSE(Mask.Overlaps(Patch(0.0, 0.0, 10.0))) << "nothing is seen: no caster matters";
    Mask.AddReceiver(Patch(-50.0, -50.0, 5.0));
    EXPECT_FALSE(Mask.IsEmpty());
    const FCasterCase Cases[] = {
        {"over the receiver", Patch(-50.0, -50.0, 1.0, 300.0), true},
        {"high above the receiver", Patch(-50.0, -50.0, 1.0, 900.0), true},
        {"beside the receiver, within the normal offset", Patch(-50.0, -43.5, 1.0, 300.0), true},
        {"well clear of the receiver", Patch(-50.0, -30.0, 1.0, 300.0), false},
        {"over the other half of the map", Patch(50.0, 50.0, 20.0, 300.0), false},
        {"covering the whole map", Patch(0.0, 0.0, 200.0, 300.0), true},
        {"off the map", Patch(300.0, 300.0, 10.0, 300.0), false},
        {"an invalid box", FBox(), false},
    };
    for (const FCasterCase& Case : Cases)
    {
        EXPECT_EQ(Mask.Overlaps(Case.Caster), Case.bExpected) << Case.Name;
    }
}

// A receiver off the map looks nothing up; one straddling its edge marks the cells on the map.
TEST(ShadowReceiverMask, ReceiversOffTheMapMarkNothing)
{
    FShadowReceiverMask Mask(MakeDownwardMap(), 256);
    Mask.AddReceiver(Patch(400.0, 0.0, 10.0));
    EXPECT_TRUE(Mask.IsEmpty());
    Mask.AddReceiver(Patch(100.0, 0.0, 10.0));
    EXPECT_FALSE(Mask.IsEmpty());
    EXPECT_TRUE(Mask.Overlaps(Patch(98.0, 0.0, 1.0, 200.0)));
    EXPECT_FALSE(Mask.Overlaps(Patch(-98.0, 0.0, 1.0, 200.0)));
}
