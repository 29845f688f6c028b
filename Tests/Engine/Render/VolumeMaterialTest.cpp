/*
 * Follows a volume material from its named parameters to the plain struct that ReadParameters
 * returns. The tests load the vapour by path, put a dynamic instance over it, write parameters by
 * name and compare the struct with the expected values. Along the way they check which materials
 * count as volumes, what replaces unset or unusable values, and that slot names and slot indices
 * agree. The tests share no instance; within a table of cases one instance is reused and cleared
 * before each case.
 */
#include "Engine/Render/VolumeMaterial.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr const char* VaporPath = "/Game/Materials/M_RcsVapor.M_RcsVapor";
}

// The manifest names the vapour as the one volume material; the renderer's readiness answer follows it through an
// instance, refuses surfaces and a missing material, and holds under the null renderer, which draws nothing.
TEST(VolumeMaterial, OnlyTheVapourIsAVolumeAndItsShaderIsReadyUnderEitherRenderer)
{
    UMaterial* Vapor = UMaterial::Load(VaporPath);
    ASSERT_NE(Vapor, nullptr);
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Vapor, nullptr);
    // An instance with no parent has no material at the end of its chain, so the readiness check
    // must answer false instead of following null.
    UMaterialInstanceDynamic* Orphan = UMaterialInstanceDynamic::Create(nullptr, nullptr);
    UMaterial* Steel = UMaterial::Load("/Game/Materials/M_VSteel.M_VSteel");
    UMaterial* Glass = UMaterial::Load("/Game/Materials/M_XTrackGlass.M_XTrackGlass");
    // The same answers are expected from both command lines: the switch changes what draws, not
    // what counts as a ready volume.
    for (const char* Line : {"", "-NullRHI"})
    {
        FCommandLine::Set(Line);
        EXPECT_TRUE(FVolumeMaterial::IsShaderReady(Vapor)) << Line;
        EXPECT_TRUE(FVolumeMaterial::IsShaderReady(Instance)) << Line;
        EXPECT_FALSE(FVolumeMaterial::IsShaderReady(Steel)) << Line;
        EXPECT_FALSE(FVolumeMaterial::IsShaderReady(Glass)) << Line << ": translucent is not a volume";
        EXPECT_FALSE(FVolumeMaterial::IsShaderReady(Orphan)) << Line;
        EXPECT_FALSE(FVolumeMaterial::IsShaderReady(nullptr)) << Line;
    }
    // The command line is global; emptying it keeps the null renderer switch from reaching later
    // tests.
    FCommandLine::Set("");
    EXPECT_TRUE(FVolumeMaterial::IsVolume(Instance));
    EXPECT_FALSE(FVolumeMaterial::IsVolume(Steel));
}

// Unset parameters take the manifest's defaults; what the game sets comes through; values the shader cannot use are
// clamped into range or replaced, so a bad number from a settings file never reaches the GPU.
TEST(VolumeMaterial, ParametersAreReadWithDefaultsAndClampedIntoRange)
{
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(UMaterial::Load(VaporPath), nullptr);
    // Nothing has been set on this instance yet, so the values come from the parent material's
    // defaults or the reader's own.
    const FVolumeMaterialParameters Defaults = FVolumeMaterial::ReadParameters(*Instance);
    EXPECT_FALSE(Defaults.bCloudShape);
    EXPECT_EQ(Defaults.Density, 1.0f);
    EXPECT_EQ(Defaults.RaySamples, 16);
    EXPECT_FALSE(Defaults.bClipEnabled);
    EXPECT_EQ(Defaults.LocalDirection[3].A, -1.0f) << "an empty local slot is a point light";
    EXPECT_EQ(Defaults.DirColor[1].G, 0.0f);
    EXPECT_NEAR(Defaults.Albedo.B, 0.95f, 1e-6f);

    // Read is a plain function pointer. The generic lambdas below capture nothing, so they convert
    // to it and take their parameter type from it. Flags are turned into 1 or 0 to fit the one
    // float comparison.
    struct FCase
    {
        const char* Name;
        const char* Parameter;
        float Value;
        float (*Read)(const FVolumeMaterialParameters&);
        float Expected;
    };
    // The largest finite float shows that an upper bound holds at the far end of the range:
    // density comes back as 100 and a colour channel as one million.
    const float Huge = std::numeric_limits<float>::max();
    // Sample counts are rounded and then kept in range: 27.6 gives 28, -5 gives 1, and a million
    // gives MaxRaySamples. The expected results are whole numbers a float holds exactly, so plain
    // equality is enough in the loop.
    const FCase Cases[] = {
        {"cloud shape", "CloudShape", 1.0f, [](const auto& P) { return P.bCloudShape ? 1.0f : 0.0f; }, 1.0f},
        {"samples rounded", "RaySamples", 27.6f, [](const auto& P) { return float(P.RaySamples); }, 28.0f},
        {"samples at least one", "RaySamples", -5.0f, [](const auto& P) { return float(P.RaySamples); }, 1.0f},
        {"samples at most the shader's", "RaySamples", 1.0e6f, [](const auto& P) { return float(P.RaySamples); },
         float(FVolumeMaterialParameters::MaxRaySamples)},
        {"negative density", "Density", -3.0f, [](const auto& P) { return P.Density; }, 0.0f},
        {"huge density", "Density", Huge, [](const auto& P) { return P.Density; }, 100.0f},
        {"turbulence above one", "Turbulence", 4.0f, [](const auto& P) { return P.Turbulence; }, 1.0f},
        {"impact end", "ImpactEnd", 1.0f, [](const auto& P) { return P.bImpactEnd ? 1.0f : 0.0f; }, 1.0f},
    };
    for (const FCase& Case : Cases)
    {
        // Drops the previous case's value, so that only the parameter under test differs from its
        // default.
        Instance->ClearParameterValues();
        Instance->SetScalarParameterValue(Case.Parameter, Case.Value);
        EXPECT_EQ(Case.Read(FVolumeMaterial::ReadParameters(*Instance)), Case.Expected) << Case.Name;
    }

    struct FVectorCase
    {
        const char* Name;
        const char* Parameter;
        FLinearColor Value;
        FLinearColor (*Read)(const FVolumeMaterialParameters&);
        FLinearColor Expected;
    };
    // Colours are bounded per channel: (-1, 2, -0.5) becomes (0, 2, 0), so brightness above one
    // survives, while shadow visibility stops at one. A direction is divided by the length of its
    // first three channels only: (0, 0, -5) has length 5 and becomes (0, 0, -1), with the fourth
    // channel still 0.5. A zero direction can't be scaled to unit length, so the default (0, 0, 1)
    // takes its place.
    const FVectorCase VectorCases[] = {
        {"negative colour is black", "LocalColor2", FLinearColor(-1.0f, 2.0f, -0.5f),
         [](const auto& P) { return P.LocalColor[2]; }, FLinearColor(0.0f, 2.0f, 0.0f)},
        {"huge colour is bounded", "DirColor0", FLinearColor(Huge, 0.0f, 0.0f),
         [](const auto& P) { return P.DirColor[0]; }, FLinearColor(1.0e6f, 0.0f, 0.0f)},
        {"direction made unit", "LocalDirection1", FLinearColor(0.0f, 0.0f, -5.0f, 0.5f),
         [](const auto& P) { return P.LocalDirection[1]; }, FLinearColor(0.0f, 0.0f, -1.0f, 0.5f)},
        {"zero direction keeps the default", "DirDirection1", FLinearColor(0.0f, 0.0f, 0.0f, 0.0f),
         [](const auto& P) { return P.DirDirection[1]; }, FLinearColor(0.0f, 0.0f, 1.0f, 0.0f)},
        {"visibility within zero and one", "DirShadow1", FLinearColor(2.0f, -1.0f, 0.5f, 0.0f),
         [](const auto& P) { return P.DirShadow[1]; }, FLinearColor(1.0f, 0.0f, 0.5f, 0.0f)},
        {"inner cone never outside the outer", "LocalShadow0", FLinearColor(1.0f, 1.0f, 1.0f, -1.0f),
         [](const auto& P) { return P.LocalShadow[0]; }, FLinearColor(1.0f, 1.0f, 1.0f, -1.0f)},
        {"negative attenuation radius is none", "LocalPosition4", FLinearColor(10.0f, 20.0f, 30.0f, -50.0f),
         [](const auto& P) { return P.LocalPosition[4]; }, FLinearColor(10.0f, 20.0f, 30.0f, 0.0f)},
    };
    for (const FVectorCase& Case : VectorCases)
    {
        Instance->ClearParameterValues();
        Instance->SetVectorParameterValue(Case.Parameter, Case.Value);
        // All four channels are compared because the fourth holds a value of its own in some
        // slots, such as the attenuation radius that goes from -50 to 0 while the position beside
        // it stays as written.
        const FLinearColor Read = Case.Read(FVolumeMaterial::ReadParameters(*Instance));
        EXPECT_FLOAT_EQ(Read.R, Case.Expected.R) << Case.Name;
        EXPECT_FLOAT_EQ(Read.G, Case.Expected.G) << Case.Name;
        EXPECT_FLOAT_EQ(Read.B, Case.Expected.B) << Case.Name;
        EXPECT_FLOAT_EQ(Read.A, Case.Expected.A) << Case.Name;
    }
}

// The clip plane's normal is made unit with its offset scaled alike (the same plane), and a plane without a normal
// cuts nothing even when clipping is asked for.
TEST(VolumeMaterial, ClipPlaneIsNormalisedOrDropped)
{
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(UMaterial::Load(VaporPath), nullptr);
    Instance->SetScalarParameterValue("ClipEnabled", 1.0f);
    // The normal has length 2, so all four numbers are halved: (0, 0, 2, -200) becomes (0, 0, 1,
    // -100). Leaving the offset at -200 would move the plane to twice its distance.
    Instance->SetVectorParameterValue("ClipPlane", FLinearColor(0.0f, 0.0f, 2.0f, -200.0f));
    const FVolumeMaterialParameters Scaled = FVolumeMaterial::ReadParameters(*Instance);
    EXPECT_TRUE(Scaled.bClipEnabled);
    EXPECT_FLOAT_EQ(Scaled.ClipPlane.B, 1.0f);
    EXPECT_FLOAT_EQ(Scaled.ClipPlane.A, -100.0f);

    // ClipEnabled is still 1 on this instance, so a false answer here can only come from the zero
    // normal.
    Instance->SetVectorParameterValue("ClipPlane", FLinearColor(0.0f, 0.0f, 0.0f, 5.0f));
    EXPECT_FALSE(FVolumeMaterial::ReadParameters(*Instance).bClipEnabled);
}

// The names are the vapour material's own, and every light slot written under its table name is the slot read back.
TEST(VolumeMaterial, EveryLightSlotWrittenUnderItsTableNameIsReadBack)
{
    const FVolumeMaterialParameterNames& Names = FVolumeMaterialParameterNames::Get();
    // A slot's name is its prefix followed by the index counted from zero, for example DirColor1.
    // The cases above that spell such names out depend on this form.
    for (int Slot = 0; Slot < FVolumeMaterialParameters::DirectionalSlots; ++Slot)
    {
        const std::string Index = std::to_string(Slot);
        EXPECT_EQ(Names.DirDirection[Slot], "DirDirection" + Index);
        EXPECT_EQ(Names.DirColor[Slot], "DirColor" + Index);
        EXPECT_EQ(Names.DirShadow[Slot], "DirShadow" + Index);
    }
    for (int Slot = 0; Slot < FVolumeMaterialParameters::LocalSlots; ++Slot)
    {
        const std::string Index = std::to_string(Slot);
        EXPECT_EQ(Names.LocalPosition[Slot], "LocalPosition" + Index);
        EXPECT_EQ(Names.LocalDirection[Slot], "LocalDirection" + Index);
        EXPECT_EQ(Names.LocalColor[Slot], "LocalColor" + Index);
        EXPECT_EQ(Names.LocalShadow[Slot], "LocalShadow" + Index);
    }

    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(UMaterial::Load(VaporPath), nullptr);
    // Red differs by slot and the offset differs by table, so a swapped slot or a mixed-up table
    // shows: local colour 2 gets 0.1 * 2 + 2 = 2.2, directional colour 1 gets 1.1. The values have
    // to lie inside the reader's limits or they would come back changed, which is why the shadow
    // marks start from 0. Local directions get no mark, since reading scales them to unit length.
    const auto Mark = [](int Slot, float Offset) { return FLinearColor(0.1f * Slot + Offset, 0.5f, 0.25f, 0.0f); };
    for (int Slot = 0; Slot < FVolumeMaterialParameters::DirectionalSlots; ++Slot)
    {
        Instance->SetVectorParameterValue(Names.DirColor[Slot], Mark(Slot, 1.0f));
        Instance->SetVectorParameterValue(Names.DirShadow[Slot], Mark(Slot, 0.0f));
    }
    for (int Slot = 0; Slot < FVolumeMaterialParameters::LocalSlots; ++Slot)
    {
        Instance->SetVectorParameterValue(Names.LocalPosition[Slot], Mark(Slot, 100.0f));
        Instance->SetVectorParameterValue(Names.LocalColor[Slot], Mark(Slot, 2.0f));
    }
    // Read once after all the writes, so a write that landed in another slot's place would also be
    // seen.
    const FVolumeMaterialParameters Read = FVolumeMaterial::ReadParameters(*Instance);
    for (int Slot = 0; Slot < FVolumeMaterialParameters::DirectionalSlots; ++Slot)
    {
        // The expected value comes from the same Mark call, so both sides carry the same rounding.
        EXPECT_FLOAT_EQ(Read.DirColor[Slot].R, Mark(Slot, 1.0f).R) << Slot;
        EXPECT_FLOAT_EQ(Read.DirShadow[Slot].R, Mark(Slot, 0.0f).R) << Slot;
    }
    for (int Slot = 0; Slot < FVolumeMaterialParameters::LocalSlots; ++Slot)
    {
        EXPECT_FLOAT_EQ(Read.LocalPosition[Slot].R, Mark(Slot, 100.0f).R) << Slot;
        EXPECT_FLOAT_EQ(Read.LocalColor[Slot].R, Mark(Slot, 2.0f).R) << Slot;
    }
}
