// Helpers for the start-screen widget tests: a wall clock the test sets, a clean widget application, paint at a
// chosen viewport size, and the draw elements that carry a given text.
#pragma once

#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Slate/DrawElements.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Time stands still until a test adds to Now, so a delay in a widget elapses exactly when the test
// says so and not with the speed of the machine.
class FKorvathTestClock : public IPlatformClock
{
public:
    double Seconds() const override { return Now; }
    double Now = 1000.0;
};

// A controller that only records what the widgets ask of it.
class AKorvathRecordingStartScreenController : public AKorvathStartScreenController
{
    DROVANE_CLASS(AKorvathRecordingStartScreenController, AKorvathStartScreenController)

public:
    void ShowWelcome() override { ++WelcomeRequests; }
    void ContinueFromWelcome(const std::string& InputName) override { ContinueInputs.push_back(InputName); }
    bool SelectTrack(const std::string& TrackId) override
    {
        // Calls are kept in order with duplicates, so a test can count confirmations as well as
        // read which track each one named.
        SelectedTracks.push_back(TrackId);
        // Every request is reported as accepted, and no loading state is set on the widget. A test
        // that needs the frozen state must set bLoading itself.
        return true;
    }

    int WelcomeRequests = 0;
    std::vector<std::string> ContinueInputs;
    std::vector<std::string> SelectedTracks;
};

class FKorvathStartScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock goes in before the application is reset and Owner is created, so time read
        // from here on comes from Clock.
        FPlatformTime::SetClockOverride(&Clock);
        FSlateApplication::Get().Reset();
        Owner = NewObject<AKorvathRecordingStartScreenController>();
    }
    void TearDown() override
    {
        FSlateApplication::Get().Reset();
        // Clock is a member of this fixture. The override must be cleared before the fixture is
        // destroyed, or the platform would keep a pointer to a dead object.
        FPlatformTime::SetClockOverride(nullptr);
        // Owner is a raw pointer to a collected object, so nothing may use it after this point.
        Owner->MarkAsGarbage();
        CollectGarbage();
    }

    static FSlateApplication& App() { return FSlateApplication::Get(); }

    // Puts Widget on the viewport with the keyboard focus and paints one frame at Size.
    FSlateWindowElementList Show(const std::shared_ptr<SWidget>& Widget, FVector2D Size = FVector2D(1920.0, 1080.0))
    {
        App().GetViewportLayer().AddViewportWidgetContent(Widget, 100);
        App().SetKeyboardFocus(Widget);
        // This first paint also gives the widget its layout. The pointer tests depend on it, since
        // they map positions through the cached geometry.
        return Paint(Size);
    }
    static FSlateWindowElementList Paint(FVector2D Size = FVector2D(1920.0, 1080.0))
    {
        FSlateWindowElementList Elements;
        App().PaintWidget(App().GetRootWidget(), Size, Elements);
        return Elements;
    }

    static void Press(const char* Key, bool bRepeat = false)
    {
        App().ProcessKeyDownEvent(FKeyEvent(FKey(Key), bRepeat));
    }
    static void Release(const char* Key) { App().ProcessKeyUpEvent(FKeyEvent(FKey(Key))); }

    // The match is on the whole text, not on a part of it. The returned pointers refer to elements
    // inside the given list, so that list must outlive them and must not be reassigned while they
    // are in use.
    static std::vector<const FSlateDrawElement*> TextElements(const FSlateWindowElementList& Elements,
                                                              const std::string& Text)
    {
        std::vector<const FSlateDrawElement*> Found;
        for (const FSlateDrawElement& Element : Elements.GetElements())
        {
            if (Element.Type == ESlateDrawElementType::Text && Element.Text == Text)
            {
                Found.push_back(&Element);
            }
        }
        return Found;
    }

    FKorvathTestClock Clock;
    AKorvathRecordingStartScreenController* Owner = nullptr;
};
