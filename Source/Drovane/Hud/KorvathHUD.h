// The driving maps' heads-up display: once per rendered frame it copies the vehicle's data and draws the eight
// switchable panels and the free texts on a grid that scales with the canvas height. Game thread only.
#pragma once

#include "Drovane/Hud/KorvathHudFrame.h"
#include "Drovane/Hud/KorvathHudLayout.h"
#include "Drovane/Vehicle/KorvathDrawnTextsSource.h"
#include "Drovane/Vehicle/KorvathMotionPanelSource.h"
#include "Engine/Core/Color.h"
#include "Engine/Core/Json.h"
#include "Engine/Framework/HUD.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class UFont;

class AKorvathHUD : public AHUD, public IKorvathMotionPanelSource, public IKorvathDrawnTextsSource
{
    DROVANE_CLASS(AKorvathHUD, AHUD)

public:
    AKorvathHUD();

    // Draws nothing of its own without a canvas or when the owning pawn is not the vehicle.
    void DrawHUD() override;
    // Draws Frame's panels and free texts on Canvas (which must be set) in their fixed order.
    void DrawPanels(const FKorvathHudFrame& Frame);

    // Localises Text and draws it with a shadow at relative Size; a positive MaxWidth shrinks a longer text
    // uniformly to exactly that width.
    void DrawHudText(std::string_view Text, double X, double Y, double Size, const FLinearColor& Color,
                     double MaxWidth);
    // DrawHudText fitted to the column that X lies in.
    void DrawPanelText(std::string_view Text, double X, double Y, double Size, const FLinearColor& Color);

    // {"texts": [...]}: the texts of the last drawn frame, collected only with KorvathLocalizationDiagnostics.
    FJsonObject BuildDrawnTextsJson() const override;
    // The motion panel's placement counters and its last rectangle, all 0 before it was first drawn.
    FJsonObject BuildMotionPanelLayoutJson() const override;

    const UFont* TextFont = nullptr; // Roboto, shared by every HUD of the process
    // Localised texts of the current frame in drawing order, duplicates kept.
    std::vector<std::string> DrawnTexts;
    double MotionPanelLeft = 0.0;   // pixels, in the last frame that drew the motion panel
    double MotionPanelTop = 0.0;    // pixels
    double MotionPanelRight = 0.0;  // pixels
    double MotionPanelBottom = 0.0; // pixels
    double ViewportWidth = 0.0;     // pixels, canvas size in that frame
    double ViewportHeight = 0.0;    // pixels
    std::uint64_t MotionPanelFrames = 0;
    // Frames in which the motion panel overlapped the tyre or controls panel or left the canvas.
    std::uint64_t MotionPanelOverlapFrames = 0;

private:
    void DrawRect(const FLinearColor& Color, double X, double Y, double Width, double Height);

    void DrawExhibitionPanel(const FKorvathHudFrame& Frame);
    void DrawDrivingPanel(const FKorvathHudFrame& Frame);
    void DrawBrakesPanel(const FKorvathHudFrame& Frame);
    void DrawTiresPanel(const FKorvathHudFrame& Frame);
    void DrawControlsPanel(const FKorvathHudFrame& Frame);
    void DrawMotionPanel(const FKorvathHudFrame& Frame, double Top);
    void DrawThrustPanel(const FKorvathHudFrame& Frame, double Top);
    void DrawRcsPanel(const FKorvathHudFrame& Frame);
    void DrawFreeTexts(const FKorvathHudFrame& Frame);
    void CountMotionPanelPlacement(double Top);

    FKorvathHudLayout Layout;   // of the frame being drawn
    bool bCollectTexts = false; // KorvathLocalizationDiagnostics, read once when the HUD is made
};
