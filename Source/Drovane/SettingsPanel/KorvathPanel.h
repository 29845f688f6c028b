// The in-game settings panel: a 440-wide column on the right edge of the viewport with the title, the language
// row, a hint and a scroll box of settings sections. Its rows keep no values: each reads its owner every frame and
// hands every change straight to the owner's operation. Game thread only.
#pragma once

#include "Drovane/SettingsPanel/KorvathDrivenAxle.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"
#include "Drovane/Vehicle/KorvathDrawnTextsSource.h"
#include "Engine/Core/Json.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Slate/CompoundWidget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AKorvathVehicle;
class SScrollBox;
class SVerticalBox;

class SKorvathPanel : public SCompoundWidget, public IKorvathDrawnTextsSource
{
    DROVANE_WIDGET(SKorvathPanel)

public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        TWeakObjectPtr<AKorvathVehicle> _Owner;
        FArguments& Owner(AKorvathVehicle* Value)
        {
            _Owner = Value;
            return *this;
        }
    };

    ~SKorvathPanel() override;

    // Stores the owner, builds the panel, then scrolls to the graphics section with KorvathGraphicsPanel.
    void Construct(const FArguments& Args);
    // Drops every row and builds the sections and the frame again; ends by applying KorvathMenuScroll=.
    void Rebuild();

    // Visible while the owner's settings menu is open; only the column collapses, the panel itself stays visible.
    EVisibility GetPanelVisibility() const;

    // Tab, Escape and the pad's menu button close the panel whichever row has focus: the preview pass hands them
    // to OnKeyDown before the focused row sees them. The panel covers the whole viewport, so it takes focus only
    // while its column is shown: a click on the driving view must not give it the keys.
    bool SupportsKeyboardFocus() const override { return GetPanelVisibility() == EVisibility::Visible; }
    FReply OnPreviewKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;

    // {"texts": [...]}: every text block's display string, bound ones evaluated, in layout order (depth first,
    // collapsed widgets included).
    FJsonObject BuildTextsDiagnostics() const;
    FJsonObject BuildDrawnTextsJson() const override { return BuildTextsDiagnostics(); }

    // ---- Row builders: each appends to ContentBox; labels come already localised ----
    void AddHeading(const std::string& Text);
    // A label line with the member's value ("%s    %.2f") over a slider spanning [Minimum, Maximum].
    void AddConfigurationSlider(const std::string& Label, double FKorvathVehicleConfiguration::*Member, double Minimum,
                                double Maximum);
    void AddConfigurationCheckBox(const std::string& Label, bool FKorvathVehicleConfiguration::*Member);
    // Action runs on the owner only while it exists; the click is handled either way.
    void AddButton(const std::string& Label, std::function<void(AKorvathVehicle&)> Action);
    // The driven-axle combo button's menu, built each time it opens.
    std::shared_ptr<SWidget> BuildDrivenAxleMenu();
    // Selects the axle in two-wheel drive; with four-wheel drive on nothing is applied. Closes the menus.
    FReply OnDrivenAxleChosen(EKorvathDrivenAxle Axle);

    // ---- Sections, in the order Rebuild appends them ----
    void BuildAudioSection();
    void BuildPresetsSection();
    void BuildHudPanelsSection();
    void BuildGraphicsSection();
    void BuildChangeTrackRow();
    // Calls BuildRcsAppearanceSection between its main rows and its advanced area.
    void BuildRcsSection();
    void BuildRcsAppearanceSection();
    void BuildSceneSection();
    void BuildGlassSection();
    void BuildWeatherSection();
    void BuildDrivetrainSection();
    void BuildBrakesSection();
    void BuildTiresSection();
    void BuildChassisSection();
    void BuildSuspensionSection(bool bRear);
    void BuildLoadSection();
    void BuildSteeringSection();
    void BuildDrivingDevicesSection();
    void BuildControllerSection();
    void BuildRecoverySection();

    // The language label, the two language buttons and the save status, for the frame under the title.
    std::shared_ptr<SWidget> BuildLanguageRow();
    // Saves the language, clears the owner's status message, relabels the course signs and rebuilds, keeping the
    // scroll offset and taking keyboard focus again.
    void OnLanguageChanged(std::string_view Code);

    // ---- Driving presets and the load summary ----
    // The preset combo button's menu, built each time it opens: one item per preset in table order.
    std::shared_ptr<SWidget> BuildPresetMenu();
    // Applies the preset, requiring a stop, when the owner exists; closes the menus either way.
    FReply OnPresetChosen(std::int32_t PresetId);
    // Mass and centre of mass of the live configuration, the front and rear wheel loads of the last physics step and
    // a note on the bars; empty without an owner.
    std::string GetLoadSummaryText() const;

    const std::shared_ptr<SVerticalBox>& GetContentBox() const { return ContentBox; }
    const std::shared_ptr<SScrollBox>& GetScrollBox() const { return ScrollBox; }

    // The viewport Z-order the panel is added at.
    static constexpr std::int32_t ViewportZOrder = 30;
    // Layout units the column is wide.
    static constexpr float ColumnWidth = 440.0f;
    // The scroll offset, in layout units, that brings the graphics section into view.
    static constexpr float GraphicsSectionOffset = 320.0f;

private:
    // Runs the edit cycle: a fresh snapshot with one member changed, applied without requiring a stop.
    void ApplyConfigurationEdit(const std::function<void(FKorvathVehicleConfiguration&)>& Edit) const;
    void ApplyMenuScrollSwitch();
    std::shared_ptr<SWidget> BuildFrame();

    TWeakObjectPtr<AKorvathVehicle> Owner;
    std::shared_ptr<SVerticalBox> ContentBox;
    std::shared_ptr<SScrollBox> ScrollBox;

    // ---- Vehicle sections and presets ----
    void AddDrivenAxleRow();
    // A label line with the wheel's pressure over a slider spanning 0.8 to 3.5 bar; Wheel runs FL, FR, RL, RR.
    void AddPressureRow(const std::string& Label, std::int32_t Wheel);

    // ---- Audio, HUD, scene and recovery rows; weather ----

    // ---- RCS and gas appearance ----

    // ---- Driving devices ----
};
