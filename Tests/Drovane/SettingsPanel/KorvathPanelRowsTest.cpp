// The settings panel's shared rows against a live vehicle: what a slider writes and shows, what a refused change
// shows on the next frame, the check box, the button and the driven-axle menu.
#include "KorvathPanelTestWorld.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

// The slider's position from 0 to 1 maps linearly onto the row's range: torque = 100 + position ×
// 550. Position 0.25 gives 100 + 137.5 = 237.5, shown as "237.50".
TEST_F(KorvathPanelTestWorld, SliderWritesTheValueAtItsPositionAndShowsItWithTwoDecimals)
{
    struct FCase
    {
        float Position;
        double Torque; // N m
        const char* Label;
    };
    const FCase Cases[] = {{0.5f, 375.0, "label    375.00"},
                           {0.0f, 100.0, "label    100.00"},
                           {1.0f, 650.0, "label    650.00"},
                           {0.25f, 237.5, "label    237.50"}};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    Made->AddConfigurationSlider("label", &FKorvathVehicleConfiguration::PeakTorque, 100.0, 650.0);
    // LastRow counts back from the end of the column. The slider row adds its label line first and
    // the slider under it, so the label is at 1 and the slider at 0.
    const std::shared_ptr<STextBlock> Label = LastRow<STextBlock>(*Made, 1);
    const std::shared_ptr<SSlider> Slider = LastRow<SSlider>(*Made);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        Slider->CommitValue(Case.Position, false);
        // The torque is read back from the vehicle, and the label and position are read again with
        // no frame in between, so all three must follow the commit directly.
        EXPECT_EQ(Vehicle()->GetConfigurationSnapshot().PeakTorque, Case.Torque);
        EXPECT_EQ(Label->GetText(), Case.Label);
        EXPECT_FLOAT_EQ(Slider->GetValue(), Case.Position);
    }
}

TEST_F(KorvathPanelTestWorld, ARefusedChangeShowsTheLiveValueAgainWithTheReason)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    Made->AddConfigurationSlider("label", &FKorvathVehicleConfiguration::PeakTorque, 100.0, 650.0);
    const std::shared_ptr<STextBlock> Label = LastRow<STextBlock>(*Made, 1);
    const std::shared_ptr<SSlider> Slider = LastRow<SSlider>(*Made);
    Made->AddConfigurationCheckBox("Caja automática", &FKorvathVehicleConfiguration::Automatic);
    const std::shared_ptr<SCheckBox> Automatic = LastRow<SCheckBox>(*Made);
    const FKorvathVehicleConfiguration Before = Vehicle()->GetConfigurationSnapshot();
    ASSERT_TRUE(Automatic->IsChecked());

    // A moving body refuses a change of the engine; a pressed throttle refuses a change of the gearbox.
    Vehicle()->Chassis->SetPhysicsLinearVelocity(FVector(800.0, 0.0, 0.0));
    // Position 0.9 asks for 100 + 0.9 × 550 = 595, which the moving vehicle has to turn down.
    Slider->CommitValue(0.9f, false);
    EXPECT_EQ(Vehicle()->GetConfigurationSnapshot().PeakTorque, Before.PeakTorque);
    // The slider falls back to the live torque instead of staying where it was dragged: (360 -
    // 100) / 550 is about 0.47.
    EXPECT_FLOAT_EQ(Slider->GetValue(), static_cast<float>((Before.PeakTorque - 100.0) / 550.0));
    EXPECT_EQ(Label->GetText(), "label    360.00");
    EXPECT_EQ(Vehicle()->StatusMessage, Localize("Detené el vehículo para cambiar este ajuste."));

    // The body is stopped first, so that the next refusal can come only from the throttle and
    // brings its own message.
    Vehicle()->Chassis->SetPhysicsLinearVelocity(FVector());
    {
        // DriverInput is written under VehicleLock. The braces end the lock's scope before the
        // check box is toggled.
        FScopeLock Lock(Vehicle()->VehicleLock);
        Vehicle()->DriverInput.Throttle = 1.0;
    }
    Automatic->ToggleCheckedState();
    // The toggle asked for off. Both the configuration and the box must still say on, as the box
    // shows the vehicle's value and not the click.
    EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot().Automatic);
    EXPECT_TRUE(Automatic->IsChecked());
    EXPECT_EQ(Vehicle()->StatusMessage, Localize("Soltá el acelerador antes de acoplar la transmisión."));

    {
        FScopeLock Lock(Vehicle()->VehicleLock);
        Vehicle()->DriverInput.Throttle = 0.0;
    }
    // The same toggle goes through once the throttle is released, which ties the refusal above to
    // the throttle alone.
    Automatic->ToggleCheckedState();
    EXPECT_FALSE(Vehicle()->GetConfigurationSnapshot().Automatic);
    EXPECT_FALSE(Automatic->IsChecked());
}

TEST_F(KorvathPanelTestWorld, DrivenAxleMenuSelectsTheAxleOnlyInTwoWheelDriveAndAlwaysCloses)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // The menu is built once and its buttons are clicked in both cases, so a click must read the
    // drive mode at that moment and not when the menu was built.
    const std::shared_ptr<SWidget> Menu = Made->BuildDrivenAxleMenu();
    const std::vector<std::shared_ptr<SWidget>> Items = FindWidgets(Menu, "SButton");
    ASSERT_EQ(Items.size(), 2u);
    const std::vector<std::shared_ptr<SWidget>> Labels = FindWidgets(Menu, "STextBlock");
    ASSERT_EQ(Labels.size(), 2u);
    EXPECT_EQ(std::static_pointer_cast<STextBlock>(Labels[0])->GetText(), "Rear");
    EXPECT_EQ(std::static_pointer_cast<STextBlock>(Labels[1])->GetText(), "Front");

    struct FCase
    {
        const char* Name;
        bool bFourWheelDrive;
        std::int32_t Axle;
        // Whether the click is expected to replace the status message.
        bool bNewMessage;
    };
    const FCase Cases[] = {{"four-wheel drive", true, 0, false}, {"two-wheel drive", false, 1, true}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FKorvathVehicleConfiguration Configuration = Vehicle()->GetConfigurationSnapshot();
        Configuration.FourWheelDrive = Case.bFourWheelDrive;
        // Each case starts on axle 0, so axle 1 afterwards can come only from the click on the
        // second item, "Front".
        Configuration.TwoWheelDriveAxle = 0;
        ASSERT_TRUE(Vehicle()->ApplyConfiguration(Configuration, false));
        // A known text makes it visible whether the click wrote a message, without tying the test
        // to its wording.
        Vehicle()->StatusMessage = "before";
        // An open menu with an empty box inside gives the click something to close. The clicked
        // buttons belong to Menu, which is itself not pushed.
        FSlateApplication::Get().PushMenu(Made, SNew<SVerticalBox>(), FVector2D(10.0, 10.0));

        EXPECT_TRUE(std::static_pointer_cast<SButton>(Items[1])->Click().IsEventHandled());
        EXPECT_EQ(Vehicle()->GetConfigurationSnapshot().TwoWheelDriveAxle, Case.Axle);
        EXPECT_EQ(Vehicle()->StatusMessage != "before", Case.bNewMessage);
        // The menu closes in four-wheel drive too, where the click changes nothing else.
        EXPECT_FALSE(FSlateApplication::Get().HasOpenMenus());
    }
}

TEST_F(KorvathPanelTestWorld, ButtonRunsItsActionOnTheOwner)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // Starts as null, so equality with the vehicle shows both that the action ran and which
    // vehicle it was given. The action holds a reference to this local and must not run after the
    // test returns.
    AKorvathVehicle* Reached = nullptr;
    Made->AddButton("Guardar", [&Reached](AKorvathVehicle& Vehicle) { Reached = &Vehicle; });
    EXPECT_TRUE(LastRow<SButton>(*Made)->Click().IsEventHandled());
    EXPECT_EQ(Reached, Vehicle());
}
