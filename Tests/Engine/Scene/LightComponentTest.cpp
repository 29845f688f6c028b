#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/SpotLightComponent.h"
#include "SceneTestWorld.h"

#include <limits>
#include <numbers>

namespace
{
// Registers a component built after its actor spawned.
template <typename T> T* Register(T* Component)
{
    if (!Component->IsRegistered())
    {
        Component->RegisterComponent();
    }
    return Component;
}
using LightComponentTest = SceneTestWorld;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

// A spot light set up as a route floodlight reads back every property, with cones and radii kept in range and
// non-finite values refused.
TEST_F(LightComponentTest, SpotLightKeepsWhatWasSetWithinItsRanges)
{
    USpotLightComponent* Spot = SpawnWithRoot<USpotLightComponent>("ArenaFloodlight_0");
    Spot->SetIntensityUnits(ELightUnits::Candelas);
    Spot->SetUseInverseSquaredFalloff(true);
    Spot->SetIntensity(42000.0f);
    Spot->SetUseTemperature(true);
    Spot->SetTemperature(4300.0f);
    Spot->SetAttenuationRadius(9000.0f);
    Spot->SetOuterConeAngle(38.0f);
    Spot->SetInnerConeAngle(24.0f);
    Spot->SetSourceRadius(5.0f);
    Spot->SetSoftSourceRadius(8.0f);
    Spot->SetCastShadows(true);
    Spot->SetVolumetricScatteringIntensity(0.35f);
    Spot->SetLightFColor(FColor(255, 214, 170));

    Spot->SetIntensity(NaN);
    Spot->SetIntensity(-1.0f);
    Spot->SetAttenuationRadius(-5.0f);
    Spot->SetVolumetricScatteringIntensity(NaN);
    EXPECT_EQ(Spot->GetLightType(), ELightComponentType::Spot);
    EXPECT_EQ(Spot->GetIntensity(), 42000.0f);
    EXPECT_EQ(Spot->GetIntensityInCandelas(), 42000.0f);
    EXPECT_EQ(Spot->GetIntensityUnits(), ELightUnits::Candelas);
    EXPECT_TRUE(Spot->GetUseInverseSquaredFalloff());
    EXPECT_TRUE(Spot->GetUseTemperature());
    EXPECT_EQ(Spot->GetTemperature(), 4300.0f);
    EXPECT_EQ(Spot->GetAttenuationRadius(), 9000.0f);
    EXPECT_EQ(Spot->GetOuterConeAngle(), 38.0f);
    EXPECT_EQ(Spot->GetInnerConeAngle(), 24.0f);
    EXPECT_EQ(Spot->GetSourceRadius(), 5.0f);
    EXPECT_EQ(Spot->GetSoftSourceRadius(), 8.0f);
    EXPECT_TRUE(Spot->GetCastShadows());
    EXPECT_EQ(Spot->GetVolumetricScatteringIntensity(), 0.35f);
    EXPECT_EQ(Spot->GetLightFColor(), FColor(255, 214, 170));

    // Narrowing the outer cone pulls the inner one with it; the cone stays within [1, 80] degrees.
    struct FCase
    {
        float Outer;
        float Inner;
        float ExpectedOuter;
        float ExpectedInner;
    };
    const FCase Cases[] = {{10.0f, 30.0f, 10.0f, 10.0f}, {120.0f, 5.0f, 80.0f, 5.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    for (const FCase& Case : Cases)
    {
        Spot->SetOuterConeAngle(Case.Outer);
        Spot->SetInnerConeAngle(Case.Inner);
        EXPECT_EQ(Spot->GetOuterConeAngle(), Case.ExpectedOuter) << Case.Outer;
        EXPECT_EQ(Spot->GetInnerConeAngle(), Case.ExpectedInner) << Case.Outer;
    }

    // The forward axis follows the world rotation; hiding with propagation hides the lamp from the renderer.
    Spot->SetWorldRotation(FRotator(-90.0, 0.0, 0.0));
    EXPECT_TRUE(Spot->GetForwardVector().Equals(FVector(0.0, 0.0, -1.0), 1e-12));
    Register(Spot);
    EXPECT_TRUE(Spot->IsLightShown());
    Spot->SetVisibility(false, true);
    EXPECT_FALSE(Spot->IsLightShown());
}

// Colours given as sRGB come back unchanged and reach the renderer decoded to linear light; a temperature tint
// multiplies in only while it is in use.
TEST_F(LightComponentTest, ColourIsKeptAsGivenAndDecodedForLighting)
{
    ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-45.0, -28.0, 0.0)));
    UDirectionalLightComponent* Light = Sun->GetLightComponent();
    Light->SetLightColor(FLinearColor(1.0f, 0.5f, 0.25f), true);
    const FColor Given = Light->GetLightFColor();
    EXPECT_EQ(Given, FLinearColor(1.0f, 0.5f, 0.25f).ToFColor(true));
    const FLinearColor Linear = Light->GetLinearLightColor();
    EXPECT_NEAR(Linear.R, 1.0f, 1e-6f);
    EXPECT_NEAR(Linear.G, 0.5f, 0.01f);
    EXPECT_NEAR(Linear.B, 0.25f, 0.01f);

    Light->SetTemperature(2000.0f);
    EXPECT_EQ(Light->GetLinearLightColor().B, Linear.B);
    Light->SetUseTemperature(true);
    const FLinearColor Warm = Light->GetLinearLightColor();
    EXPECT_LT(Warm.B, Linear.B * 0.5f);
    EXPECT_EQ(Warm.R, Linear.R);

    // Black-body tints run from red-orange to blue, brightest channel 1.
    const FLinearColor Candle = ULightComponent::ColorFromTemperature(1800.0f);
    const FLinearColor Daylight = ULightComponent::ColorFromTemperature(6500.0f);
    const FLinearColor Sky = ULightComponent::ColorFromTemperature(12000.0f);
    EXPECT_EQ(Candle.R, 1.0f);
    EXPECT_LT(Candle.B, 0.1f);
    EXPECT_NEAR(Daylight.G, 1.0f, 0.05f);
    EXPECT_EQ(Sky.B, 1.0f);
    EXPECT_LT(Sky.R, 0.8f);

    Light->SetAtmosphereSunLight(true);
    Light->SetAtmosphereSunLightIndex(1);
    Light->SetLightSourceAngle(0.54f);
    Light->SetContactShadowLength(35.0f, true);
    Light->SetMobility(EComponentMobility::Movable);
    EXPECT_TRUE(Light->IsUsedAsAtmosphereSunLight());
    EXPECT_EQ(Light->GetAtmosphereSunLightIndex(), 1);
    EXPECT_EQ(Light->GetLightSourceAngle(), 0.54f);
    EXPECT_EQ(Light->GetContactShadowLength(), 35.0f);
    EXPECT_TRUE(Light->IsContactShadowLengthInWorldSpace());
    EXPECT_EQ(Light->GetMobility(), EComponentMobility::Movable);
    // The actor's rotation aims the light: pitch -45 sends it down at 45 degrees.
    EXPECT_NEAR(Light->GetDirection().Z, -std::sqrt(0.5), 1e-12);

    ASkyLight* SkyActor = World->SpawnActor<ASkyLight>();
    USkyLightComponent* SkyLight = SkyActor->GetLightComponent();
    SkyLight->SetRealTimeCapture(true);
    SkyLight->SetIntensity(0.18f);
    SkyLight->RecaptureSky();
    EXPECT_TRUE(SkyLight->IsRealTimeCaptureEnabled());
    EXPECT_EQ(SkyLight->GetIntensity(), 0.18f);
    EXPECT_EQ(SkyLight->GetRecaptureCount(), 1u);
    EXPECT_EQ(SkyLight->GetLightType(), ELightComponentType::Sky);
}

// Local lights report their brightness as 10000 x candela whatever unit they were set in; a directional light
// in lux as given.
TEST_F(LightComponentTest, LightBrightnessIsInTheRenderersUnit)
{
    UPointLightComponent* Lamp = SpawnWithRoot<UPointLightComponent>("GrilleMarker0");
    Lamp->SetIntensityUnits(ELightUnits::Lumens);
    Lamp->SetIntensity(400.0f * std::numbers::pi_v<float>);
    EXPECT_NEAR(Lamp->ComputeLightBrightness(), 100.0f * 10000.0f, 1.0f);
    Lamp->SetIntensityUnits(ELightUnits::Candelas);
    EXPECT_NEAR(Lamp->ComputeLightBrightness(), 400.0f * std::numbers::pi_v<float> * 10000.0f, 1.0f);
    ADirectionalLight* Moon = World->SpawnActor<ADirectionalLight>();
    Moon->GetLightComponent()->SetIntensity(0.22f);
    EXPECT_EQ(Moon->GetLightComponent()->ComputeLightBrightness(), 0.22f);
}
