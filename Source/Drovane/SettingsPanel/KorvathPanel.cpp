/*
 * Assembles the settings panel, decides when its column shows and handles the keys that close it.
 * Construct stores the owner and calls Rebuild, which starts a fresh ContentBox, lets the section
 * builders append to it in display order, then has BuildFrame wrap it in the scroll box, border
 * and right-hand column. The open state lives on the vehicle as bSettingsMenuOpen: the column
 * polls it through GetPanelVisibility, and a closing key changes it through ToggleSettingsMenu.
 * BuildTextsDiagnostics reads the finished widget tree back as plain text.
 */
#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Slate/Border.h"
#include "Engine/Slate/Box.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/ScrollBox.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
bool IsClosingKey(const FKey& Key)
{
    // Both key handlers share this test, so a key the preview pass hands over is also one
    // OnKeyDown accepts while the owner exists.
    return Key == FKey("Tab") || Key == FKey("Escape") || Key == FKey("Gamepad_Special_Right");
}

void CollectTextBlockTexts(const SWidget& Widget, std::vector<FJsonValue>& OutTexts)
{
    // The exact type name is what permits the static cast below; a widget reporting another name
    // adds no text itself, but its children are still walked.
    if (Widget.GetType() == "STextBlock")
    {
        OutTexts.push_back(FJsonValue::MakeString(static_cast<const STextBlock&>(Widget).GetText()));
    }
    for (const std::shared_ptr<SWidget>& Child : Widget.GetChildren())
    {
        if (Child != nullptr)
        {
            CollectTextBlockTexts(*Child, OutTexts);
        }
    }
}
} // namespace

SKorvathPanel::~SKorvathPanel() = default;

void SKorvathPanel::Construct(const FArguments& Args)
{
    // The row builders copy Owner into their lambdas as they run, so it must be set before
    // Rebuild; set afterwards, the rows would hold an empty pointer.
    Owner = Args._Owner;
    Rebuild();
    // This follows Rebuild, so with both switches given the fixed graphics offset replaces the one
    // from KorvathMenuScroll. A later Rebuild applies KorvathMenuScroll alone.
    if (FCommandLine::HasFlag("KorvathGraphicsPanel") && ScrollBox != nullptr)
    {
        ScrollBox->SetScrollOffset(GraphicsSectionOffset);
    }
}

void SKorvathPanel::Rebuild()
{
    // The new box must exist before the first builder runs, because the builders append to it and
    // their call order is the order on screen.
    ContentBox = SNew<SVerticalBox>();
    BuildAudioSection();
    BuildPresetsSection();
    BuildHudPanelsSection();
    BuildGraphicsSection();
    BuildChangeTrackRow();
    BuildRcsSection();
    BuildSceneSection();
    BuildGlassSection();
    BuildWeatherSection();
    BuildDrivetrainSection();
    BuildBrakesSection();
    BuildTiresSection();
    BuildChassisSection();
    BuildSuspensionSection(false);
    BuildSuspensionSection(true);
    BuildLoadSection();
    BuildSteeringSection();
    BuildDrivingDevicesSection();
    BuildControllerSection();
    BuildRecoverySection();
    // BuildFrame comes after the sections and before the scroll switch: it creates the ScrollBox
    // that the offset is applied to.
    ChildSlot.Widget = BuildFrame();
    ApplyMenuScrollSwitch();
}

std::shared_ptr<SWidget> SKorvathPanel::BuildFrame()
{
    using namespace KorvathPanelStyle;
    ScrollBox = SNew<SScrollBox>();
    // Only ContentBox scrolls. The title, language row and hint sit in Column above the scroll box
    // and stay in place.
    ScrollBox->AddSlot()[ContentBox];

    std::shared_ptr<SVerticalBox> Column = SNew<SVerticalBox>();
    Column->AddSlot().AutoHeight()[SNew<STextBlock>(
        STextBlock::FArguments().Text(Localize("VEHÍCULO Y ESCENARIO")).Font(BoldFont(19.0f)).ColorAndOpacity(Title))];
    Column->AddSlot().AutoHeight().Padding(FMargin(0.0f, 8.0f, 0.0f, 4.0f))[BuildLanguageRow()];
    Column->AddSlot().AutoHeight().Padding(FMargin(
        0.0f, 8.0f, 0.0f, 8.0f))[SNew<STextBlock>(STextBlock::FArguments()
                                                      .Text(Localize("Ajustá los parámetros con el vehículo detenido.\n"
                                                                     "Tab o Menú para volver a conducir."))
                                                      .WrapTextAt(WrapWidth)
                                                      .ColorAndOpacity(Hint))];
    Column->AddSlot().FillHeight(1.0f)[ScrollBox];

    const std::shared_ptr<SBorder> Border = SNew<SBorder>(SBorder::FArguments()
                                                              .BorderImage(FCoreStyle::GetBrush("WhiteBrush"))
                                                              .Padding(FMargin(24.0f))
                                                              .BorderBackgroundColor(Background)[Column]);
    // The panel owns the column, so a strong pointer in the visibility lambda would form a cycle
    // and keep both alive.
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    const std::shared_ptr<SBox> ColumnBox =
        SNew<SBox>(SBox::FArguments()
                       .WidthOverride(ColumnWidth)
                       .Visibility(TAttribute<EVisibility>::Create(
                           [WeakPanel]()
                           {
                               const std::shared_ptr<SKorvathPanel> Panel = WeakPanel.lock();
                               return Panel != nullptr ? Panel->GetPanelVisibility() : EVisibility::Collapsed;
                           }))[Border]);

    std::shared_ptr<SHorizontalBox> Frame = SNew<SHorizontalBox>();
    // The empty slot takes the spare width and so pushes the fixed-width column to the right edge.
    Frame->AddSlot().FillWidth(1.0f);
    Frame->AddSlot().AutoWidth()[ColumnBox];
    return Frame;
}

void SKorvathPanel::ApplyMenuScrollSwitch()
{
    // A value beyond the float range or not finite is no offset; the switch is then ignored.
    const std::optional<double> Offset = FCommandLine::Value<double>("KorvathMenuScroll");
    // The limits are tested while the value is still a double, because converting one outside the
    // float range is undefined behaviour.
    if (!Offset || !std::isfinite(*Offset) || std::abs(*Offset) > std::numeric_limits<float>::max() ||
        ScrollBox == nullptr)
    {
        return;
    }
    // A negative offset becomes the top of the list: -50 gives 0, while 250 stays 250.
    ScrollBox->SetScrollOffset(*Offset < 0.0 ? 0.0f : static_cast<float>(*Offset));
}

EVisibility SKorvathPanel::GetPanelVisibility() const
{
    const AKorvathVehicle* Vehicle = Owner.Get();
    return Vehicle != nullptr && Vehicle->bSettingsMenuOpen ? EVisibility::Visible : EVisibility::Collapsed;
}

FReply SKorvathPanel::OnPreviewKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
    if (IsClosingKey(KeyEvent.GetKey()))
    {
        // The reply is passed on unchanged, so a handled key stops here. Without an owner
        // OnKeyDown falls back to the base class and toggles nothing.
        return OnKeyDown(MyGeometry, KeyEvent);
    }
    return SCompoundWidget::OnPreviewKeyDown(MyGeometry, KeyEvent);
}

FReply SKorvathPanel::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent)
{
    AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr || !IsClosingKey(KeyEvent.GetKey()))
    {
        return SCompoundWidget::OnKeyDown(MyGeometry, KeyEvent);
    }
    // A held key repeats: only its first press toggles, or the panel would flicker. The repeats are still taken,
    // so that a held Tab does not walk the focus through the rows either.
    if (!KeyEvent.IsRepeat())
    {
        Vehicle->ToggleSettingsMenu();
    }
    return FReply::Handled();
}

FJsonObject SKorvathPanel::BuildTextsDiagnostics() const
{
    std::vector<FJsonValue> Texts;
    // The walk starts at the panel itself, so the title, language row and hint are listed along
    // with the scrolled rows.
    CollectTextBlockTexts(*this, Texts);
    FJsonObject Result;
    Result.SetArrayField("texts", std::move(Texts));
    return Result;
}
