// The vehicle written out as an OBJ model and read back by an ordinary reader (a small Python script): every body
// part present, the paint and glass colours, the size of the vehicle, a new folder made for it.
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Visual/KorvathBodyMeshTable.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <cstdlib>
#include <fstream>

namespace
{
class KorvathVehicleExport : public KorvathVehicleTestWorld
{
};

} // namespace

TEST_F(KorvathVehicleExport, ModelReadsBackWithEveryPartItsColoursAndTheVehicleSize)
{
    FGeneratedMeshes::RegisterAll();
    StartOn(KorvathMaps::BasicTest);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    Car->SetSimulationPaused(true);
    const std::string Names = SavedDir + "/parts.txt";
    {
        std::ofstream Out(Names);
        for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
        {
            Out << Entry.Name << "\n";
        }
    }
    const std::string Model = SavedDir + "/new/dir/v.obj";
    Car->Switches.Capture.ExportModelPath = Model;
    Car->ExportVehicleModel();

    const std::string Command = "python3 " DROVANE_FIXTURES_DIR "/../Drovane/Vehicle/Scripts/check_obj_model.py \"" +
                                Model + "\" --parts \"" + Names +
                                "\" --length 4.9 --width 2.1 --material M_VModernPaint 0.1 0.13 0.115 1"
                                " --material M_Glass 0.12 0.18 0.22 0.32";
    EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
}

TEST_F(KorvathVehicleExport, NothingIsWrittenWithoutThePath)
{
    FGeneratedMeshes::RegisterAll();
    StartOn(KorvathMaps::BasicTest);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    Car->ExportVehicleModel();
    EXPECT_FALSE(std::filesystem::exists(SavedDir + "/KorvathModern4x4.mtl"));
    EXPECT_FALSE(std::filesystem::exists("KorvathModern4x4.mtl"));
}

TEST_F(KorvathVehicleExport, AModelWhoseLibraryCannotBeWrittenIsTakenAwayAgain)
{
    FGeneratedMeshes::RegisterAll();
    StartOn(KorvathMaps::BasicTest);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    // A folder where the library file would go: the model is written, its library is not.
    ASSERT_TRUE(std::filesystem::create_directories(SavedDir + "/blocked/KorvathModern4x4.mtl"));
    const std::string Model = SavedDir + "/blocked/v.obj";
    Car->Switches.Capture.ExportModelPath = Model;
    Car->ExportVehicleModel();
    EXPECT_FALSE(std::filesystem::exists(Model));
}
