// The settings panel's frame on a running vehicle: the column and its visibility rule, the closing keys, the start
// scroll switches, the language change and the texts diagnostics.
#include "KorvathPanelTestWorld.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Slate/Box.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/ScrollBox.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <cmath>

namespace
{
// First presses. A held key's repeats are built with a second argument of true, as in the test of
// held keys below.
const FKeyEvent Tab{FKey("Tab")};
const FKeyEvent Escape{FKey("Escape")};
} // namespace

TEST_F(KorvathPanelTestWorld, OnlyTheColumnCollapsesAndItStandsAt440OnTheRightEdge)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    ASSERT_NE(Made, nullptr);
    const std::vector<std::shared_ptr<SWidget>> Boxes = FindWidgets(Made, "SBox");
    ASSERT_FALSE(Boxes.empty());
    // The first SBox found under the panel is taken as the column, so a box placed ahead of it in
    // the tree would break this test.
    const std::shared_ptr<SWidget> Column = Boxes.front();

    struct FCase
    {
        const char* Name;
        bool bOpen;
        EVisibility Column;
    };
    const FCase Cases[] = {{"closed", false, EVisibility::Collapsed}, {"open", true, EVisibility::Visible}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // ToggleSettingsMenu flips the state and cannot set it, so it is called only when the
        // state differs from the one the case needs.
        if (Vehicle()->bSettingsMenuOpen != Case.bOpen)
        {
            Vehicle()->ToggleSettingsMenu();
        }
        // The panel widget itself stays visible while the menu is closed; only the column inside
        // it collapses.
        EXPECT_EQ(Made->GetVisibility(), EVisibility::Visible);
        EXPECT_EQ(Made->GetPanelVisibility(), Case.Column);
        EXPECT_EQ(Column->GetVisibility(), Case.Column);
    }

    FSlateWindowElementList Elements;
    // The cached geometry comes from painting, so this must precede the reads below. The last case
    // left the menu open, so the column is laid out at its full size.
    FSlateApplication::Get().PaintWidget(Made, FVector2D(1920.0, 1080.0), Elements);
    const FGeometry& Placed = Column->GetCachedGeometry();
    EXPECT_DOUBLE_EQ(Placed.GetLocalSize().X, 440.0);
    EXPECT_DOUBLE_EQ(Placed.GetLocalSize().Y, 1080.0);
    // 1920 - 440 puts the left edge at 1480, so the column ends exactly at the right edge of the
    // view.
    EXPECT_DOUBLE_EQ(Placed.GetAbsolutePosition().X, 1920.0 - 440.0);
}

TEST_F(KorvathPanelTestWorld, TabWithASliderFocusedClosesThePanelAndTheSliderDoesNotMove)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    Made->AddConfigurationSlider("Par máximo", &FKorvathVehicleConfiguration::PeakTorque, 100.0, 650.0);
    const std::shared_ptr<SSlider> Slider = LastRow<SSlider>(*Made);
    Vehicle()->ToggleSettingsMenu();
    FSlateWindowElementList Elements;
    FSlateApplication::Get().PaintViewport(Elements);
    // With the slider focused, the key's route through the application leads to the slider, and
    // the panel has to claim it on the way.
    ASSERT_TRUE(FSlateApplication::Get().SetKeyboardFocus(Slider));
    const double TorqueBefore = Vehicle()->GetConfigurationSnapshot().PeakTorque;

    EXPECT_TRUE(FSlateApplication::Get().ProcessKeyDownEvent(Tab));
    EXPECT_FALSE(Vehicle()->bSettingsMenuOpen);
    // The torque is compared on the vehicle, where any movement of the slider would have been
    // written.
    EXPECT_EQ(Vehicle()->GetConfigurationSnapshot().PeakTorque, TorqueBefore);
    EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), Slider) << "the key did not move the focus";
}

TEST_F(KorvathPanelTestWorld, HeldClosingKeysToggleOnlyOnTheirFirstPress)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    Vehicle()->ToggleSettingsMenu();
    ASSERT_TRUE(FSlateApplication::Get().SetKeyboardFocus(Made));
    for (const char* Key : {"Tab", "Escape", "Gamepad_Special_Right"})
    {
        SCOPED_TRACE(Key);
        // The second argument marks the event as a repeat from a held key.
        const FKeyEvent Repeat(FKey(Key), true);
        // Three repeats, an odd number: if each one toggled the menu it would end closed, while an
        // even number would cancel out and hide the error.
        for (int Press = 0; Press < 3; ++Press)
        {
            // A repeat is still reported as handled although it toggles nothing, so it does not
            // travel on to another receiver.
            EXPECT_TRUE(Made->OnKeyDown(FGeometry(), Repeat).IsEventHandled());
        }
        EXPECT_TRUE(Vehicle()->bSettingsMenuOpen);
        EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), Made);
    }
    // A key that does not close the menu is left unhandled, and the first press of a closing key
    // after the repeats still works.
    EXPECT_FALSE(Made->OnKeyDown(FGeometry(), FKeyEvent(FKey("A"))).IsEventHandled());
    EXPECT_TRUE(Made->OnKeyDown(FGeometry(), FKeyEvent(FKey("Gamepad_Special_Right"))).IsEventHandled());
    EXPECT_FALSE(Vehicle()->bSettingsMenuOpen);
}

TEST_F(KorvathPanelTestWorld, ReopeningKeepsTheScrollOffsetAndTheExpandedAreas)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::shared_ptr<SExpandableArea> Area = SNew<SExpandableArea>(
        SExpandableArea::FArguments().AreaTitle(std::string("Avanzado")).InitiallyCollapsed(true));
    Made->GetContentBox()->AddSlot().AutoHeight()[Area];
    // Forty headings make the column long, so there is something to scroll through.
    for (int Row = 0; Row < 40; ++Row)
    {
        Made->AddHeading("Fila " + std::to_string(Row));
    }
    Vehicle()->ToggleSettingsMenu();
    // The area starts collapsed and the scroll offset is moved too, so a rebuild that restored the
    // defaults would show in both.
    Area->SetExpanded(true);
    Made->GetScrollBox()->SetScrollOffset(150.0f);
    // Kept to compare by identity: the same content box afterwards means the rows were hidden and
    // not built again.
    const std::shared_ptr<SVerticalBox> Content = Made->GetContentBox();

    FSlateWindowElementList Elements;
    // Each cycle closes and reopens the menu with a paint in both states, so layout also runs
    // while the column is collapsed, when an offset could be lost.
    for (int Cycle = 0; Cycle < 2; ++Cycle)
    {
        Vehicle()->ToggleSettingsMenu();
        FSlateApplication::Get().PaintViewport(Elements);
        Vehicle()->ToggleSettingsMenu();
        FSlateApplication::Get().PaintViewport(Elements);
    }
    EXPECT_EQ(Made->GetContentBox(), Content) << "hiding does not rebuild";
    EXPECT_EQ(Made->GetScrollBox()->GetScrollOffset(), 150.0f);
    EXPECT_TRUE(Area->IsExpanded());
}

TEST_F(KorvathPanelTestWorld, WithTheVehicleGoneTheKeysAreNotHandledAndTheRowsFallBack)
{
    // The test holds this panel itself, so it can outlive the vehicle it was built on.
    const std::shared_ptr<SKorvathPanel> Orphan = MakePanel("", Vehicle());
    Orphan->AddConfigurationSlider("Par máximo", &FKorvathVehicleConfiguration::PeakTorque, 100.0, 650.0);
    Orphan->AddConfigurationCheckBox("Tracción 4x4", &FKorvathVehicleConfiguration::FourWheelDrive);
    int Clicks = 0;
    Orphan->AddButton("Guardar", [&Clicks](AKorvathVehicle&) { ++Clicks; });
    // The menu is opened first, so that the collapse checked below comes from the missing vehicle
    // and not from a closed menu.
    Vehicle()->ToggleSettingsMenu();
    ASSERT_EQ(Orphan->GetPanelVisibility(), EVisibility::Visible);

    // The frame and the garbage collection finish the removal, so that the panel is tested with
    // its vehicle really gone. Nothing below may use Vehicle().
    Vehicle()->Destroy();
    RunFrames(1);
    CollectGarbage();
    for (const FKeyEvent& Key : {Tab, Escape})
    {
        // Both the preview handler and the ordinary one must let the key pass, as there is no menu
        // left to close.
        EXPECT_FALSE(Orphan->OnPreviewKeyDown(FGeometry(), Key).IsEventHandled());
        EXPECT_FALSE(Orphan->OnKeyDown(FGeometry(), Key).IsEventHandled());
    }
    EXPECT_EQ(Orphan->GetPanelVisibility(), EVisibility::Collapsed);
    // Counted from the end, the rows are the button at 0, the check box at 1, the slider at 2 and
    // its label at 3.
    EXPECT_EQ(LastRow<STextBlock>(*Orphan, 3)->GetText(), "Par máximo") << "the label alone, without a number";
    const std::shared_ptr<SSlider> Slider = LastRow<SSlider>(*Orphan, 2);
    EXPECT_EQ(Slider->GetValue(), 0.0f);
    // There is no configuration left to write to, so this commit and the toggle below only have to
    // get through without reaching for the vehicle.
    Slider->CommitValue(0.7f, false);
    EXPECT_FALSE(LastRow<SCheckBox>(*Orphan, 1)->IsChecked());
    LastRow<SCheckBox>(*Orphan, 1)->ToggleCheckedState();
    // The button still handles the click but skips its action, which needs a vehicle to be passed,
    // so Clicks stays at 0.
    EXPECT_TRUE(LastRow<SButton>(*Orphan)->Click().IsEventHandled());
    EXPECT_EQ(Clicks, 0);
}

TEST_F(KorvathPanelTestWorld, StartScrollSwitchesSetTheOffset)
{
    struct FCase
    {
        const char* Switches;
        float Offset;
    };
    // A negative offset becomes 0, and so does a value that is not a usable number: nan, a word,
    // or 1e300, which is beyond the range of a float. When both switches are given,
    // KorvathGraphicsPanel wins with 320.
    const FCase Cases[] = {
        {"KorvathMenuScroll=-50", 0.0f},  {"KorvathMenuScroll=200", 200.0f},
        {"KorvathGraphicsPanel", 320.0f}, {"KorvathMenuScroll=200 KorvathGraphicsPanel", 320.0f},
        {"KorvathMenuScroll=nan", 0.0f},  {"KorvathMenuScroll=1e300", 0.0f},
        {"KorvathMenuScroll=lots", 0.0f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Switches);
        const std::shared_ptr<SKorvathPanel> Made = MakePanel(Case.Switches, Vehicle());
        EXPECT_EQ(Made->GetScrollBox()->GetScrollOffset(), Case.Offset);
        EXPECT_TRUE(std::isfinite(Made->GetScrollBox()->GetScrollOffset()));
    }
}

TEST_F(KorvathPanelTestWorld, LanguageChangeKeepsTheOffsetAndFocusAndClearsTheStatusMessage)
{
    struct FCase
    {
        const char* Name;
        float ScrolledTo; // < 0: left where the switch put it
        float Offset;
    };
    // In the second case the player's 480 must survive the rebuild, although the switch still asks
    // for 200.
    const FCase Cases[] = {{"left at the switch's offset", -1.0f, 200.0f}, {"scrolled further", 480.0f, 480.0f}};
    Vehicle()->ToggleSettingsMenu();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const std::shared_ptr<SKorvathPanel> Made = MakePanel("KorvathMenuScroll=200", Vehicle());
        // OnLanguageChanged takes no switches, so the start switch is put on the real command
        // line. A rebuild that applied it again would jump from 480 back to 200.
        FCommandLine::Set(BaseCommandLine + " KorvathMenuScroll=200");
        if (Case.ScrolledTo >= 0.0f)
        {
            Made->GetScrollBox()->SetScrollOffset(Case.ScrolledTo);
        }
        Vehicle()->StatusMessage = "Modo aplicado; estado y registro conservados.";
        Vehicle()->StatusMessageSeconds = 3.0f;
        // Holding the old scroll box keeps it alive, so the new one cannot get the same address
        // and the inequality below proves a rebuild.
        const std::shared_ptr<SScrollBox> OldScroll = Made->GetScrollBox();

        Made->OnLanguageChanged("es");
        FCommandLine::Set(BaseCommandLine);
        EXPECT_NE(Made->GetScrollBox(), OldScroll) << "rebuilt";
        EXPECT_EQ(Made->GetScrollBox()->GetScrollOffset(), Case.Offset);
        EXPECT_TRUE(Vehicle()->StatusMessage.empty());
        EXPECT_EQ(Vehicle()->StatusMessageSeconds, 0.0f);
        EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), Made);
        // Back to English, so that the next case's change to "es" is a real change again.
        SaveLanguage("en-US");
    }
}

TEST_F(KorvathPanelTestWorld, TextsStartWithTheTitleInTheCurrentLanguageAndShowBoundValues)
{
    struct FCase
    {
        const char* Code;
        const char* Title;
        const char* LanguageLabel;
    };
    const FCase Cases[] = {{"es", "VEHÍCULO Y ESCENARIO", "Idioma / Language"},
                           {"en-US", "VEHICLE AND SCENE", "Language / Idioma"}};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Code);
        Made->OnLanguageChanged(Case.Code);
        // Added after the language change, because the rebuild replaces the column's content. It
        // is then the last row, and its label the last text listed.
        Made->AddConfigurationSlider(Localize("Par máximo"), &FKorvathVehicleConfiguration::PeakTorque, 100.0, 650.0);
        const std::vector<std::string> Listed = Texts(*Made);
        // Guards the reads up to Listed[5]; a shorter list ends the test here.
        ASSERT_GE(Listed.size(), 6u);
        EXPECT_EQ(Listed[0], Case.Title);
        EXPECT_EQ(Listed[1], Case.LanguageLabel);
        // The two language names read the same in both cases, so a player can find their own
        // language whichever one is showing.
        EXPECT_EQ(Listed[2], "English (US)");
        EXPECT_EQ(Listed[3], "Español");
        EXPECT_EQ(Listed[4], GetLanguageSaveStatusText());
        EXPECT_EQ(Listed[5], Localize("Ajustá los parámetros con el vehículo detenido.\n"
                                      "Tab o Menú para volver a conducir."));
        EXPECT_EQ(Listed.back(), Localize("Par máximo") + "    360.00") << "the bound label with its value";
    }
}

TEST_F(KorvathPanelTestWorld, AClickOnTheDrivingViewGivesThePanelFocusOnlyWhileItIsOpen)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // x = 400 is well left of the column, which starts at 1480 on a 1920-wide view, so the click
    // lands on the driving view.
    const FPointerEvent Press(FVector2D(400.0, 400.0), FVector2D(), FKey("LeftMouseButton"));
    FSlateWindowElementList Elements;
    FSlateApplication::Get().PaintViewport(Elements);
    FSlateApplication::Get().ProcessMouseButtonDownEvent(Press);
    FSlateApplication::Get().ProcessMouseButtonUpEvent(Press);
    // With the menu closed, the click must not give the panel focus, so Escape finds no widget to
    // handle it.
    EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), nullptr);
    EXPECT_FALSE(FSlateApplication::Get().ProcessKeyDownEvent(Escape)) << "the key is the game's";
    EXPECT_FALSE(Vehicle()->bSettingsMenuOpen);

    Vehicle()->ToggleSettingsMenu();
    // Painted again after the toggle, so that the same click meets the layout of the open menu.
    FSlateApplication::Get().PaintViewport(Elements);
    FSlateApplication::Get().ProcessMouseButtonDownEvent(Press);
    FSlateApplication::Get().ProcessMouseButtonUpEvent(Press);
    EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), Made);
    EXPECT_TRUE(FSlateApplication::Get().ProcessKeyDownEvent(Escape));
    EXPECT_FALSE(Vehicle()->bSettingsMenuOpen);
}
