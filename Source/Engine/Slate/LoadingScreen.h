// The loading card of a level change: a widget shown above everything on the game viewport from the moment the
// game asks for it until the next map has loaded and a minimum time has passed, so that the player sees a card
// instead of the frozen last frame while the map loads. Game thread only.
#pragma once

#include <cstdint>
#include <memory>

class SWidget;

struct FLoadingScreenAttributes
{
    std::shared_ptr<SWidget> Widget;
    double MinimumLoadingScreenDisplayTime = 0.0; // seconds on the wall clock, >= 0
};

class FLoadingScreen
{
public:
    // Z-order of the card on the viewport layer: above every game widget.
    static constexpr std::int32_t CardZOrder = 1 << 20;

    static FLoadingScreen& Get();
    FLoadingScreen(const FLoadingScreen&) = delete;
    FLoadingScreen& operator=(const FLoadingScreen&) = delete;

    // Shows the card at once (replacing one still shown). Without a widget nothing is shown.
    void SetupLoadingScreen(const FLoadingScreenAttributes& Attributes);
    bool IsLoadingScreenShown() const { return Shown != nullptr; }

    // The next map has loaded (the engine's map-load event calls this).
    void NotifyMapLoaded();
    // The start of a frame at NowSeconds (the frame hook calls this): once the map has loaded and the minimum
    // time has passed, the card goes and this frame shows the new map.
    void BeginFrame(double NowSeconds);
    // Removes the card at once.
    void StopLoadingScreen();

private:
    FLoadingScreen() = default;
    void BindHooks();

    std::shared_ptr<SWidget> Shown;
    double ShownSince = 0.0;     // wall-clock seconds
    double MinimumSeconds = 0.0; // seconds
    bool bMapLoaded = false;
    bool bHooksBound = false; // bound once for the process
};
