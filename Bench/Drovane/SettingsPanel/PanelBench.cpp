// Cost of one frame of the open settings panel on a running vehicle: every bound getter read, the layout and the
// paint into draw elements, at 1920 x 1080. Measured on the panel as the vehicle builds it, and with the vehicle
// sections' load added (rows bound to the configuration, each reading a fresh snapshot every frame). Must stay
// under 1 ms.
#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/VerticalBox.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
// Configuration rows of the vehicle sections: about sixty sliders and twenty check boxes.
void AddVehicleSectionLoad(SKorvathPanel& Panel)
{
    for (int Section = 0; Section < 8; ++Section)
    {
        Panel.AddHeading("SECCIÓN " + std::to_string(Section));
        for (int Row = 0; Row < 8; ++Row)
        {
            Panel.AddConfigurationSlider("Rigidez del resorte", &FKorvathVehicleConfiguration::SpringRate, 20000.0,
                                         100000.0);
        }
        for (int Row = 0; Row < 3; ++Row)
        {
            Panel.AddConfigurationCheckBox("Tracción 4x4", &FKorvathVehicleConfiguration::FourWheelDrive);
        }
    }
}

void RunPanelFrame(benchmark::State& State, bool bVehicleSections)
{
    const std::string SavedDir = (std::filesystem::temp_directory_path() / "drovane-panel-bench").string();
    std::filesystem::create_directories(SavedDir);
    FCommandLine::Set(std::string("-FixedFrameRate=60 -SavedDir=") + SavedDir);
    RegisterKorvathMaps();
    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    if (!Engine->Start(UKorvathSession::StaticClass(), KorvathMaps::ObstacleCourse))
    {
        State.SkipWithError("the obstacle course did not start");
        return;
    }
    Engine->Tick(1.0f / 60.0f);
    Engine->EndFrame();
    AKorvathVehicle* Vehicle = Engine->GetWorld()->FindFirstActor<AKorvathVehicle>();
    const std::shared_ptr<SKorvathPanel> Panel = std::static_pointer_cast<SKorvathPanel>(Vehicle->SettingsPanel);
    if (bVehicleSections)
    {
        AddVehicleSectionLoad(*Panel);
    }
    Vehicle->ToggleSettingsMenu();
    FSlateWindowElementList Elements;
    for (auto _ : State)
    {
        Elements.Clear();
        FSlateApplication::Get().PaintWidget(Panel, FVector2D(1920.0, 1080.0), Elements);
        benchmark::DoNotOptimize(Elements);
    }
    State.counters["rows"] = static_cast<double>(Panel->GetContentBox()->NumSlots());
    Engine->Shutdown();
    Engine->MarkAsGarbage();
    CollectGarbage();
    std::filesystem::remove_all(SavedDir);
}

void BM_PanelFrameAsBuilt(benchmark::State& State)
{
    RunPanelFrame(State, false);
}

void BM_PanelFrameWithVehicleSections(benchmark::State& State)
{
    RunPanelFrame(State, true);
}
} // namespace

BENCHMARK(BM_PanelFrameAsBuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelFrameWithVehicleSections)->Unit(benchmark::kMicrosecond);
