/*
 * Checks material lookup at two levels. The first and last tests go through UMaterial::Load, which
 * draws on the project's manifest and hands out one shared object per material until that object
 * is destroyed. The middle test parses JSON text into a manifest of its own, so the project's
 * contents stay untouched, and shows that a refused text changes nothing. Paths are matched
 * without regard to case or object suffix.
 */
#include "Engine/Scene/ContentManifest.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Scene/Material.h"

#include <gtest/gtest.h>

// Every material path the game loads is in the project's manifest with the blend mode, sidedness, parameters
// and friction the game reads back; spelling with or without the object suffix and in any case finds the same
// object, whose path name is the full object path.
TEST(ContentManifest, ProjectManifestAnswersTheGamesMaterialReads)
{
    struct FCase
    {
        const char* Path;
        EBlendMode BlendMode;
        bool bTwoSided;
        const char* Scalar; // a parameter the material declares, or null
        float Default;
    };
    // A path may appear more than once to check several of its parameters; a null name skips the
    // parameter check for materials listed without one.
    const FCase Cases[] = {
        {"/Game/Materials/M_XTrackGlass.M_XTrackGlass", EBlendMode::Translucent, true, "GlassRoughness", 0.05f},
        {"/Game/Materials/M_XTrackGlass.M_XTrackGlass", EBlendMode::Translucent, true, "GlassTopCoverage", 1.0f},
        {"/Game/Materials/M_Glass.M_Glass", EBlendMode::Translucent, true, "GlassLightTransmission", 0.5f},
        {"/Game/Materials/M_RouteLamp.M_RouteLamp", EBlendMode::Opaque, false, "NightBrightness", 0.0f},
        {"/Game/Materials/M_VHeadLamp.M_VHeadLamp", EBlendMode::Opaque, false, "HeadlightGlow", 0.0f},
        {"/Game/Materials/M_TailLamp.M_TailLamp", EBlendMode::Opaque, false, "RearGlow", 0.0f},
        {"/Game/Materials/M_VGaugeNeedle.M_VGaugeNeedle", EBlendMode::Opaque, false, "InstrumentGlow", 0.0f},
        {"/Game/Materials/M_VRockCyan.M_VRockCyan", EBlendMode::Opaque, false, "AuxiliaryGlow", 0.0f},
        {"/Game/Materials/M_RcsVapor.M_RcsVapor", EBlendMode::Translucent, true, "Density", 1.0f},
        {"/Game/Materials/M_XStage_15.M_XStage_15", EBlendMode::Opaque, false, nullptr, 0.0f},
        {"/Game/Materials/M_XSurface_0.M_XSurface_0", EBlendMode::Opaque, false, nullptr, 0.0f},
        {"/Game/Materials/M_SceneBarrierBase.M_SceneBarrierBase", EBlendMode::Opaque, false, nullptr, 0.0f},
    };
    for (const FCase& Case : Cases)
    {
        UMaterial* Material = UMaterial::Load(Case.Path);
        ASSERT_NE(Material, nullptr) << Case.Path;
        EXPECT_EQ(Material->GetPathName(), Case.Path);
        EXPECT_EQ(Material->GetBlendMode(), Case.BlendMode) << Case.Path;
        EXPECT_EQ(Material->IsTwoSided(), Case.bTwoSided) << Case.Path;
        // Stops the test here on null, since the next check reads through this pointer.
        ASSERT_NE(Material->GetPhysicalMaterial(), nullptr) << Case.Path;
        EXPECT_EQ(Material->GetPhysicalMaterial()->Friction, Material->GetMaterialRecord().PhysicalFriction)
            << Case.Path;
        // No default in the table is negative, so an output that was never written can't pass for
        // a real value.
        float Value = -1.0f;
        if (Case.Scalar != nullptr)
        {
            EXPECT_TRUE(Material->GetScalarParameterValue(Case.Scalar, Value)) << Case.Path;
            EXPECT_EQ(Value, Case.Default) << Case.Path;
        }
        EXPECT_FALSE(Material->GetScalarParameterValue("NoSuchParameter", Value)) << Case.Path;
        const std::string Path(Case.Path);
        // Changes both things at once: "/Game/Materials/M_Glass.M_Glass" becomes
        // "/game/materials/m_glass". The load must return the very same pointer, not an equal
        // copy.
        std::string Lower = Path.substr(0, Path.find('.'));
        for (char& Character : Lower)
        {
            // std::tolower is undefined for negative values other than EOF, and a plain char may
            // be negative, hence the cast to unsigned char first.
            Character = static_cast<char>(std::tolower(static_cast<unsigned char>(Character)));
        }
        EXPECT_EQ(UMaterial::Load(Lower), Material) << Case.Path;
    }
    EXPECT_EQ(UMaterial::Load("/Game/Materials/M_Missing.M_Missing"), nullptr);
    EXPECT_EQ(UMaterial::Load(""), nullptr);
}

TEST(ContentManifest, MalformedManifestIsRefusedAndKeepsTheOldContents)
{
    FContentManifest Manifest;
    ASSERT_TRUE(Manifest.Parse(R"({"Materials": [{"Path": "/Game/Materials/M_A.M_A", "BlendMode": "Masked",
        "Color": [0.1, 0.2, 0.3], "Friction": 1.5, "Scalars": {"Glow": 2},
        "Emissive": {"Parameter": "Glow", "Color": [1, 0, 0], "FromCustomData": true}}]})"));
    // Written in another case and without the suffix, so this also checks that Parse and
    // FindMaterial bring paths to the same form.
    const FMaterialRecord* Record = Manifest.FindMaterial("/GAME/materials/m_a");
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(Record->BlendMode, EBlendMode::Masked);
    EXPECT_EQ(Record->PhysicalFriction, 1.5);
    EXPECT_EQ(Record->EmissiveParameter, "Glow");
    EXPECT_TRUE(Record->bGlowFromCustomData);
    // The text gives three colour channels; the missing alpha is filled in as 1.
    EXPECT_EQ(Record->BaseColor.A, 1.0f);
    EXPECT_EQ(Record->ShadingModel, EMaterialShadingModel::Surface) << "a material that names no model";

    struct FCase
    {
        const char* Name;
        const char* Text;
    };
    // Below the top level, each text has one fault in an otherwise acceptable entry. Those with a
    // path use one the manifest doesn't hold yet, so an entry that slipped in before the refusal
    // would raise the count to 2.
    const FCase Cases[] = {
        {"not JSON", "{"},
        {"no material list", R"({"Meshes": []})"},
        {"entry without a path", R"({"Materials": [{"BlendMode": "Opaque"}]})"},
        {"unknown blend mode", R"({"Materials": [{"Path": "/Game/M_B", "BlendMode": "Glassy"}]})"},
        {"colour of two channels", R"({"Materials": [{"Path": "/Game/M_B", "Color": [1, 0]}]})"},
        {"friction out of range", R"({"Materials": [{"Path": "/Game/M_B", "Friction": 4}]})"},
        {"scalar that is text", R"({"Materials": [{"Path": "/Game/M_B", "Scalars": {"Glow": "high"}}]})"},
        {"emissive without colour", R"({"Materials": [{"Path": "/Game/M_B", "Emissive": {"Parameter": "G"}}]})"},
        {"unknown shading model", R"({"Materials": [{"Path": "/Game/M_B", "ShadingModel": "Smoke"}]})"},
        {"shading model that is a number", R"({"Materials": [{"Path": "/Game/M_B", "ShadingModel": 1}]})"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_FALSE(Manifest.Parse(Case.Text)) << Case.Name;
        // Still one material: the refused text neither cleared the old list nor added to it. The
        // lookup that follows makes sure it is the old entry and not a replacement.
        EXPECT_EQ(Manifest.GetMaterialCount(), 1u) << Case.Name;
        EXPECT_NE(Manifest.FindMaterial("/Game/Materials/M_A.M_A"), nullptr) << Case.Name;
    }
}

// A loaded material lives until something destroys it (the program's end destroys every object); a load after that
// makes it anew instead of handing back the freed one.
TEST(ContentManifest, AMaterialDestroyedIsLoadedAnew)
{
    const char* const Path = "/Game/Materials/M_Glass.M_Glass";
    UMaterial* First = UMaterial::Load(Path);
    ASSERT_NE(First, nullptr);
    // Marking alone doesn't free the object; the collection does. From then on First dangles, and
    // comparing it with Second would prove nothing, because the new object may get the same
    // address.
    First->MarkAsGarbage();
    CollectGarbage();
    UMaterial* Second = UMaterial::Load(Path);
    ASSERT_TRUE(IsValid(Second));
    EXPECT_EQ(Second->GetPathName(), Path);
    // The new object has taken the old one's place, so further loads share it.
    EXPECT_EQ(UMaterial::Load(Path), Second);
    float Transmission = 0.0f;
    // The parameter is there again with its manifest default, so the new object is filled in and
    // not just an empty shell.
    EXPECT_TRUE(Second->GetScalarParameterValue("GlassLightTransmission", Transmission));
    EXPECT_EQ(Transmission, 0.5f);
}
