/*
 * Checks that a text component returns the properties it was given, reports their change to the
 * renderer and stays out of collision queries. One component goes through all the setters, and the
 * trace comes last, when it has both text and a blocking profile.
 */
#include "Engine/Scene/TextRenderComponent.h"
#include "Engine/Physics/WorldCollision.h"
#include "SceneTestWorld.h"

namespace
{
using TextRenderComponentTest = SceneTestWorld;
} // namespace

// A sign's text keeps what was set and never blocks a trace, whatever collision profile it is given.
TEST_F(TextRenderComponentTest, TextReadsBackAndNeverBlocksTraces)
{
    UTextRenderComponent* Text = SpawnWithRoot<UTextRenderComponent>("Sign", FTransform(FVector(0.0, 0.0, 100.0)));
    Text->SetCollisionProfileName("BlockAll");
    if (!Text->IsRegistered())
    {
        Text->RegisterComponent();
    }
    // Read after registration, so the rise checked below comes from the setters and not from
    // registering.
    const std::uint64_t Revision = Text->GetRenderStateRevision();
    Text->SetText("Sección 12");
    Text->SetWorldSize(18.0f);
    // A negative size is ignored and not clamped, so the earlier 18 is still expected.
    Text->SetWorldSize(-3.0f);
    Text->SetHorizontalAlignment(EHorizTextAligment::Center);
    Text->SetVerticalAlignment(EVerticalTextAligment::TextCenter);
    Text->SetTextRenderColor(FColor(225, 244, 243, 255));
    EXPECT_EQ(Text->GetText(), "Sección 12");
    EXPECT_EQ(Text->GetWorldSize(), 18.0f);
    EXPECT_EQ(Text->GetHorizontalAlignment(), EHorizTextAligment::Center);
    EXPECT_EQ(Text->GetVerticalAlignment(), EVerticalTextAligment::TextCenter);
    EXPECT_EQ(Text->GetTextRenderColor(), FColor(225, 244, 243, 255));
    EXPECT_GT(Text->GetRenderStateRevision(), Revision);

    FHitResult Hit;
    // Runs along x straight through the component's position at z = 100, 100 cm to either side.
    EXPECT_FALSE(LineTraceSingleByChannel(World, Hit, FVector(-100.0, 0.0, 100.0), FVector(100.0, 0.0, 100.0),
                                          ECollisionChannel::Visibility));
}
