#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/SkyAtmosphere.h"
#include "SceneTestWorld.h"

#include <cmath>

namespace
{
using SkyAtmosphereComponentTest = SceneTestWorld;
} // namespace

// Sunlight keeps most of its colour from high in the sky, reddens and dims towards the horizon and is gone a few
// degrees below it.
TEST_F(SkyAtmosphereComponentTest, TransmittanceFallsAndReddensTowardsTheHorizon)
{
    USkyAtmosphereComponent* Atmosphere = World->SpawnActor<ASkyAtmosphere>()->GetComponent();
    ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>();
    struct FCase
    {
        double Pitch; // degrees of the light's rotation; -90 shines straight down
    };
    const FCase Cases[] = {{-90.0}, {-45.0}, {-10.0}, {-2.0}, {0.0}, {3.0}, {10.0}};
    FLinearColor Previous(1.0f, 1.0f, 1.0f, 1.0f);
    for (const FCase& Case : Cases)
    {
        Sun->SetActorRotation(FRotator(Case.Pitch, 40.0, 0.0));
        const FLinearColor T = Atmosphere->GetTransmittanceToLight(*Sun->GetLightComponent());
        EXPECT_LE(T.R, Previous.R) << Case.Pitch;
        EXPECT_LE(T.B, Previous.B) << Case.Pitch;
        EXPECT_LE(T.B, T.R) << Case.Pitch;
        EXPECT_GE(T.B, 0.0f) << Case.Pitch;
        Previous = T;
    }
    Sun->SetActorRotation(FRotator(-90.0, 0.0, 0.0));
    const FLinearColor Zenith = Atmosphere->GetTransmittanceToLight(*Sun->GetLightComponent());
    EXPECT_NEAR(Zenith.R, std::exp(-Atmosphere->ZenithOpticalDepth.R), 2e-3);
    Sun->SetActorRotation(FRotator(7.0, 0.0, 0.0));
    EXPECT_EQ(Atmosphere->GetTransmittanceToLight(*Sun->GetLightComponent()).R, 0.0f);
    EXPECT_TRUE(Atmosphere->IsAtmosphereShown());
}
