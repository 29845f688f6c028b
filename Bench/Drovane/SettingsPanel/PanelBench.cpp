// Cost of the open settings panel on a running vehicle at 1920 x 1080: one frame (every bound getter read, the
// layout and the paint into draw elements) as the vehicle builds the panel and with every expandable area expanded
// (under 3 ms), and one step of the unloaded-radius slider, whose apply rebuilds the wheel collision and the
// thruster layout (under 2 ms).
#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/BenchVehicleGame.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
std::shared_ptr<SKorvathPanel> PanelOf(const FBenchVehicleGame& Game)
{
    return std::static_pointer_cast<SKorvathPanel>(Game.Vehicle->SettingsPanel);
}

// Expands every expandable area under Root; returns how many there were.
int ExpandAll(const std::shared_ptr<SWidget>& Root)
{
    int Expanded = 0;
    std::vector<std::shared_ptr<SWidget>> Pending{Root};
    while (!Pending.empty())
    {
        const std::shared_ptr<SWidget> Widget = Pending.back();
        Pending.pop_back();
        if (Widget == nullptr)
        {
            continue;
        }
        if (Widget->GetType() == "SExpandableArea")
        {
            std::static_pointer_cast<SExpandableArea>(Widget)->SetExpanded(true);
            ++Expanded;
        }
        const std::vector<std::shared_ptr<SWidget>> Children = Widget->GetChildren();
        Pending.insert(Pending.end(), Children.begin(), Children.end());
    }
    return Expanded;
}

// The slider under the content column's label line that starts with Label.
std::shared_ptr<SSlider> SliderAfter(const SKorvathPanel& Panel, const std::string& Label)
{
    const SVerticalBox& Content = *Panel.GetContentBox();
    for (std::size_t Slot = 0; Slot + 1 < Content.NumSlots(); ++Slot)
    {
        const std::shared_ptr<SWidget>& Widget = Content.GetSlot(Slot).Widget;
        const std::shared_ptr<SWidget>& Next = Content.GetSlot(Slot + 1).Widget;
        if (Widget != nullptr && Widget->GetType() == "STextBlock" && Next != nullptr && Next->GetType() == "SSlider" &&
            std::static_pointer_cast<STextBlock>(Widget)->GetText().starts_with(Label))
        {
            return std::static_pointer_cast<SSlider>(Next);
        }
    }
    return nullptr;
}

void RunPanelFrame(benchmark::State& State, bool bExpandAll)
{
    FBenchVehicleGame Game("panel-bench");
    if (!Game.Start(State, "", KorvathMaps::ObstacleCourse, 1, false))
    {
        return;
    }
    const std::shared_ptr<SKorvathPanel> Panel = PanelOf(Game);
    const int Expanded = bExpandAll ? ExpandAll(Panel) : 0;
    Game.Vehicle->ToggleSettingsMenu();
    FSlateWindowElementList Elements;
    for (auto _ : State)
    {
        Elements.Clear();
        FSlateApplication::Get().PaintWidget(Panel, FVector2D(1920.0, 1080.0), Elements);
        benchmark::DoNotOptimize(Elements);
    }
    State.counters["rows"] = static_cast<double>(Panel->GetContentBox()->NumSlots());
    State.counters["expanded"] = Expanded;
}

void BM_PanelFrameAsBuilt(benchmark::State& State)
{
    RunPanelFrame(State, false);
}

void BM_PanelFrameEveryAreaExpanded(benchmark::State& State)
{
    RunPanelFrame(State, true);
}

// Alternates the slider between two positions, so that every step changes the radius and so the wheel boxes.
void BM_UnloadedRadiusSliderStep(benchmark::State& State)
{
    FBenchVehicleGame Game("panel-radius-bench");
    if (!Game.Start(State, "", KorvathMaps::ObstacleCourse, 60, false))
    {
        return;
    }
    Game.Pause(true);
    const std::shared_ptr<SSlider> Radius = SliderAfter(*PanelOf(Game), Localize("Radio sin carga (m)"));
    if (Radius == nullptr)
    {
        State.SkipWithError("no unloaded-radius slider");
        return;
    }
    const std::int32_t RevisionBefore = Game.Vehicle->CollisionRevision;
    bool bHigh = false;
    for (auto _ : State)
    {
        bHigh = !bHigh;
        Radius->CommitValue(bHigh ? 0.55f : 0.45f, false);
    }
    // 1 when every step was applied and rebuilt the wheel collision; less means steps were refused.
    State.counters["rebuildsPerStep"] =
        static_cast<double>(Game.Vehicle->CollisionRevision - RevisionBefore) / static_cast<double>(State.iterations());
}
} // namespace

BENCHMARK(BM_PanelFrameAsBuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelFrameEveryAreaExpanded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnloadedRadiusSliderStep)->Unit(benchmark::kMicrosecond);
