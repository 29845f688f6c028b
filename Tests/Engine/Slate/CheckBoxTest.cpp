/*
 * Sends a press, a repeat and a release of one key straight to a check box, without focus or
 * application routing, and compares the handled replies, the number of changes and the final
 * state.
 */
#include "Engine/Slate/CheckBox.h"

#include "SlateTestSupport.h"

#include <memory>

using CheckBox = FSlateTest;

TEST_F(CheckBox, ToggleKeysToggleOnPressAndTheirReleaseIsHandledWithoutToggling)
{
    struct FCase
    {
        const char* Key;
        bool bHandled;
    };
    const FCase Cases[] = {
        {"Enter", true},
        {"SpaceBar", true},
        {"Gamepad_FaceButton_Bottom", true},
        {"Escape", false},
    };
    for (const FCase& Case : Cases)
    {
        int Changes = 0;
        // Built anew for each key, with no state bound, so the box keeps its own: it starts
        // unchecked, one toggle makes IsChecked true, and Escape leaves it false with a count of
        // 0.
        const std::shared_ptr<SCheckBox> Box =
            SNew<SCheckBox>(SCheckBox::FArguments().OnCheckStateChanged([&Changes](ECheckBoxState) { ++Changes; }));
        const FGeometry Geometry = FGeometry::MakeRoot(FVector2D(200.0, 24.0));
        EXPECT_EQ(Box->OnKeyDown(Geometry, FKeyEvent(FKey(Case.Key))).IsEventHandled(), Case.bHandled) << Case.Key;
        EXPECT_EQ(Box->OnKeyDown(Geometry, FKeyEvent(FKey(Case.Key), true)).IsEventHandled(), Case.bHandled)
            << Case.Key << " repeat";
        EXPECT_EQ(Box->OnKeyUp(Geometry, FKeyEvent(FKey(Case.Key))).IsEventHandled(), Case.bHandled)
            << Case.Key << " release";
        // Only the first press toggles: neither the repeat nor the release does.
        EXPECT_EQ(Changes, Case.bHandled ? 1 : 0) << Case.Key;
        EXPECT_EQ(Box->IsChecked(), Case.bHandled) << Case.Key;
    }
}
