/*
 * Feeds synthetic keys, pointer events and gamepad readings to the application and checks which
 * widget receives them and what changes. STestPanel records what reaches it, and FPanelFixture
 * places a slider, a check box and a button inside it, with their values and counters held in the
 * fixture. Pointer tests call Show or Frame first, because the positions they press come from
 * cached geometry. Key tests need a focused widget, since keys are routed along the path to it.
 * The last tests cover viewport ordering, combo menus and spin boxes.
 */
#include "Engine/Slate/Box.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ComboButton.h"
#include "Engine/Slate/CompoundWidget.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/SpinBox.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include "SlateTestSupport.h"

#include <string>
#include <vector>

namespace
{
// A panel that closes on Tab and Escape through its preview handler, whatever child has focus, and records the
// keys that reach its own key-down.
class STestPanel : public SCompoundWidget
{
    DROVANE_WIDGET(STestPanel)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
    };
    void Construct(const FArguments&) {}
    bool SupportsKeyboardFocus() const override { return true; }
    FReply OnPreviewKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override
    {
        if (Event.GetKey() == FKey("Tab") || Event.GetKey() == FKey("Escape"))
        {
            // Passing the key to the panel's own key-down records it in Keys and lets bHandleKeys
            // decide the reply. A handled reply here ends the routing before the focused child
            // sees the key.
            return OnKeyDown(Geometry, Event);
        }
        return FReply::Unhandled();
    }
    FReply OnKeyDown(const FGeometry&, const FKeyEvent& Event) override
    {
        // The suffix tells held keys from fresh presses in the expected lists.
        Keys.push_back(Event.GetKey().GetName() + (Event.IsRepeat() ? "+repeat" : ""));
        return bHandleKeys ? FReply::Handled() : FReply::Unhandled();
    }
    FReply OnAnalogValueChanged(const FGeometry&, const FAnalogInputEvent& Event) override
    {
        // One axis is recorded; the others are left unhandled, so the number of StickX entries
        // depends on this axis alone.
        if (Event.GetKey() == FKey("Gamepad_LeftX"))
        {
            StickX.push_back(Event.GetAnalogValue());
            return FReply::Handled();
        }
        return FReply::Unhandled();
    }
    std::vector<std::string> Keys;
    std::vector<float> StickX;
    // When false, keys are still recorded but reported as unhandled, which leaves them to the
    // application's focus navigation.
    bool bHandleKeys = true;
};

// The bindings and callbacks capture this, so an instance must stay at one address, and alive,
// while its widgets are in use. The widgets read Volume and bMuted from here and write changes
// back through their callbacks.
struct FPanelFixture
{
    std::shared_ptr<STestPanel> Panel = SNew<STestPanel>();
    float Volume = 0.5f;
    int Saves = 0;
    int Clicks = 0;
    bool bMuted = false;
    std::shared_ptr<SSlider> Slider;
    std::shared_ptr<SCheckBox> Mute;
    std::shared_ptr<SButton> Button;

    FPanelFixture()
    {
        Slider = SNew<SSlider>(SSlider::FArguments()
                                   .Tag("MusicVolumeSlider")
                                   .StepSize(0.01f)
                                   .MouseUsesStep(true)
                                   .Value(TAttribute<float>::Create([this] { return Volume; }))
                                   .OnValueChanged([this](float Value) { Volume = Value; })
                                   .OnMouseCaptureEnd([this] { ++Saves; })
                                   .OnControllerCaptureEnd([this] { ++Saves; }));
        Mute = SNew<SCheckBox>(SCheckBox::FArguments()
                                   .IsChecked(TAttribute<ECheckBoxState>::Create(
                                       [this] { return bMuted ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; }))
                                   .OnCheckStateChanged(
                                       [this](ECheckBoxState State) {
                                           bMuted = State == ECheckBoxState::Checked;
                                       })[SNew<STextBlock>(STextBlock::FArguments().Text("Silenciar música"))]);
        Button = SNew<SButton>(SButton::FArguments().Text("Guardar").OnClicked(
            [this]
            {
                ++Clicks;
                return FReply::Handled();
            }));
        const std::shared_ptr<SVerticalBox> Column = SNew<SVerticalBox>(
            SVerticalBox::FArguments() +
            SVerticalBox::Slot().AutoHeight()[SNew<SBox>(SBox::FArguments().WidthOverride(400.0f)[Slider])] +
            SVerticalBox::Slot().AutoHeight()[Mute] + SVerticalBox::Slot().AutoHeight()[Button]);
        // The column goes straight into the child slot because Construct leaves it empty. Left and
        // top alignment keep the column at its desired size, so the slider stays 400 wide instead
        // of filling the viewport.
        Panel->ChildSlot.Widget = Column;
        Panel->ChildSlot.HAlignment = HAlign_Left;
        Panel->ChildSlot.VAlignment = VAlign_Top;
    }
};
} // namespace

using SlateApplication = FSlateTest;

TEST_F(SlateApplication, PreviewKeysReachTheAncestorBeforeTheFocusedChild)
{
    FPanelFixture Fixture;
    Show(Fixture.Panel);
    ASSERT_TRUE(App().SetKeyboardFocus(Fixture.Slider));

    struct FCase
    {
        const char* Key;
        float Volume;     // after the key
        std::size_t Keys; // keys the panel's key-down has seen
        bool bSliderFocused;
    };
    // Right steps the focused slider; Tab and Escape are taken by the panel's preview first, so the slider never
    // sees them and focus stays; F1 bubbles from the slider (unhandled) to the panel.
    const FCase Cases[] = {
        {"Right", 0.51f, 0, true}, {"Tab", 0.51f, 1, true},  {"Escape", 0.51f, 2, true},
        {"F1", 0.51f, 3, true},    {"Left", 0.50f, 3, true},
    };
    for (const FCase& Case : Cases)
    {
        // Handled in each case, by the slider for Left and Right and by the panel for the rest.
        EXPECT_TRUE(App().ProcessKeyDownEvent(FKeyEvent(FKey(Case.Key)))) << Case.Key;
        EXPECT_NEAR(Fixture.Volume, Case.Volume, 1e-6) << Case.Key;
        EXPECT_EQ(Fixture.Panel->Keys.size(), Case.Keys) << Case.Key;
        EXPECT_EQ(Fixture.Slider->HasKeyboardFocus(), Case.bSliderFocused) << Case.Key;
    }
    EXPECT_EQ(Fixture.Panel->Keys, (std::vector<std::string>{"Tab", "Escape", "F1"}));
    // Without focus nothing routes; with the panel unwilling, Down moves focus along the focusable widgets.
    App().ClearKeyboardFocus();
    EXPECT_FALSE(App().ProcessKeyUpEvent(FKeyEvent(FKey("Enter"))));
    EXPECT_FALSE(App().ProcessKeyDownEvent(FKeyEvent(FKey("Down")))) << "without focus the keys are the game's";
    EXPECT_EQ(App().GetKeyboardFocusedWidget(), nullptr);
    Fixture.Panel->bHandleKeys = false;
    App().SetKeyboardFocus(Fixture.Panel);
    // Starting from the panel, Down visits its focusable descendants in tree order and then wraps
    // round to the panel itself.
    const std::vector<std::shared_ptr<SWidget>> Order = {Fixture.Slider, Fixture.Mute, Fixture.Button, Fixture.Panel};
    for (const std::shared_ptr<SWidget>& Expected : Order)
    {
        App().ProcessKeyDownEvent(FKeyEvent(FKey("Down")));
        EXPECT_EQ(App().GetKeyboardFocusedWidget(), Expected) << Expected->GetType();
    }
    // Up from the panel wraps the other way, to the last focusable widget.
    App().ProcessKeyDownEvent(FKeyEvent(FKey("Gamepad_DPad_Up")));
    EXPECT_EQ(App().GetKeyboardFocusedWidget(), Fixture.Button);
    // The focused button takes Enter as a click; a repeat does not click again.
    App().ProcessKeyDownEvent(FKeyEvent(FKey("Enter")));
    App().ProcessKeyDownEvent(FKeyEvent(FKey("Enter"), true));
    EXPECT_EQ(Fixture.Clicks, 1);
}

TEST_F(SlateApplication, SyntheticClickAndDragChangeBoundValues)
{
    FPanelFixture Fixture;
    Show(Fixture.Panel);

    Click(CentreOf(Fixture.Button));
    EXPECT_EQ(Fixture.Clicks, 1);
    // The release must give back the capture taken by the press, or later pointer events would
    // still go to the button.
    EXPECT_EQ(App().GetMouseCaptor(), nullptr);
    // Pressed on the button but released elsewhere: no click.
    App().ProcessMouseButtonDownEvent(Pointer(CentreOf(Fixture.Button)));
    // The point lies far outside the button, near the lower right of the viewport.
    App().ProcessMouseButtonUpEvent(Pointer(FVector2D(1500.0, 900.0)));
    EXPECT_EQ(Fixture.Clicks, 1);

    Click(CentreOf(Fixture.Mute));
    EXPECT_TRUE(Fixture.bMuted);
    EXPECT_EQ(Fixture.Mute->GetCheckedState(), ECheckBoxState::Checked);

    // Drag the 400-wide slider from its left end to three quarters of its track, in steps.
    const FGeometry& Bar = Fixture.Slider->GetCachedGeometry();
    // The centre of the handle travels the widget's width less one handle. Fraction 0 is therefore
    // half a handle in from the left edge, and fraction 1 half a handle from the right.
    const double Track = Bar.GetLocalSize().X - SSlider::HandleWidth;
    const auto At = [&Bar, Track](double Fraction)
    { return Bar.LocalToAbsolute(FVector2D(SSlider::HandleWidth / 2.0 + Track * Fraction, 5.0)); };
    App().ProcessMouseButtonDownEvent(Pointer(At(0.0)));
    EXPECT_EQ(App().GetMouseCaptor(), Fixture.Slider);
    // The press alone already moves the value, from 0.5 to 0.0.
    EXPECT_FLOAT_EQ(Fixture.Volume, 0.0f);
    for (double Fraction : {0.2, 0.5, 0.7533})
    {
        App().ProcessMouseMoveEvent(FPointerEvent(At(Fraction), FVector2D(10.0, 0.0)));
    }
    // Outside the widget the drag continues, clamped to the end.
    App().ProcessMouseMoveEvent(FPointerEvent(At(0.7533) + FVector2D(0.0, 300.0), FVector2D(0.0, 300.0)));
    EXPECT_NEAR(Fixture.Volume, 0.75f, 1e-6);
    EXPECT_EQ(Fixture.Saves, 0) << "saved once, when the drag ends";
    App().ProcessMouseButtonUpEvent(Pointer(At(0.7533)));
    EXPECT_EQ(Fixture.Saves, 1);
    EXPECT_EQ(App().GetMouseCaptor(), nullptr);

    // A lost capture ends the drag as well.
    App().ProcessMouseButtonDownEvent(Pointer(At(0.1)));
    App().ReleaseMouseCapture();
    EXPECT_EQ(Fixture.Saves, 2);
    // Keys step in a controller capture that Enter ends.
    App().SetKeyboardFocus(Fixture.Slider);
    App().ProcessKeyDownEvent(FKeyEvent(FKey("Gamepad_DPad_Right")));
    App().ProcessKeyDownEvent(FKeyEvent(FKey("Gamepad_DPad_Right")));
    // Two steps of 0.01 from the 0.10 left by the interrupted drag.
    EXPECT_NEAR(Fixture.Volume, 0.12f, 1e-6);
    App().ProcessKeyDownEvent(FKeyEvent(FKey("Gamepad_FaceButton_Bottom")));
    // Both steps belong to one capture, so ending it adds a single save to the two made before.
    EXPECT_EQ(Fixture.Saves, 3);
}

TEST_F(SlateApplication, GamepadStateBecomesKeyAndAnalogEventsWithRepeats)
{
    FPanelFixture Fixture;
    Show(Fixture.Panel);
    App().SetKeyboardFocus(Fixture.Panel);

    FGamepadState Pad;
    Pad.bConnected = true;
    Pad.Buttons = FGamepadButtons::DPadLeft;
    // The last argument is the time in seconds. The press at 0.0 sends a key, 0.3 is still within
    // the initial delay, 0.55 is past it and sends the first repeat, and 0.7 sends the second.
    App().ProcessGamepadState(0, Pad, 0.0);
    App().ProcessGamepadState(0, Pad, 0.3);
    App().ProcessGamepadState(0, Pad, 0.55);
    App().ProcessGamepadState(0, Pad, 0.7);
    // The button is let go in the same reading that pushes the stick fully right. The expected key
    // list also shows that the deflected stick adds no key-down of its own.
    Pad.Buttons = 0;
    Pad.ThumbLX = 32767;
    App().ProcessGamepadState(0, Pad, 0.8);
    // Nothing changed since 0.8, so this reading must not report the axis again.
    App().ProcessGamepadState(0, Pad, 0.9);
    Pad.ThumbLX = 0;
    App().ProcessGamepadState(0, Pad, 1.0);
    EXPECT_EQ(Fixture.Panel->Keys,
              (std::vector<std::string>{"Gamepad_DPad_Left", "Gamepad_DPad_Left+repeat", "Gamepad_DPad_Left+repeat"}));
    // The first reading reports every axis; later ones only the changes.
    ASSERT_EQ(Fixture.Panel->StickX.size(), 3u);
    EXPECT_FLOAT_EQ(Fixture.Panel->StickX[0], 0.0f);
    // The largest signed 16-bit value, 32767, is scaled to 1.0.
    EXPECT_FLOAT_EQ(Fixture.Panel->StickX[1], 1.0f);
    EXPECT_FLOAT_EQ(Fixture.Panel->StickX[2], 0.0f);
}

TEST_F(SlateApplication, ViewportLayerOrdersByZAndHitsTheTopWidget)
{
    int LowClicks = 0;
    int HighClicks = 0;
    // Counter is captured by reference, so the variable passed in must outlive the button. With no
    // text or content, each button paints a single box, which makes the element count below
    // exactly two.
    const auto MakeButton = [](int& Counter, const FLinearColor& Color)
    {
        return SNew<SButton>(SButton::FArguments().ButtonColorAndOpacity(Color).OnClicked(
            [&Counter]
            {
                ++Counter;
                return FReply::Handled();
            }));
    };
    const std::shared_ptr<SButton> High = MakeButton(HighClicks, FLinearColor::Red);
    const std::shared_ptr<SButton> Low = MakeButton(LowClicks, FLinearColor::Green);
    SGameViewportLayer& Layer = App().GetViewportLayer();
    // The higher widget is added first, so the expected order can come from the Z values alone and
    // not from the order of insertion.
    Layer.AddViewportWidgetContent(High, 100);
    Layer.AddViewportWidgetContent(Low, 30);
    EXPECT_EQ(Layer.GetViewportWidgets(), (std::vector<std::shared_ptr<SWidget>>{Low, High}));
    const FSlateWindowElementList Elements = Frame();
    EXPECT_GT(High->GetCachedGeometry().GetAbsoluteSize().X, 1919.0) << "viewport widgets fill the viewport";
    // Both buttons fill the viewport and lie under this point; the click must stop at the upper
    // one.
    Click(FVector2D(500.0, 500.0));
    EXPECT_EQ(HighClicks, 1);
    EXPECT_EQ(LowClicks, 0);
    // The high one's box is drawn after (above) the low one's.
    const std::vector<const FSlateDrawElement*> Sorted = Elements.GetSortedElements();
    ASSERT_EQ(Sorted.size(), 2u);
    EXPECT_LT(Sorted[0]->Layer, Sorted[1]->Layer);
    // The tints tell the boxes apart: the lower one is green, while the upper one is red and has
    // no green at all.
    EXPECT_GT(Sorted[0]->Tint.G, 0.0f);
    EXPECT_GT(Sorted[1]->Tint.R, 0.0f);
    EXPECT_EQ(Sorted[1]->Tint.G, 0.0f);
    EXPECT_TRUE(Layer.RemoveViewportWidgetContent(High));
    // A second removal finds nothing and says so by returning false.
    EXPECT_FALSE(Layer.RemoveViewportWidgetContent(High));
    // A new pass runs after the removal, so the click is tested against a layout that holds Low
    // alone.
    Frame();
    Click(FVector2D(500.0, 500.0));
    EXPECT_EQ(LowClicks, 1);
    std::int32_t Z = 0;
    // Returns whether the widget is in the layer and writes its order to Z. Removing the other
    // widget leaves this order at 30.
    EXPECT_TRUE(Layer.GetZOrder(Low.get(), Z));
    EXPECT_EQ(Z, 30);
    EXPECT_DOUBLE_EQ(FSlateApplication::GetViewportSize().X, 1920.0);
    EXPECT_DOUBLE_EQ(FSlateApplication::GetViewportSize().Y, 1080.0);
}

TEST_F(SlateApplication, ComboMenuIsBuiltOnOpenAndDismissedByItsItems)
{
    int Builds = 0;
    std::string Chosen;
    std::shared_ptr<SComboButton> Combo;
    Combo = SNew<SComboButton>(
        SComboButton::FArguments()
            .ButtonContent(SNew<STextBlock>(STextBlock::FArguments().Text("Trasero")))
            .OnGetMenuContent(
                [&Builds, &Chosen]
                {
                    // Counts how often the content is requested, which shows that each opening
                    // builds a new menu instead of reusing the last one.
                    ++Builds;
                    const std::shared_ptr<SVerticalBox> Menu = SNew<SVerticalBox>();
                    for (const char* Label : {"Trasero", "Delantero"})
                    {
                        Menu->AddSlot().AutoHeight()[SNew<SButton>(SButton::FArguments().Text(Label).OnClicked(
                            [&Chosen, Label]
                            {
                                Chosen = Label;
                                // The item closes the menu itself, after storing the choice.
                                FSlateApplication::Get().DismissAllMenus();
                                return FReply::Handled();
                            }))];
                    }
                    return Menu;
                }));
    const std::shared_ptr<SVerticalBox> Root =
        SNew<SVerticalBox>(SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Combo]);
    Show(Root);
    Click(CentreOf(Combo));
    ASSERT_TRUE(Combo->IsOpen());
    EXPECT_EQ(Builds, 1);
    // The menu needs a layout pass before it has a position to compare or click.
    Frame();
    // The menu opens below the button; its second item is the "Delantero" button.
    const std::vector<std::shared_ptr<SWidget>> Children = App().GetRootWidget()->GetChildren();
    // An open menu is the last child of the root widget, after the viewport's own content.
    const std::shared_ptr<SWidget> Menu = Children.back();
    EXPECT_GE(Menu->GetCachedGeometry().GetAbsolutePosition().Y,
              Combo->GetCachedGeometry().GetAbsolutePosition().Y + Combo->GetCachedGeometry().GetAbsoluteSize().Y);
    Click(CentreOf(Menu->GetChildren()[1]));
    EXPECT_EQ(Chosen, "Delantero");
    EXPECT_FALSE(App().HasOpenMenus());
    // Opening again builds anew; a press outside dismisses; a disabled combo does not open.
    Frame();
    Click(CentreOf(Combo));
    EXPECT_EQ(Builds, 2);
    Frame();
    // Far from both the combo and its menu, so this press counts as outside.
    Click(FVector2D(1800.0, 1000.0));
    EXPECT_FALSE(Combo->IsOpen());
    Combo->SetEnabled(false);
    Frame();
    // Opening by code is refused as well while the combo is disabled, and the builder is not
    // called, so Builds stays at 2.
    Combo->SetIsOpen(true);
    EXPECT_FALSE(Combo->IsOpen());
    EXPECT_EQ(Builds, 2);
}

TEST_F(SlateApplication, SpinBoxClampsTypedAndSteppedValues)
{
    double PitchAuthority = 1.0;
    const std::shared_ptr<SSpinBox<double>> Spin = SNew<SSpinBox<double>>(
        SSpinBox<double>::FArguments()
            .Value(TAttribute<double>::Create([&PitchAuthority] { return PitchAuthority * 100.0; }))
            .MinValue(0.0)
            .MaxValue(200.0)
            .MinSliderValue(0.0)
            .MaxSliderValue(200.0)
            .Delta(1.0)
            .OnValueChanged([&PitchAuthority](double Value) { PitchAuthority = Value * 0.01; }));
    struct FCase
    {
        const char* Text;
        bool bAccepted;
        double PitchAuthority;
    };
    // Out-of-range numbers are accepted and clamped: 250 becomes 200, stored as 2.0, and -3
    // becomes 0. Text that is no number is refused and leaves the value from the case before, so
    // the order of cases matters.
    const FCase Cases[] = {{"150", true, 1.5}, {"250", true, 2.0}, {"-3", true, 0.0}, {"abc", false, 0.0}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Spin->CommitText(Case.Text), Case.bAccepted) << Case.Text;
        EXPECT_DOUBLE_EQ(PitchAuthority, Case.PitchAuthority) << Case.Text;
    }
    // A width of 200 for a slider range of 200 makes one pixel of dragging worth one unit.
    const std::shared_ptr<SBox> Holder = SNew<SBox>(SBox::FArguments().WidthOverride(200.0f)[Spin]);
    Show(
        SNew<SVerticalBox>(SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Holder]));
    // Dragging a whole widget width spans the slider range; here half of it, in whole steps.
    const FVector2D Start = Spin->GetCachedGeometry().LocalToAbsolute(FVector2D(10.0, 5.0));
    App().ProcessMouseButtonDownEvent(Pointer(Start));
    // The drag starts from the 0 left by the last cases; 100.3 pixels give 100.3 units, which
    // Delta rounds to 100, stored as 1.0.
    App().ProcessMouseMoveEvent(FPointerEvent(Start + FVector2D(100.3, 0.0), FVector2D(100.3, 0.0)));
    App().ProcessMouseButtonUpEvent(Pointer(Start + FVector2D(100.3, 0.0)));
    EXPECT_DOUBLE_EQ(PitchAuthority, 1.0);
    App().SetKeyboardFocus(Spin);
    App().ProcessKeyDownEvent(FKeyEvent(FKey("Right")));
    // One key press adds one Delta: 100 becomes 101, stored as 1.01.
    EXPECT_DOUBLE_EQ(PitchAuthority, 1.01);
}
