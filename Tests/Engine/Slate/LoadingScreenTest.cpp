/*
 * Drives the loading-screen singleton with a hand-set clock and checks when its card covers the
 * viewport. A card comes down in BeginFrame, once a map-loaded broadcast has followed its setup
 * and its minimum time has passed. Tests therefore set up the card, broadcast, advance the clock
 * and then call BeginFrame.
 */
#include "SlateTestSupport.h"

#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/WorldDelegates.h"
#include "Engine/Slate/Box.h"
#include "Engine/Slate/LoadingScreen.h"

namespace
{
class FSetClock : public IPlatformClock
{
public:
    double Seconds() const override { return Now; }
    double Now = 100.0;
};

class LoadingScreen : public FSlateTest
{
protected:
    void SetUp() override
    {
        FSlateTest::SetUp();
        FPlatformTime::SetClockOverride(&Clock);
    }
    void TearDown() override
    {
        // The singleton outlives the test, so its card is stopped here. The clock override points
        // at a member of this fixture and must be cleared before the fixture is destroyed.
        FLoadingScreen::Get().StopLoadingScreen();
        FPlatformTime::SetClockOverride(nullptr);
        FSlateTest::TearDown();
    }
    static bool OnTop(const std::shared_ptr<SWidget>& Widget)
    {
        const std::vector<std::shared_ptr<SWidget>> Widgets = App().GetViewportLayer().GetViewportWidgets();
        return !Widgets.empty() && Widgets.back() == Widget;
    }

    FSetClock Clock;
};
} // namespace

TEST_F(LoadingScreen, CardStaysAboveTheGameUntilTheMapHasLoadedAndItsMinimumTimeHasPassed)
{
    const std::shared_ptr<SWidget> Game = SNew<SBox>();
    App().GetViewportLayer().AddViewportWidgetContent(Game, 100);
    const std::shared_ptr<SWidget> Card = SNew<SBox>();
    FLoadingScreen::Get().SetupLoadingScreen({Card, 0.3});
    EXPECT_TRUE(OnTop(Card));

    Clock.Now += 1.0;
    FLoadingScreen::Get().BeginFrame(Clock.Now);
    EXPECT_TRUE(OnTop(Card)) << "the map has not loaded yet";

    // Setting up again restarts the minimum time. Counted from the first setup, 1.2 s would
    // already exceed 0.3 s at the next check.
    FLoadingScreen::Get().SetupLoadingScreen({Card, 0.3});
    FWorldDelegates::PostLoadMapWithWorld().Broadcast(nullptr);
    Clock.Now += 0.2;
    FLoadingScreen::Get().BeginFrame(Clock.Now);
    EXPECT_TRUE(FLoadingScreen::Get().IsLoadingScreenShown()) << "0.2 s of 0.3 s shown";
    Clock.Now += 0.11;
    FLoadingScreen::Get().BeginFrame(Clock.Now);
    EXPECT_FALSE(FLoadingScreen::Get().IsLoadingScreenShown());
    EXPECT_TRUE(OnTop(Game));
}

TEST_F(LoadingScreen, MapLoadedBeforeTheCardDoesNotEndIt)
{
    FWorldDelegates::PostLoadMapWithWorld().Broadcast(nullptr);
    FLoadingScreen::Get().SetupLoadingScreen({SNew<SBox>(), 0.0});
    // With a minimum of 0.0 and 5 s gone, the missing load alone keeps the card up.
    FLoadingScreen::Get().BeginFrame(Clock.Now + 5.0);
    EXPECT_TRUE(FLoadingScreen::Get().IsLoadingScreenShown());
    FLoadingScreen::Get().SetupLoadingScreen({nullptr, 0.0});
    EXPECT_FALSE(FLoadingScreen::Get().IsLoadingScreenShown()) << "no widget, no card";
}
