/*
 * Starts the engine on a map and checks which actors the map brings with it, then that the driving
 * controller keeps ticking under pause. The pause test registers a map whose game mode names a
 * counting subclass of the controller, so ticks can be read from outside.
 */
#include "Drovane/KorvathGameMode.h"

#include "Drovane/Hud/KorvathHUD.h"
#include "Drovane/KorvathPlayerController.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/Pawn.h"

#include <string_view>

namespace
{
// The driving controller with a count of its full ticks, on a map of its own.
class AKorvathCountingPlayerController : public AKorvathPlayerController
{
    DROVANE_CLASS(AKorvathCountingPlayerController, AKorvathPlayerController)

public:
    void Tick(float DeltaSeconds) override
    {
        AKorvathPlayerController::Tick(DeltaSeconds);
        ++Ticks;
    }
    int Ticks = 0;
};

class AKorvathCountingGameMode : public AGameModeBase
{
    DROVANE_CLASS(AKorvathCountingGameMode, AGameModeBase)

public:
    // Naming the class here is what makes the engine create the counting controller as the map's
    // player controller.
    AKorvathCountingGameMode() { PlayerControllerClass = AKorvathCountingPlayerController::StaticClass(); }
};

constexpr std::string_view PauseMap = "/Game/Maps/PausedControllerProbe";

// The game's own maps, started as the program starts them.
class KorvathGameMode : public KorvathVehicleTestWorld
{
};
} // namespace

TEST_F(KorvathGameMode, EachMapSpawnsWhatItsGameModeNames)
{
    struct FCase
    {
        std::string_view Map;
        int Vehicles;
        int Huds;
        const UClass* Controller;
    };
    const FCase Cases[] = {
        {KorvathMaps::MainScreen, 0, 0, AKorvathStartScreenController::StaticClass()},
        // The three track maps are built alike; one stands for all.
        {KorvathMaps::BasicTest, 1, 1, AKorvathPlayerController::StaticClass()},
    };
    StartOn(KorvathMaps::MainScreen);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Map);
        Engine->OpenLevel(Case.Map);
        RunFrames(1);
        // Stops the case if the level did not change; otherwise the counts below would be taken
        // from the previous map's world.
        ASSERT_EQ(World()->GetMapPath(), Case.Map);
        EXPECT_EQ(World()->GetActors<AKorvathVehicle>().size(), static_cast<std::size_t>(Case.Vehicles));
        // Counting the base class as well shows that no other kind of pawn was spawned beside the
        // vehicle; the HUD counts work the same way.
        EXPECT_EQ(World()->GetActors<APawn>().size(), static_cast<std::size_t>(Case.Vehicles));
        EXPECT_EQ(World()->GetActors<AKorvathHUD>().size(), static_cast<std::size_t>(Case.Huds));
        EXPECT_EQ(World()->GetActors<AHUD>().size(), static_cast<std::size_t>(Case.Huds));
        const APlayerController* Controller = World()->GetFirstPlayerController();
        ASSERT_NE(Controller, nullptr);
        // Compares the exact class, so a subclass of the expected controller would fail too.
        EXPECT_EQ(Controller->GetClass(), Case.Controller);
    }
}

TEST_F(KorvathGameMode, TheDrivingControllerTicksFullyWhilePaused)
{
    FMapDefinition Probe;
    Probe.GameModeClass = AKorvathCountingGameMode::StaticClass();
    // The map must be registered before the engine starts on it, since its definition supplies the
    // game mode.
    FMapRegistry::RegisterMap(PauseMap, Probe);
    StartOn(PauseMap);
    auto* Controller = Cast<AKorvathCountingPlayerController>(World()->GetFirstPlayerController());
    ASSERT_NE(Controller, nullptr);
    World()->SetPaused(true);
    // Read after pausing, so ticks made during start-up do not count: five paused frames must add
    // exactly five.
    const int Before = Controller->Ticks;
    RunFrames(5);
    EXPECT_EQ(Controller->Ticks - Before, 5);
    // The engine stops first, so the map is not unregistered while its world still runs.
    // Controller is not used after this point.
    StopEngine();
    FMapRegistry::UnregisterMap(PauseMap);
}
