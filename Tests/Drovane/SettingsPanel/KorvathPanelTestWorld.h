// A running game on the obstacle course for settings-panel tests: the vehicle's own panel, panels made beside it,
// and the widgets and texts of a panel's tree.
#pragma once

#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/SettingsPanel/KorvathPanelWidgetSearch.h"
#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KorvathPanelTestWorld : public KorvathVehicleTestWorld
{
protected:
    void SetUp() override
    {
        StartOn(KorvathMaps::ObstacleCourse);
        BaseCommandLine = FCommandLine::Get();
    }

    void TearDown() override
    {
        FSlateApplication::Get().Reset();
        KorvathVehicleTestWorld::TearDown();
    }

    std::shared_ptr<SKorvathPanel> Panel() const
    {
        return std::static_pointer_cast<SKorvathPanel>(Vehicle()->SettingsPanel);
    }

    // A panel of the vehicle made under the game's command line with Switches added.
    std::shared_ptr<SKorvathPanel> MakePanel(const std::string& Switches, AKorvathVehicle* Owner)
    {
        FCommandLine::Set(BaseCommandLine + " " + Switches);
        std::shared_ptr<SKorvathPanel> Made = SNew<SKorvathPanel>(SKorvathPanel::FArguments().Owner(Owner));
        FCommandLine::Set(BaseCommandLine);
        return Made;
    }

    // Every widget of that exact type under Root (Root included), depth first.
    static std::vector<std::shared_ptr<SWidget>> FindWidgets(const std::shared_ptr<SWidget>& Root,
                                                             std::string_view Type)
    {
        std::vector<std::shared_ptr<SWidget>> Found;
        for (const std::shared_ptr<SWidget>& Widget : KorvathPanelWidgetSearch::AllWidgets(Root))
        {
            if (Widget->GetType() == Type)
            {
                Found.push_back(Widget);
            }
        }
        return Found;
    }

    // The "texts" array of the panel's diagnostics.
    static std::vector<std::string> Texts(const SKorvathPanel& Of)
    {
        std::vector<FJsonValue> Values;
        std::vector<std::string> Result;
        if (Of.BuildTextsDiagnostics().TryGetArrayField("texts", Values))
        {
            for (const FJsonValue& Value : Values)
            {
                std::string Text;
                Result.push_back(Value.TryGetString(Text) ? Text : "<not a string>");
            }
        }
        return Result;
    }

    // The widget in the last slot of the panel's content column.
    template <typename T> static std::shared_ptr<T> LastRow(const SKorvathPanel& Of, std::size_t FromEnd = 0)
    {
        const SVerticalBox& Content = *Of.GetContentBox();
        return std::static_pointer_cast<T>(Content.GetSlot(Content.NumSlots() - 1 - FromEnd).Widget);
    }

    std::string BaseCommandLine;
};
