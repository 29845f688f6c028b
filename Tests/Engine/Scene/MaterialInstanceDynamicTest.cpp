/*
 * These tests pin down how a dynamic material instance resolves parameters. A lookup walks from
 * the instance through its parents to the base material, and the first value found wins. Setting a
 * value affects that instance and those built on it, never the parent. The getters report through
 * their return value whether anything was found, so the tests check that result as well as the
 * output.
 */
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/Material.h"

#include <gtest/gtest.h>

#include <limits>

// An instance answers from its own values first, then from the parent's declared defaults; it keeps the parent's
// blend mode, sidedness and physical material, and names its base material.
TEST(MaterialInstanceDynamic, ReadsOwnValuesThenParentDefaults)
{
    UMaterial* Glass = UMaterial::Load("/Game/Materials/M_XTrackGlass.M_XTrackGlass");
    ASSERT_NE(Glass, nullptr);
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Glass, nullptr, "GlassInstance");
    // An instance may itself be a parent. This one sets nothing of its own, so its answers come
    // through Instance and then Glass.
    UMaterialInstanceDynamic* OfInstance = UMaterialInstanceDynamic::Create(Instance, nullptr, "Nested");

    // No expected result is -1, so a getter that returned true without writing its output would be
    // noticed.
    float Value = -1.0f;
    ASSERT_TRUE(Instance->GetScalarParameterValue("GlassLightTransmission", Value));
    EXPECT_EQ(Value, 0.7f);
    Instance->SetScalarParameterValue("GlassLightTransmission", 0.25f);
    ASSERT_TRUE(Instance->GetScalarParameterValue("GlassLightTransmission", Value));
    EXPECT_EQ(Value, 0.25f);
    // OfInstance was created before the override was set, yet it sees 0.25: the parent is
    // consulted at lookup time, not copied at creation.
    ASSERT_TRUE(OfInstance->GetScalarParameterValue("GlassLightTransmission", Value));
    EXPECT_EQ(Value, 0.25f);
    // A NaN is dropped and the earlier override of 0.25 stays; it does not fall back to the
    // default of 0.7.
    Instance->SetScalarParameterValue("GlassLightTransmission", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(Instance->GetScalarParameterValue("GlassLightTransmission", Value));
    EXPECT_EQ(Value, 0.25f);
    float ParentValue = -1.0f;
    ASSERT_TRUE(Glass->GetScalarParameterValue("GlassLightTransmission", ParentValue));
    EXPECT_EQ(ParentValue, 0.7f);

    // The base material declares no such parameter, so the lookup fails until the instance sets
    // the name itself.
    EXPECT_FALSE(Instance->GetScalarParameterValue("HeadlightGlow", Value));
    Instance->SetScalarParameterValue("HeadlightGlow", 1.0f);
    EXPECT_TRUE(Instance->GetScalarParameterValue("HeadlightGlow", Value));

    FLinearColor Color;
    EXPECT_FALSE(Instance->GetVectorParameterValue("ClipPlane", Color));
    Instance->SetVectorParameterValue("ClipPlane", FLinearColor(0.0f, 0.0f, 1.0f, -50.0f));
    ASSERT_TRUE(Instance->GetVectorParameterValue("ClipPlane", Color));
    EXPECT_EQ(Color.A, -50.0f);

    EXPECT_EQ(OfInstance->GetBlendMode(), EBlendMode::Translucent);
    EXPECT_TRUE(OfInstance->IsTwoSided());
    EXPECT_EQ(OfInstance->GetPhysicalMaterial(), Glass->GetPhysicalMaterial());
    EXPECT_EQ(OfInstance->GetBaseMaterialName(), "M_XTrackGlass");

    // Clearing removes the overrides, so the lookup reaches the declared default again.
    Instance->ClearParameterValues();
    ASSERT_TRUE(Instance->GetScalarParameterValue("GlassLightTransmission", Value));
    EXPECT_EQ(Value, 0.7f);
    Instance->MarkAsGarbage();
    OfInstance->MarkAsGarbage();
}

// With no parent there is nothing to fall back on: unset parameters are not found, the base name
// is empty, the blend mode is Opaque and both material pointers are null.
TEST(MaterialInstanceDynamic, InstanceWithoutParentHoldsOnlyWhatIsSet)
{
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(nullptr, nullptr, "Orphan");
    float Value = -1.0f;
    EXPECT_FALSE(Instance->GetScalarParameterValue("Density", Value));
    Instance->SetScalarParameterValue("Density", 3.0f);
    EXPECT_TRUE(Instance->GetScalarParameterValue("Density", Value));
    EXPECT_EQ(Value, 3.0f);
    EXPECT_EQ(Instance->GetMaterial(), nullptr);
    EXPECT_EQ(Instance->GetBaseMaterialName(), "");
    EXPECT_EQ(Instance->GetBlendMode(), EBlendMode::Opaque);
    EXPECT_EQ(Instance->GetPhysicalMaterial(), nullptr);
    Instance->MarkAsGarbage();
}
