// The panel's driving-device rows on a running vehicle, driven through its rows: what the sliders, check boxes and
// shift spin boxes write and show, the device and axis menus with what they forget of a calibration, the live
// reading, and the calibration buttons, the clutch's among them while its pedal is not yet in use. Scripted fake
// devices stand in for a plugged-in wheel and pedal set.
#include "KorvathPanelRowFinder.h"
#include "KorvathPanelTestWorld.h"

#include "Drovane/Input/KorvathAxisCalibration.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Input/FakeJoystickBackend.h"
#include "Engine/Input/JoystickBackendFactory.h"
#include "Engine/Slate/ComboButton.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/SpinBox.h"

#include <cctype>
#include <cstdio>
#include <functional>

using namespace KorvathPanelRowFinder;

namespace
{
// A device whose first Axes slots read raw: each slot's range is the full raw range.
FFakeJoystickDesc DeviceDesc(const char* Serial, const char* Name, bool bDriving, int Axes)
{
    FFakeJoystickDesc Desc;
    // Both fake devices get the same first identifier, so the serial is what tells their
    // identities apart.
    Desc.Identity = {"030000006d040000c2c2000011010000", Serial, "", 0};
    Desc.Name = Name;
    Desc.bDriving = bDriving;
    // Slots from Axes onwards keep the range of a default description.
    for (int Slot = 0; Slot < Axes; ++Slot)
    {
        Desc.AxisRanges[static_cast<std::size_t>(Slot)] = std::make_pair(-32768, 32767);
    }
    return Desc;
}

std::string TwoDecimals(double Value)
{
    // Formats like the panel's live reading, for example 0.5 as "0.50", so that the expected text
    // can be built from a computed output.
    char Buffer[32];
    std::snprintf(Buffer, sizeof(Buffer), "%.2f", Value);
    return Buffer;
}

// A world whose vehicle finds no device at all.
class KorvathDrivingPanelWorld : public KorvathPanelTestWorld
{
protected:
    void SetUp() override
    {
        // The devices and the factory override have to be in place before the base SetUp starts
        // the world, because the vehicle gets its backend from the factory. The backend handed out
        // only borrows Fake, which stays owned by the fixture and can still be changed by a test.
        AttachDevices();
        FJoystickBackendFactory::SetOverride([this] { return std::make_unique<FBorrowedJoystickBackend>(Fake); });
        KorvathPanelTestWorld::SetUp();
    }

    void TearDown() override
    {
        // Undone in the reverse order: the world goes first, while the fake it borrows still
        // exists. The override is then emptied because its lambda holds this fixture's pointer,
        // which must not outlive the test.
        KorvathPanelTestWorld::TearDown();
        FJoystickBackendFactory::SetOverride({});
    }

    // Called from SetUp before the vehicle exists. Left empty here, it gives the world without
    // devices; the derived fixture fills it.
    virtual void AttachDevices() {}

    void EditProfile(const std::function<void(FKorvathDrivingProfile&)>& Edit)
    {
        // Works on a copy and hands it to ApplyDrivingProfile, so a test's change reaches the
        // vehicle through its own entry point and in one piece.
        FKorvathDrivingProfile Profile = Vehicle()->DrivingProfile;
        Edit(Profile);
        Vehicle()->ApplyDrivingProfile(Profile);
    }

    // Each channel has a device combo, then an axis combo, all laid out after the wheel-and-pedals area's header;
    // the panel's other combos (presets, driven axle) come before it.
    static std::shared_ptr<SComboButton> ChannelCombo(const std::shared_ptr<SKorvathPanel>& Of, std::size_t Index)
    {
        // Once the header's text has been met, bInArea stays true, so the combos before it are
        // skipped and index 0 is the first channel's device combo. The walk relies on AllWidgets
        // giving widgets in layout order. An index beyond the last combo makes at() throw, which
        // fails the test.
        const std::string Header = Localize("Volante y pedales USB (opcional)");
        std::vector<std::shared_ptr<SWidget>> Combos;
        bool bInArea = false;
        for (const std::shared_ptr<SWidget>& Widget : KorvathPanelWidgetSearch::AllWidgets(Of))
        {
            bInArea = bInArea || (Widget->GetType() == "STextBlock" &&
                                  std::static_pointer_cast<STextBlock>(Widget)->GetText() == Header);
            if (bInArea && Widget->GetType() == "SComboButton")
            {
                Combos.push_back(Widget);
            }
        }
        return std::static_pointer_cast<SComboButton>(Combos.at(Index));
    }
    // Two combos for each channel: channel 2 has its device combo at index 4 and its axis combo at
    // 5. Channel 0 is the steering and channel 3 the clutch.
    static std::shared_ptr<SComboButton> DeviceCombo(const std::shared_ptr<SKorvathPanel>& Of, std::size_t Channel)
    {
        return ChannelCombo(Of, 2 * Channel);
    }
    static std::shared_ptr<SComboButton> AxisCombo(const std::shared_ptr<SKorvathPanel>& Of, std::size_t Channel)
    {
        return ChannelCombo(Of, 2 * Channel + 1);
    }

    // Opens Combo as a click does and returns the menu it put on the viewport.
    static std::shared_ptr<SWidget> OpenMenu(const std::shared_ptr<SComboButton>& Combo)
    {
        // The menu is taken as the root widget's last child, which holds because it has just been
        // added. Another menu opened in between would be returned instead.
        Combo->GetButton()->Click();
        EXPECT_TRUE(Combo->IsOpen());
        return FSlateApplication::Get().GetRootWidget()->GetChildren().back();
    }

    static std::vector<std::string> ItemLabels(const std::shared_ptr<SWidget>& Menu)
    {
        std::vector<std::string> Labels;
        // Each menu item is a button, and the first text inside it is its label. The labels keep
        // the menu's order, so an index in this list is also the index of the button to click.
        for (const std::shared_ptr<SWidget>& Item : FindWidgets(Menu, "SButton"))
        {
            Labels.push_back(FirstText(Item));
        }
        return Labels;
    }

    // The live reading of Channel: the text under its axis combo.
    static std::string Reading(const std::shared_ptr<SKorvathPanel>& Of, std::size_t Channel)
    {
        // The axis combo's face starts with "Axis ", so the search takes the first text block
        // after the face of the given channel. A missing one gives a placeholder, which makes a
        // comparison fail with a readable message.
        const std::shared_ptr<STextBlock> Text = After<STextBlock>(Of, "Axis ", "STextBlock", Channel);
        return Text != nullptr ? Text->GetText() : "<no reading>";
    }

    // Lives as long as the fixture, since the vehicle's backend only borrows it.
    FFakeJoystickBackend Fake;
};

// A world with a steering wheel (two axes) and a pedal set (three axes) attached before the vehicle starts.
class KorvathDrivingPanelDevicesWorld : public KorvathDrivingPanelWorld
{
protected:
    void AttachDevices() override
    {
        // AddDevice's results are kept because GetDevice takes them later to reach the same
        // device. The wheel is the one marked as a driving device.
        Wheel = Fake.AddDevice(DeviceDesc("WHEEL-1", "Fake Wheel", true, 2));
        Pedals = Fake.AddDevice(DeviceDesc("PEDALS-1", "Fake Pedals", false, 3));
    }

    std::string IdOf(const std::string& Name) const
    {
        // Looks the device up by name in the vehicle's own list, because the identifiers stored in
        // a profile are the ones the vehicle reports. When there is no match, the test is marked
        // as failed and an empty identifier is returned so that it can go on.
        for (const FKorvathInputDeviceInfo& Device : Vehicle()->GetInputDevices())
        {
            if (Device.Name == Name)
            {
                return Device.Id;
            }
        }
        ADD_FAILURE() << "no device " << Name;
        return {};
    }

    // Sets a raw axis of a fake device and lets the vehicle's input step read it.
    void Move(std::size_t Device, std::size_t Axis, std::int32_t Raw)
    {
        Fake.GetDevice(Device).RawAxes[Axis] = Raw;
        // The new raw value reaches the panel only after the vehicle has stepped, so a reading
        // checked without these frames would still be the old one.
        RunFrames(2);
    }

    std::size_t Wheel = 0;
    std::size_t Pedals = 0;
};
} // namespace

TEST_F(KorvathDrivingPanelWorld, SlidersWriteTheirFieldAndShowItWithTwoDecimals)
{
    // Position is how far along the slider the handle is, from 0 to 1, and Written is the field's
    // value at that point. Full travel of the force row writes 0.7 and half travel of the
    // wheel-rotation row writes 810. The member pointer lets one loop check fields of the same
    // type.
    struct FCase
    {
        const char* Label;
        float Position;
        double FKorvathDrivingProfile::*Member;
        double Written;
        const char* Shown;
    };
    const FCase Cases[] = {
        {"Intensidad de par (máximo 0.70)", 1.0f, &FKorvathDrivingProfile::FfbGain, 0.7, "   0.70"},
        {"Intensidad de vibración", 0.25f, &FKorvathDrivingProfile::RumbleGain, 0.25, "   0.25"},
        {"Zona muerta de los gatillos", 1.0f, &FKorvathDrivingProfile::TriggerDeadZone, 0.2, "   0.20"},
        {"Curva de acelerador RT", 0.0f, &FKorvathDrivingProfile::ThrottleExponent, 0.5, "   0.50"},
        {"Curva de freno LT", 0.5f, &FKorvathDrivingProfile::BrakeExponent, 1.5, "   1.50"},
        {"Recorrido físico del volante (grados)", 0.5f, &FKorvathDrivingProfile::WheelDegrees, 810.0, "   810.00"},
        {"Velocidad de cambio del par", 1.0f, &FKorvathDrivingProfile::FfbSlew, 5.0, "   5.00"},
    };
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        const std::string Label = Localize(Case.Label);
        const std::shared_ptr<SSlider> Slider = After<SSlider>(Made, Label, "SSlider");
        ASSERT_NE(Slider, nullptr);
        FKorvathDrivingProfile Expected = Vehicle()->DrivingProfile;
        Slider->CommitValue(Case.Position, false);
        EXPECT_DOUBLE_EQ(Vehicle()->DrivingProfile.*Case.Member, Case.Written);
        // The row's own field is copied from the result, since it has just been checked with a
        // floating-point tolerance. The comparison of whole profiles is then left to catch a write
        // to some other field.
        Expected.*Case.Member = Vehicle()->DrivingProfile.*Case.Member;
        EXPECT_EQ(Vehicle()->DrivingProfile, Expected) << "only the row's own field changes";
        EXPECT_EQ(TextStartingWith(Made, Label)->GetText(), Label + Case.Shown);
        // Reading the position back checks the reverse mapping, from the field's value to the
        // place on the slider.
        EXPECT_FLOAT_EQ(Slider->GetValue(), Case.Position);
    }
}

TEST_F(KorvathDrivingPanelWorld, EachChannelsDeadZoneSliderEndsAtThreeTenths)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (std::size_t Channel = 0; Channel < 4; ++Channel)
    {
        SCOPED_TRACE(Channel);
        const std::shared_ptr<SSlider> Slider = After<SSlider>(Made, "Dead zone: ", "SSlider", Channel);
        ASSERT_NE(Slider, nullptr);
        // Taken afresh for each channel, because the channels before it keep the 0.3 already
        // written. Comparing the whole profile catches a slider that writes to another channel's
        // dead zone.
        FKorvathDrivingProfile Expected = Vehicle()->DrivingProfile;
        Expected.Axes[Channel].deadZone = 0.3;
        Slider->CommitValue(1.0f, false);
        EXPECT_EQ(Vehicle()->DrivingProfile, Expected);
        // This row shows three decimals, unlike the sliders with two in the test above.
        EXPECT_EQ(TextStartingWith(Made, "Dead zone: ", Channel)->GetText(), "Dead zone: 0.300");
        EXPECT_FLOAT_EQ(Slider->GetValue(), 1.0f);
    }
}

TEST_F(KorvathDrivingPanelWorld, CheckBoxesWriteOnlyTheirOwnFlag)
{
    // Field returns a reference, so the same function reads the flag and flips it in the expected
    // copy. A plain member pointer couldn't reach a flag inside one element of Axes.
    struct FCase
    {
        const char* Label;
        // The axis rows use one label in each channel's block, so Skip 3 finds the fourth such
        // box, which belongs to Axes[3].
        std::size_t Skip; // the same label in earlier channel blocks
        std::function<bool&(FKorvathDrivingProfile&)> Field;
    };
    const FCase Cases[] = {
        {"Vibración GameSir / mando XInput", 0, [](FKorvathDrivingProfile& P) -> bool& { return P.RumbleEnabled; }},
        {"Usar perfil de volante y pedales", 0, [](FKorvathDrivingProfile& P) -> bool& { return P.WheelEnabled; }},
        {"Pedal de embrague independiente", 0, [](FKorvathDrivingProfile& P) -> bool& { return P.UseClutch; }},
        {"Force feedback de par en volante compatible", 0,
         [](FKorvathDrivingProfile& P) -> bool& { return P.FfbEnabled; }},
        {"Invertir sentido de force feedback", 0, [](FKorvathDrivingProfile& P) -> bool& { return P.FfbInvert; }},
        {"Invertir eje", 0, [](FKorvathDrivingProfile& P) -> bool& { return P.Axes[0].invert; }},
        {"Invertir eje", 3, [](FKorvathDrivingProfile& P) -> bool& { return P.Axes[3].invert; }},
    };
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Label) + " " + std::to_string(Case.Skip));
        const std::shared_ptr<SCheckBox> Box = CheckBox(Made, Localize(Case.Label), Case.Skip);
        ASSERT_NE(Box, nullptr);
        FKorvathDrivingProfile Expected = Vehicle()->DrivingProfile;
        EXPECT_EQ(Box->IsChecked(), Case.Field(Expected));
        // The expected flag is flipped from whatever it is now, so the test doesn't depend on the
        // profile's default values.
        Case.Field(Expected) = !Case.Field(Expected);
        Box->ToggleCheckedState();
        EXPECT_EQ(Vehicle()->DrivingProfile, Expected);
        EXPECT_EQ(Box->IsChecked(), Case.Field(Expected));
    }
}

TEST_F(KorvathDrivingPanelWorld, ShiftSpinBoxesStayWithinTheButtonNumbers)
{
    // Typed text outside 0 to 127 is brought to the nearer end rather than refused: 200 and 128
    // are stored as 127, -3 becomes 0, and 9 is kept. CommitText still has to return true for the
    // values it changes.
    struct FCase
    {
        const char* Label;
        std::int32_t FKorvathDrivingProfile::*Member;
        const char* Typed;
        std::int32_t Stored;
    };
    const FCase Cases[] = {
        {"Botón subir marcha", &FKorvathDrivingProfile::ShiftUpButton, "200", 127},
        {"Botón subir marcha", &FKorvathDrivingProfile::ShiftUpButton, "-3", 0},
        {"Botón bajar marcha", &FKorvathDrivingProfile::ShiftDownButton, "9", 9},
        {"Botón bajar marcha", &FKorvathDrivingProfile::ShiftDownButton, "128", 127},
    };
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Label) + " " + Case.Typed);
        const std::shared_ptr<SSpinBox<std::int32_t>> Spin =
            After<SSpinBox<std::int32_t>>(Made, Localize(Case.Label), "SSpinBox");
        ASSERT_NE(Spin, nullptr);
        FKorvathDrivingProfile Expected = Vehicle()->DrivingProfile;
        Expected.*Case.Member = Case.Stored;
        ASSERT_TRUE(Spin->CommitText(Case.Typed));
        EXPECT_EQ(Vehicle()->DrivingProfile, Expected);
        EXPECT_EQ(Spin->GetValue(), Case.Stored);
    }
}

TEST_F(KorvathDrivingPanelWorld, WithNoDeviceEachDeviceMenuOffersNoneAlone)
{
    // Gives channel 1 a mask to lose, so that the 0 checked after choosing None shows a
    // calibration being cleared.
    EditProfile([](FKorvathDrivingProfile& Profile) { Profile.Axes[1].calibrationMask = 5; });
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (std::size_t Channel = 0; Channel < 4; ++Channel)
    {
        SCOPED_TRACE(Channel);
        EXPECT_EQ(FirstText(DeviceCombo(Made, Channel)), "Select device");
        EXPECT_EQ(Reading(Made, Channel), "No axis reading");
        const std::shared_ptr<SWidget> Menu = OpenMenu(DeviceCombo(Made, Channel));
        EXPECT_EQ(ItemLabels(Menu), std::vector<std::string>{"None"});
        // None is the only item, so it is button 0. Choosing it also has to close the menu, or the
        // next channel would start with one still open.
        EXPECT_TRUE(std::static_pointer_cast<SButton>(FindWidgets(Menu, "SButton")[0])->Click().IsEventHandled());
        EXPECT_FALSE(FSlateApplication::Get().HasOpenMenus());
        EXPECT_EQ(Vehicle()->DrivingProfile.Axes[Channel].calibrationMask, 0);
    }
}

TEST_F(KorvathDrivingPanelWorld, AreaStartsCollapsedUnlessTheExpandSwitchIsGiven)
{
    struct FCase
    {
        const char* Switches;
        bool bExpanded;
    };
    const FCase Cases[] = {{"", false}, {"KorvathLocalizationExpand", true}};
    // The switches are passed in when a panel is made, so each case makes its own and looks at the
    // area before anything has clicked it.
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Switches);
        const std::shared_ptr<SExpandableArea> Area = Labelled<SExpandableArea>(
            MakePanel(Case.Switches, Vehicle()), "SExpandableArea", Localize("Volante y pedales USB (opcional)"));
        ASSERT_NE(Area, nullptr);
        EXPECT_EQ(Area->IsExpanded(), Case.bExpanded);
    }
}

TEST_F(KorvathDrivingPanelWorld, WithoutAVehicleRowsShowTheirFallbacksAndDoNothing)
{
    // The world still has its vehicle; only this panel is made without one. That lets the end of
    // the test check that the panel's controls don't reach the vehicle by some other way.
    const std::shared_ptr<SKorvathPanel> Made = MakePanel("", nullptr);
    const std::string Gain = Localize("Intensidad de par (máximo 0.70)");
    EXPECT_EQ(TextStartingWith(Made, Gain)->GetText(), Gain + "   0.00");
    EXPECT_FLOAT_EQ(After<SSlider>(Made, Gain, "SSlider")->GetValue(), 0.0f);
    EXPECT_FALSE(CheckBox(Made, Localize("Vibración GameSir / mando XInput"))->IsChecked());
    // The shift rows fall back to 4 and 5, not to 0 like the gain and the dead zone.
    EXPECT_EQ(After<SSpinBox<std::int32_t>>(Made, Localize("Botón subir marcha"), "SSpinBox")->GetValue(), 4);
    EXPECT_EQ(After<SSpinBox<std::int32_t>>(Made, Localize("Botón bajar marcha"), "SSpinBox")->GetValue(), 5);
    EXPECT_EQ(TextStartingWith(Made, "Dead zone: ")->GetText(), "Dead zone: 0.000");
    // Without a vehicle the face is empty, whereas a vehicle that finds no device shows "Select
    // device".
    EXPECT_EQ(FirstText(DeviceCombo(Made, 0)), "");
    EXPECT_EQ(FirstText(AxisCombo(Made, 2)), "Axis 0 (X, Y, Z, Rx, Ry, Rz, Slider 0/1)");
    EXPECT_EQ(Reading(Made, 0), "");
    EXPECT_EQ(ItemLabels(OpenMenu(DeviceCombo(Made, 0))), std::vector<std::string>{"None"});
    // Closes the menu opened on the line above, so that it isn't left on the viewport for the
    // clicks that follow.
    FSlateApplication::Get().DismissAllMenus();

    const FKorvathDrivingProfile Before = Vehicle()->DrivingProfile;
    // The click is still reported as handled, though there is nothing to calibrate.
    EXPECT_TRUE(Button(Made, Localize("Centro"))->Click().IsEventHandled());
    After<SSlider>(Made, Gain, "SSlider")->CommitValue(0.5f, false);
    CheckBox(Made, Localize("Invertir eje"))->ToggleCheckedState();
    EXPECT_EQ(Vehicle()->DrivingProfile, Before);
}

TEST_F(KorvathDrivingPanelDevicesWorld, DeviceMenuListsTheDevicesAndAChoiceForgetsTheCalibration)
{
    const std::string PedalId = IdOf("Fake Pedals");
    // The mask is set first so that the 0 after the choice has something to clear. 5 is the mask
    // the clutch test at the end gets from capturing a pedal's two ends.
    EditProfile([](FKorvathDrivingProfile& Profile) { Profile.Axes[2].calibrationMask = 5; });
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::shared_ptr<SWidget> Menu = OpenMenu(DeviceCombo(Made, 2));
    // The devices come in the order they were attached and None comes last, which is why button 1
    // below is the pedal set.
    ASSERT_EQ(ItemLabels(Menu), (std::vector<std::string>{"Fake Wheel", "Fake Pedals", "None"}));
    EXPECT_TRUE(std::static_pointer_cast<SButton>(FindWidgets(Menu, "SButton")[1])->Click().IsEventHandled());
    EXPECT_FALSE(FSlateApplication::Get().HasOpenMenus());
    EXPECT_EQ(Vehicle()->DrivingProfile.Axes[2].device, PedalId);
    EXPECT_EQ(Vehicle()->DrivingProfile.Axes[2].calibrationMask, 0);
    EXPECT_EQ(Vehicle()->DrivingProfile.Axes[2].minimum, FKorvathAxisProfile().minimum);

    // Face is the text on the device combo. A saved identifier that matches no attached device
    // must be told apart from no choice at all, though both leave the axis without a reading.
    struct FCase
    {
        const char* Name;
        std::string Device;
        const char* Face;
        bool bReading;
    };
    std::string LowerCase = PedalId;
    // Lowering the letters checks that an identifier is matched without regard to case. The cast
    // to unsigned char is needed because tolower is undefined for negative values.
    for (char& Letter : LowerCase)
    {
        Letter = static_cast<char>(std::tolower(static_cast<unsigned char>(Letter)));
    }
    const FCase Cases[] = {
        {"chosen", PedalId, "Fake Pedals", true},
        {"saved in lower case", LowerCase, "Fake Pedals", true},
        {"saved, not attached", "00000000-0000-0000-0000-000000000000", "Saved device disconnected", false},
        {"none", "", "Select device", false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        EditProfile([&](FKorvathDrivingProfile& Profile) { Profile.Axes[2].device = Case.Device; });
        EXPECT_EQ(FirstText(DeviceCombo(Made, 2)), Case.Face);
        // rfind with position 0 tests for a prefix. The rest of the text holds the live numbers,
        // which this test leaves alone.
        EXPECT_EQ(Reading(Made, 2).rfind("Reading ", 0) == 0, Case.bReading) << Reading(Made, 2);
        if (!Case.bReading)
        {
            EXPECT_EQ(Reading(Made, 2), "No axis reading");
        }
    }

    // The first choice cleared the mask, so it is set again to see that None clears it too. None
    // is the last item, hence back().
    EditProfile([&](FKorvathDrivingProfile& Profile) { Profile.Axes[2].calibrationMask = 5; });
    const std::shared_ptr<SWidget> Again = OpenMenu(DeviceCombo(Made, 2));
    EXPECT_TRUE(std::static_pointer_cast<SButton>(FindWidgets(Again, "SButton").back())->Click().IsEventHandled());
    EXPECT_EQ(Vehicle()->DrivingProfile.Axes[2].device, "");
    EXPECT_EQ(Vehicle()->DrivingProfile.Axes[2].calibrationMask, 0);
}

TEST_F(KorvathDrivingPanelDevicesWorld, LiveReadingFollowsTheAxisAndAnotherAxisAsksForCalibrationAtOnce)
{
    EditProfile(
        [this](FKorvathDrivingProfile& Profile)
        {
            FKorvathAxisProfile& Steering = Profile.Axes[0];
            Steering.device = IdOf("Fake Wheel");
            Steering.axis = 0;
            // With 7 and these three points the steering reading ends in "valid calibration".
            // Unlike the pedals, it also has a centre.
            Steering.calibrationMask = 7;
            Steering.minimum = -30000.0;
            Steering.center = 0.0;
            Steering.maximum = 30000.0;
        });
    Vehicle()->ToggleSettingsMenu();
    // Axis 1 is set before the frames that Move runs, so its value has already been read when the
    // row switches to it. No frame runs between that choice and the check of -1234.
    Fake.GetDevice(Wheel).RawAxes[1] = -1234;
    Move(Wheel, 0, 15000);
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const FKorvathAxisProfile Calibrated = Vehicle()->DrivingProfile.Axes[0];
    EXPECT_EQ(FirstText(DeviceCombo(Made, 0)), "Fake Wheel");
    // 15000 lies halfway between the centre and the maximum, but the expected output comes from
    // MapCalibratedAxis and not from a fixed number. The test thus covers which value, profile and
    // flag the row uses, not the mapping itself. The last argument is true for the steering and
    // false for the clutch.
    EXPECT_EQ(Reading(Made, 0), "Reading 15000 | output " + TwoDecimals(MapCalibratedAxis(15000.0, Calibrated, true)) +
                                    " | valid calibration");

    const std::shared_ptr<SWidget> Menu = OpenMenu(AxisCombo(Made, 0));
    // Eight axes are offered even though the fake wheel was given only two. An item's place in the
    // menu is the axis number it stores, so button 1, "Y", gives axis 1.
    ASSERT_EQ(ItemLabels(Menu), (std::vector<std::string>{"X", "Y", "Z", "Rx", "Ry", "Rz", "Slider 0", "Slider 1"}));
    EXPECT_TRUE(std::static_pointer_cast<SButton>(FindWidgets(Menu, "SButton")[1])->Click().IsEventHandled());
    EXPECT_FALSE(FSlateApplication::Get().HasOpenMenus());
    const FKorvathAxisProfile Moved = Vehicle()->DrivingProfile.Axes[0];
    EXPECT_EQ(Moved.axis, 1);
    EXPECT_EQ(Moved.calibrationMask, 0);
    EXPECT_EQ(Moved.minimum, -30000.0) << "the old numbers stay until new points are taken";
    EXPECT_EQ(Moved.maximum, 30000.0);
    EXPECT_EQ(FirstText(AxisCombo(Made, 0)), "Axis 1 (X, Y, Z, Rx, Ry, Rz, Slider 0/1)");
    // The kept end points still give an output for the new axis, but with the mask at 0 the text
    // asks for calibration.
    EXPECT_EQ(Reading(Made, 0), "Reading -1234 | output " + TwoDecimals(MapCalibratedAxis(-1234.0, Moved, true)) +
                                    " | calibrate endpoints");
}

TEST_F(KorvathDrivingPanelDevicesWorld, ClutchPedalCalibratesInTheOpenMenuBeforeItIsInUse)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // The steering block has a centre; the three pedal blocks have only their two ends.
    EXPECT_NE(Button(Made, Localize("Izquierda")), nullptr);
    EXPECT_NE(Button(Made, Localize("Centro")), nullptr);
    // Button's last argument skips earlier matches. One centre button exists, and the released
    // button exists three times, so index 2 is the last pedal's, the clutch in channel 3.
    EXPECT_EQ(Button(Made, Localize("Centro"), 1), nullptr);
    EXPECT_NE(Button(Made, Localize("Reposo"), 2), nullptr);
    EXPECT_EQ(Button(Made, Localize("Reposo"), 3), nullptr);
    const std::shared_ptr<SButton> Released = Button(Made, Localize("Reposo"), 2);
    const std::shared_ptr<SButton> Pressed = Button(Made, Localize("A fondo"), 2);

    // The wheel profile is on but the clutch isn't in use, which is the state in which the player
    // still has to be able to calibrate it. Axis 2 is the last of the three axes the fake pedal
    // set was given.
    EditProfile(
        [this](FKorvathDrivingProfile& Profile)
        {
            Profile.WheelEnabled = true;
            Profile.UseClutch = false;
            Profile.Axes[3].device = IdOf("Fake Pedals");
            Profile.Axes[3].axis = 2;
        });
    Move(Pedals, 2, -32000);
    // The click is handled, but no point is taken: the mask stays 0 and the status message asks
    // for a connected device and axis.
    EXPECT_TRUE(Released->Click().IsEventHandled());
    EXPECT_EQ(Vehicle()->DrivingProfile.Axes[3].calibrationMask, 0) << "closed menu: the unused clutch is not read";
    EXPECT_EQ(Vehicle()->StatusMessage, Localize("Seleccioná un dispositivo y eje conectado antes de calibrar."));

    Vehicle()->ToggleSettingsMenu();
    // The raw value is the same as before. What matters is the frames run with the menu open,
    // since only then is the unused clutch read and can the button take a point.
    Move(Pedals, 2, -32000);
    EXPECT_TRUE(Released->Click().IsEventHandled());
    Move(Pedals, 2, 32000);
    EXPECT_TRUE(Pressed->Click().IsEventHandled());
    const FKorvathAxisProfile Clutch = Vehicle()->DrivingProfile.Axes[3];
    EXPECT_EQ(Clutch.minimum, -32000.0);
    EXPECT_EQ(Clutch.maximum, 32000.0);
    // The two captured ends leave 5, which is a complete calibration for a pedal, as the reading's
    // "valid calibration" confirms.
    EXPECT_EQ(Clutch.calibrationMask, 5);
    EXPECT_EQ(Vehicle()->StatusMessage,
              Localize("Punto de calibración registrado. Guardar configuración conserva el perfil."));
    EXPECT_EQ(Reading(Made, 3), "Reading 32000 | output " + TwoDecimals(MapCalibratedAxis(32000.0, Clutch, false)) +
                                    " | valid calibration");
}
