/*
 * These tests drive fog settings through setter and getter pairs and check what the components
 * keep. The height fog test runs a table of member function pointers over one shared component,
 * writing a value and then NaN for each row, and afterwards checks the settings that do not fit
 * the table. The local volume test builds a scaled parent and child, so that radius and location
 * have to come from the composed world transform. Both rely on the fixture's World and spawn
 * helpers.
 */
#include "Engine/Scene/ExponentialHeightFog.h"
#include "Engine/Scene/LocalFogVolumeComponent.h"
#include "SceneTestWorld.h"

#include <limits>

namespace
{
using ExponentialHeightFogComponentTest = SceneTestWorld;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

// The weather's fog settings read back as set; each value is held to its range and a non-finite one is refused.
TEST_F(ExponentialHeightFogComponentTest, FogSettingsReadBackWithinTheirRanges)
{
    UExponentialHeightFogComponent* Fog = World->SpawnActor<AExponentialHeightFog>()->GetComponent();
    // One row pairs a float setter with its getter, so adding a property to the check takes a
    // table line and no new code.
    struct FCase
    {
        const char* Name;
        void (UExponentialHeightFogComponent::*Set)(float);
        float (UExponentialHeightFogComponent::*Get)() const;
        float Value;
        float Expected;
    };
    using C = UExponentialHeightFogComponent;
    // Rows for the same property share the component, but each writes before it reads, so their
    // order does not matter. Out-of-range values are clamped to the nearest bound: density 50
    // reads back as 10, falloff 0 as 0.001 and falloff 9 as 4.
    const FCase Cases[] = {
        {"density", &C::SetFogDensity, &C::GetFogDensity, 0.035f, 0.035f},
        {"density above range", &C::SetFogDensity, &C::GetFogDensity, 50.0f, 10.0f},
        {"falloff", &C::SetFogHeightFalloff, &C::GetFogHeightFalloff, 0.4f, 0.4f},
        {"falloff below range", &C::SetFogHeightFalloff, &C::GetFogHeightFalloff, 0.0f, 0.001f},
        {"steep falloff", &C::SetFogHeightFalloff, &C::GetFogHeightFalloff, 3.5f, 3.5f},
        {"falloff above range", &C::SetFogHeightFalloff, &C::GetFogHeightFalloff, 9.0f, 4.0f},
        {"max opacity", &C::SetFogMaxOpacity, &C::GetFogMaxOpacity, 1.0f, 1.0f},
        {"start distance", &C::SetStartDistance, &C::GetStartDistance, 0.0f, 0.0f},
        {"scattering distribution", &C::SetVolumetricFogScatteringDistribution,
         &C::GetVolumetricFogScatteringDistribution, 0.2f, 0.2f},
        {"extinction scale", &C::SetVolumetricFogExtinctionScale, &C::GetVolumetricFogExtinctionScale, 1.0f, 1.0f},
        {"view distance", &C::SetVolumetricFogDistance, &C::GetVolumetricFogDistance, 16000.0f, 16000.0f},
        {"volumetric start", &C::SetVolumetricFogStartDistance, &C::GetVolumetricFogStartDistance, 0.0f, 0.0f},
        {"near fade-in", &C::SetVolumetricFogNearFadeInDistance, &C::GetVolumetricFogNearFadeInDistance, 100.0f,
         100.0f},
    };
    for (const FCase& Case : Cases)
    {
        (Fog->*Case.Set)(Case.Value);
        EXPECT_EQ((Fog->*Case.Get)(), Case.Expected) << Case.Name;
        (Fog->*Case.Set)(NaN);
        // NaN compares unequal to everything, so a stored NaN would fail here. The earlier value
        // must survive, even where that value was itself the result of a clamp.
        EXPECT_EQ((Fog->*Case.Get)(), Case.Expected) << Case.Name << " after NaN";
    }
    Fog->SetSecondFogData({0.0f, 0.2f, 0.0f});
    EXPECT_EQ(Fog->GetSecondFogData().FogDensity, 0.0f);
    Fog->SetVolumetricFog(true);
    Fog->SetVolumetricFogAlbedo(FColor(200, 210, 220));
    Fog->SetVolumetricFogEmissive(FLinearColor(0.01f, 0.0f, 0.0f));
    EXPECT_TRUE(Fog->IsVolumetricFogEnabled());
    EXPECT_EQ(Fog->GetVolumetricFogAlbedo(), FColor(200, 210, 220));
    EXPECT_EQ(Fog->GetVolumetricFogEmissive().R, 0.01f);
    // Visibility alone decides the change here: the fog settings stay as they were and only
    // SetVisibility(false) turns the answer to false.
    EXPECT_TRUE(Fog->IsFogShown());
    Fog->SetVisibility(false);
    EXPECT_FALSE(Fog->IsFogShown());
}

// A dust volume's radius is 500 cm times its uniform world scale; its extinctions and phase read back as set.
TEST_F(ExponentialHeightFogComponentTest, LocalFogVolumeRadiusFollowsWorldScale)
{
    USceneComponent* Root = SpawnWithRoot<USceneComponent>("Root", FTransform(FRotator(), FVector(), FVector(2.0)));
    ULocalFogVolumeComponent* Dust = AddChild<ULocalFogVolumeComponent>(
        Root, "WindDust_00", FTransform(FRotator(), FVector(100, 0, 0), FVector(1.5)));
    // The parent's scale 2 times the child's 1.5 gives 3, hence 1500 cm.
    EXPECT_DOUBLE_EQ(Dust->GetWorldRadius(), 500.0 * 3.0);
    // The parent's scale also stretches the child's offset: 100 cm along X becomes 200 cm in the
    // world.
    EXPECT_TRUE(Dust->GetComponentLocation().Equals(FVector(200.0, 0.0, 0.0), 1e-9));
    Dust->SetRadialFogExtinction(0.6f);
    Dust->SetHeightFogExtinction(0.3f);
    Dust->SetHeightFogFalloff(80.0f);
    Dust->SetFogPhaseG(0.25f);
    // Too large a phase is clamped to 0.99, so it replaces the 0.25 set just before.
    Dust->SetFogPhaseG(2.0f);
    // A negative extinction is refused, not clamped to 0: the 0.6 set earlier is still there when
    // read below.
    Dust->SetRadialFogExtinction(-1.0f);
    Dust->SetFogAlbedo(FLinearColor(0.6f, 0.5f, 0.4f));
    EXPECT_EQ(Dust->GetRadialFogExtinction(), 0.6f);
    EXPECT_EQ(Dust->GetHeightFogExtinction(), 0.3f);
    EXPECT_EQ(Dust->GetHeightFogFalloff(), 80.0f);
    EXPECT_EQ(Dust->GetFogPhaseG(), 0.99f);
    EXPECT_EQ(Dust->GetFogAlbedo().G, 0.5f);
}
