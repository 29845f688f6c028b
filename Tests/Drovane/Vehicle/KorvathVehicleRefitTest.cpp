// The body following the wheels on a running vehicle: fenders and rock lights moved for larger tyres, x stretched
// with the wheelbase and restored, broken values ignored, and the welded surfaces opened for the thrusters.
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Visual/KorvathBodyMeshTable.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/LightComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cmath>
#include <limits>

namespace
{
// Adds parts at known places and drives refits directly, so that each test can compare exact
// offsets in centimetres.
class KorvathVehicleRefit : public KorvathVehicleTestWorld
{
protected:
    // The vehicle with its body (one part per table entry), a rock light and a grille marker more, and the fit
    // forgotten so that the next refit runs as the first one does.
    AKorvathVehicle& StartWithBody()
    {
        FGeneratedMeshes::RegisterAll();
        StartOn(KorvathMaps::BasicTest);
        AKorvathVehicle* Car = Vehicle();
        // This has to be an EXPECT_, since the ASSERT_ macros cannot be used in a function that
        // returns a value.
        EXPECT_NE(Car, nullptr);
        Car->SetSimulationPaused(true);
        FKorvathMeshBuffers Small;
        AppendChamferedBox(Small, {4.0, 4.0, 4.0});
        Car->AddProceduralBodyPart("RockLightHousingL0", Small, nullptr, nullptr)
            ->SetRelativeLocation(FVector(100.0, -80.0, 10.0));
        Car->AddProceduralBodyPart("RockLightLensR3", Small, nullptr, nullptr)
            ->SetRelativeLocation(FVector(-120.0, 82.0, 12.0));
        Car->AddProceduralBodyPart("GrilleMarker2", Small, nullptr, nullptr)
            ->SetRelativeLocation(FVector(190.0, 20.0, 60.0));
        // No tyre has a size of -1, so the next refit sees a change even with the default
        // configuration. Wheelbase and track get the reference values instead, because the places
        // given above belong to a body at that size.
        Car->FittedTireRadius = -1.0;
        Car->FittedTireWidth = -1.0;
        Car->FittedWheelbase = 2.9;
        Car->FittedTrack = 1.68;
        Car->WeldedBodyFit = {};
        return *Car;
    }

    static void Refit(AKorvathVehicle& Car, const FKorvathVehicleConfiguration& Configuration)
    {
        {
            // The model and the argument get the same configuration, so the refit cannot meet two
            // different ones. The lock is released before the refit begins.
            FScopeLock Lock(Car.VehicleLock);
            Car.Model.Configuration = Configuration;
        }
        Car.RefitBodyToWheels(Configuration);
    }

    static FVector LocationOf(const AKorvathVehicle& Car, std::string_view Name)
    {
        // A part that is not found fails the test by name and yields the origin, so the remaining
        // checks still run.
        const UProceduralMeshComponent* Part = Car.FindProceduralBodyPart(Name);
        EXPECT_NE(Part, nullptr) << Name;
        return Part != nullptr ? Part->GetRelativeLocation() : FVector(0.0, 0.0, 0.0);
    }

    static std::size_t WeldedTriangles(const AKorvathVehicle& Car)
    {
        // Three indices make one triangle. A missing part or section counts as none, so a caller
        // must make sure the total is above zero before comparing.
        std::size_t Count = 0;
        for (const char* Name : {"WeldedBodyShell", "WeldedBodyUnderside"})
        {
            const UProceduralMeshComponent* Part = Car.FindProceduralBodyPart(Name);
            const FProcMeshSection* Section = Part != nullptr ? Part->GetProcMeshSection(0) : nullptr;
            Count += Section != nullptr ? Section->Triangles.size() / 3 : 0;
        }
        return Count;
    }
};
} // namespace

TEST_F(KorvathVehicleRefit, LargerTyresMoveFendersAndRockLightsOutAndUp)
{
    AKorvathVehicle& Car = StartWithBody();
    FKorvathVehicleConfiguration Configuration;
    // The first refit uses the reference sizes and must leave the fenders unmoved; the offsets
    // below are measured from there.
    Refit(Car, Configuration);
    const UProceduralMeshComponent* FenderAtReference = Car.FindProceduralBodyPart("FenderL145");
    ASSERT_NE(FenderAtReference, nullptr);
    EXPECT_EQ(FenderAtReference->GetRelativeLocation(), FVector(0.0, 0.0, 0.0));
    EXPECT_EQ(FenderAtReference->GetRelativeScale3D(), FVector(1.0, 1.0, 1.0));
    EXPECT_TRUE(Car.WeldedBodyFit.bBuilt);

    // The radius grows from 0.435 to 0.5 m, which lifts the parts by 6.5 cm. The wider tyre pushes
    // them 1.75 cm outwards, so a housing at y -80, z 10 ends at -81.75 and 16.5.
    Configuration.Radius = 0.5;
    Configuration.TireWidth = 0.3;
    Refit(Car, Configuration);
    std::int32_t Fenders = 0;
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        if (!Entry.Name.starts_with("Fender"))
        {
            continue;
        }
        ++Fenders;
        // The side letter follows the prefix: index 6 in "FenderL145", index 10 for names that
        // begin with "FenderBolt".
        const bool bLeft = Entry.Name[Entry.Name.starts_with("FenderBolt") ? 10 : 6] == 'L';
        const FVector Location = LocationOf(Car, Entry.Name);
        EXPECT_NEAR(Location.X, 0.0, 1e-9) << Entry.Name;
        EXPECT_NEAR(Location.Y, bLeft ? -1.75 : 1.75, 1e-9) << Entry.Name;
        EXPECT_NEAR(Location.Z, 6.5, 1e-9) << Entry.Name;
    }
    // The count proves that the loop really checked fenders; with none in the table it would have
    // passed unseen.
    EXPECT_EQ(Fenders, 24);
    const FVector Left = LocationOf(Car, "RockLightHousingL0");
    EXPECT_NEAR(Left.Y, -81.75, 1e-9);
    EXPECT_NEAR(Left.Z, 16.5, 1e-9);
    const FVector Right = LocationOf(Car, "RockLightLensR3");
    EXPECT_NEAR(Right.Y, 83.75, 1e-9);
    EXPECT_NEAR(Right.Z, 18.5, 1e-9);
    // The rock lights themselves follow their lenses; the grille markers stay where they are.
    ASSERT_EQ(Car.AuxiliaryLights.size(), 12u);
    for (std::size_t Index = 8; Index < 12; ++Index)
    {
        const FVector Light = Car.AuxiliaryLights[Index]->GetRelativeLocation();
        EXPECT_NEAR(std::abs(Light.Y), 107.65, 1e-9) << Index;
        EXPECT_NEAR(Light.Z, 21.1, 1e-9) << Index;
    }
    EXPECT_NEAR(Car.AuxiliaryLights[0]->GetRelativeLocation().X, 235.2, 1e-9);
}

// Going out to 3.2 m and back must not build up an error, whatever the refit scales from.
TEST_F(KorvathVehicleRefit, WheelbaseStretchesXAndChangingBackRestoresIt)
{
    AKorvathVehicle& Car = StartWithBody();
    FKorvathVehicleConfiguration Configuration;
    Refit(Car, Configuration);
    const char* Moved[] = {"RockLightHousingL0", "RockLightLensR3", "GrilleMarker2"};
    std::vector<FVector> Before;
    for (const char* Name : Moved)
    {
        Before.push_back(LocationOf(Car, Name));
    }
    std::vector<FVector> LightsBefore;
    // An empty slot gets a placeholder so that the indices stay in step with VehicleLights; the
    // comparison skips it.
    for (const ULightComponent* Light : Car.VehicleLights)
    {
        LightsBefore.push_back(Light != nullptr ? Light->GetRelativeLocation() : FVector(0.0, 0.0, 0.0));
    }

    Configuration.Wheelbase = 3.2;
    Refit(Car, Configuration);
    // Only x scales, by 3.2 / 2.9: the marker at 190 cm moves to about 209.66, while y and z stay.
    for (std::size_t Index = 0; Index < std::size(Moved); ++Index)
    {
        const FVector After = LocationOf(Car, Moved[Index]);
        EXPECT_NEAR(After.X, Before[Index].X * 3.2 / 2.9, 1e-9) << Moved[Index];
        EXPECT_NEAR(After.Y, Before[Index].Y, 1e-9) << Moved[Index];
        EXPECT_NEAR(After.Z, Before[Index].Z, 1e-9) << Moved[Index];
    }
    // The rocker is stretched through its component scale, whereas the welded shell must keep a
    // scale of 1.
    EXPECT_NEAR(Car.FindProceduralBodyPart("RockerL")->GetRelativeScale3D().X, 3.2 / 2.9, 1e-12);
    EXPECT_EQ(Car.FindProceduralBodyPart("WeldedBodyShell")->GetRelativeScale3D(), FVector(1.0, 1.0, 1.0));

    Configuration.Wheelbase = 2.9;
    Refit(Car, Configuration);
    for (std::size_t Index = 0; Index < std::size(Moved); ++Index)
    {
        const FVector After = LocationOf(Car, Moved[Index]);
        EXPECT_NEAR(After.X, Before[Index].X, 1e-9) << Moved[Index];
    }
    for (std::size_t Index = 0; Index < LightsBefore.size(); ++Index)
    {
        if (Car.VehicleLights[Index] != nullptr)
        {
            EXPECT_NEAR(Car.VehicleLights[Index]->GetRelativeLocation().X, LightsBefore[Index].X, 1e-9) << Index;
        }
    }
    EXPECT_NEAR(Car.FindProceduralBodyPart("RockerL")->GetRelativeScale3D().X, 1.0, 1e-12);
}

TEST_F(KorvathVehicleRefit, BrokenValueLeavesTheBodyAsFitted)
{
    AKorvathVehicle& Car = StartWithBody();
    FKorvathVehicleConfiguration Configuration;
    Refit(Car, Configuration);
    const FVector Before = LocationOf(Car, "GrilleMarker2");
    // Each pass breaks one field and leaves the rest valid, so every field has to be checked by
    // itself. NaN compares unequal to everything, which means a plain test for a changed value
    // would let it through.
    for (double FKorvathVehicleConfiguration::*Field :
         {&FKorvathVehicleConfiguration::Wheelbase, &FKorvathVehicleConfiguration::Track,
          &FKorvathVehicleConfiguration::Radius, &FKorvathVehicleConfiguration::TireWidth})
    {
        FKorvathVehicleConfiguration Broken = Configuration;
        Broken.*Field = std::numeric_limits<double>::quiet_NaN();
        Refit(Car, Broken);
        EXPECT_EQ(Car.FittedWheelbase, 2.9);
        EXPECT_EQ(Car.FittedTireRadius, 0.435);
        EXPECT_EQ(LocationOf(Car, "GrilleMarker2"), Before);
    }
}

TEST_F(KorvathVehicleRefit, InstalledThrustersOpenEightAperturesAndRemovingThemClosesAll)
{
    AKorvathVehicle& Car = StartWithBody();
    Refit(Car, FKorvathVehicleConfiguration());
    const std::size_t Whole = WeldedTriangles(Car);
    // Guards the comparisons below, which would mean nothing if the welded parts had not been
    // found.
    ASSERT_GT(Whole, 0u);

    FKorvathRcsSettings Settings = Car.GetRcsSettings();
    Settings.Installed = true;
    // No refit is called here: applying the settings has to open and close the welded surfaces by
    // itself.
    ASSERT_TRUE(Car.ApplyRcsSettings(Settings));
    EXPECT_EQ(Car.RcsAperturesCut, 8);
    // Only a difference is asked for, since cutting an opening can remove triangles and also split
    // others into more.
    EXPECT_NE(WeldedTriangles(Car), Whole);

    Settings.Installed = false;
    ASSERT_TRUE(Car.ApplyRcsSettings(Settings));
    EXPECT_EQ(Car.RcsAperturesCut, 0);
    // The exact count must return, which shows that closing restores the whole surface instead of
    // leaving cut edges behind.
    EXPECT_EQ(WeldedTriangles(Car), Whole);
}
