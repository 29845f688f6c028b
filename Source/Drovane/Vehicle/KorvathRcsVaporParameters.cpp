/*
 * Hands one volume's vapour settings to its material instance as named scalars and one vector; the
 * names must match the material's parameters. Doubles go through SaturateToFloat, so a NaN arrives
 * as 0.
 */
#include "Drovane/Vehicle/KorvathRcsVaporParameters.h"

#include "Drovane/Vehicle/KorvathRcsGasMath.h"
#include "Engine/Core/Color.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"

void SetRcsVaporParameters(UMaterialInstanceDynamic* Material, double Density, double VaporSeconds, double Turbulence,
                           std::int32_t RaySamples, double Seed, bool bClip, const FVector& ClipNormal,
                           const FVector& ClipPoint)
{
    if (Material == nullptr)
    {
        return;
    }
    Material->SetScalarParameterValue("Density", SaturateToFloat(Density));
    Material->SetScalarParameterValue("VaporSeconds", SaturateToFloat(VaporSeconds));
    Material->SetScalarParameterValue("Turbulence", SaturateToFloat(Turbulence));
    Material->SetScalarParameterValue("RaySamples", static_cast<float>(RaySamples));
    Material->SetScalarParameterValue("Seed", SaturateToFloat(Seed));
    Material->SetScalarParameterValue("ClipEnabled", bClip ? 1.0f : 0.0f);
    // Chosen so that dot(ClipNormal, P) + W is zero on the plane and positive on the gas side: a
    // normal of (0, 0, 1) through z = 50 gives W = -50.
    const double W = -(ClipNormal | ClipPoint);
    Material->SetVectorParameterValue("ClipPlane",
                                      FLinearColor(SaturateToFloat(ClipNormal.X), SaturateToFloat(ClipNormal.Y),
                                                   SaturateToFloat(ClipNormal.Z), SaturateToFloat(W)));
}
