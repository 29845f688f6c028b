/*
 * Draws the driving HUD once per frame and records what was drawn. DrawHUD copies the values of
 * the vehicle and its environment into one frame record; DrawPanels then makes the grid, clears
 * the text list and calls the panel methods in a fixed order, so later ones lie on top. They draw
 * through DrawHudText, DrawPanelText and DrawRect, which need Canvas to be set and Layout to be
 * current. The two JSON methods report the collected texts and the motion panel's placement.
 */
#include "Drovane/Hud/KorvathHUD.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Hud/KorvathHudSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/SceneComponent.h"
#include "Engine/Slate/Canvas.h"
#include "Engine/Slate/CanvasItem.h"
#include "Engine/Slate/Font.h"

namespace
{
bool PanelOn(EKorvathHudPanel Panel)
{
    return IsHudPanelEnabled(static_cast<std::uint8_t>(Panel));
}

const UFont* FindHudFont()
{
    // The search runs once, when the first HUD is constructed; later HUDs reuse its result, even a
    // null one.
    static const UFont* Font = UFont::FindFont(UFont::EngineFontPath);
    return Font;
}

// Closed intervals: touching edges count as overlapping.
bool Intersects(double Left, double Top, double Right, double Bottom, double AreaLeft, double AreaTop, double AreaRight,
                double AreaBottom)
{
    return Left <= AreaRight && Right >= AreaLeft && Top <= AreaBottom && Bottom >= AreaTop;
}
} // namespace

AKorvathHUD::AKorvathHUD()
    : TextFont(FindHudFont()), bCollectTexts(FCommandLine::HasFlag("KorvathLocalizationDiagnostics"))
{
}

void AKorvathHUD::DrawHUD()
{
    AHUD::DrawHUD();
    // DrawPanels and the drawing helpers use Canvas unchecked, so this test must come first.
    // Returning here or below leaves DrawnTexts and the motion rectangle as the last drawn frame
    // left them.
    if (Canvas == nullptr)
    {
        return;
    }
    AKorvathVehicle* Vehicle = Cast<AKorvathVehicle>(GetOwningPawn());
    if (Vehicle == nullptr)
    {
        return;
    }

    FKorvathHudFrame Frame;
    Frame.State = Vehicle->GetStateSnapshot();
    Frame.Configuration = Vehicle->GetConfigurationSnapshot();
    Frame.RcsState = Vehicle->GetRcsState();
    Frame.RcsSettings = Vehicle->GetRcsSettings();
    Frame.AutoRollStatusText = Vehicle->BuildAutoRollStatusText(true);
    Frame.Motion = Vehicle->GetMotionSnapshot();
    Frame.bSettingsMenuOpen = Vehicle->bSettingsMenuOpen;
    Frame.bPaused = Vehicle->IsSimulationPaused();
    Frame.bGamepadConnected = Vehicle->bGamepadConnected;
    Frame.bWheelAndPedalsConnected = Vehicle->bWheelInUse;
    Frame.bTelemetryRecording = Vehicle->bTelemetryRecording;
    Frame.StatusMessage = Vehicle->StatusMessage;
    // Engine velocity is in centimetres per second: 250 becomes 2.5 m/s. The RCS panel shows this
    // value, while the motion panel's Vz comes from the motion snapshot.
    Frame.VerticalVelocity = Vehicle->GetVelocity().Z / 100.0;
    if (const AKorvathEnvironment* Environment = Vehicle->SceneController.Get())
    {
        Frame.bHasEnvironment = true;
        Frame.TrackDisplayName = Environment->GetTrackDisplayName();
        const USceneComponent* Root = Vehicle->GetRootComponent();
        Frame.SectorName =
            Environment->GetSectorNameAt(Root != nullptr ? Root->GetComponentLocation() : FVector::ZeroVector);
        Frame.Hour = Environment->GetHour();
    }
    DrawPanels(Frame);
}

void AKorvathHUD::DrawPanels(const FKorvathHudFrame& Frame)
{
    Layout = FKorvathHudLayout::Make(Canvas->SizeX, Canvas->SizeY);
    DrawnTexts.clear();

    // An open settings menu hides the brake, tyre, controls, motion and thrust panels; the other
    // three and the free texts stay.
    const bool bMenuClosed = !Frame.bSettingsMenuOpen;
    const bool bRcsInstalled = Frame.RcsSettings.Installed;
    if (PanelOn(EKorvathHudPanel::Exhibition))
    {
        DrawExhibitionPanel(Frame);
    }
    if (PanelOn(EKorvathHudPanel::Driving))
    {
        DrawDrivingPanel(Frame);
    }
    if (bMenuClosed && PanelOn(EKorvathHudPanel::Brakes))
    {
        DrawBrakesPanel(Frame);
    }
    if (bMenuClosed && PanelOn(EKorvathHudPanel::Tires))
    {
        DrawTiresPanel(Frame);
    }
    if (bMenuClosed && PanelOn(EKorvathHudPanel::Controls))
    {
        DrawControlsPanel(Frame);
    }
    const double MotionTop = Layout.MotionPanelTop();
    const bool bMotionDrawn = bMenuClosed && PanelOn(EKorvathHudPanel::Motion);
    if (bMotionDrawn)
    {
        DrawMotionPanel(Frame, MotionTop);
    }
    if (bRcsInstalled && bMenuClosed && PanelOn(EKorvathHudPanel::Thrust))
    {
        // Below a drawn motion panel the thrust panel moves down by that panel's 272 s plus a gap
        // of 18 s, at scale 1 from 318 to 608; otherwise it takes the motion panel's place.
        DrawThrustPanel(Frame, bMotionDrawn ? MotionTop + 290.0 * Layout.Scale : MotionTop);
    }
    if (bRcsInstalled && PanelOn(EKorvathHudPanel::Rcs))
    {
        DrawRcsPanel(Frame);
    }
    DrawFreeTexts(Frame);
}

void AKorvathHUD::DrawHudText(std::string_view Text, double X, double Y, double Size, const FLinearColor& Color,
                              double MaxWidth)
{
    std::string Shown = Localize(Text);
    const FSlateFontInfo Font(TextFont, static_cast<float>(HudFontSize(Size, Layout.Scale)));
    if (bCollectTexts)
    {
        // Copied before Shown is moved into the canvas item, after which its content can no longer
        // be relied on.
        DrawnTexts.push_back(Shown);
    }
    FCanvasTextItem Item(FVector2D(X, Y), std::move(Shown), Font, Color);
    if (MaxWidth > 0.0)
    {
        const double Measured = Canvas->StrLen(Font, Item.Text);
        if (Measured > MaxWidth)
        {
            // One factor for both axes keeps the letters' proportions: 400 pixels measured against
            // a limit of 326 gives 0.815. Measured exceeds a positive limit here, so the divisor
            // cannot be zero.
            Item.Scale = FVector2D(MaxWidth / Measured, MaxWidth / Measured);
        }
    }
    Item.EnableShadow(FLinearColor(0.0f, 0.0f, 0.0f, 0.6f), FVector2D(1.0, 1.0));
    Canvas->DrawItem(Item);
}

void AKorvathHUD::DrawPanelText(std::string_view Text, double X, double Y, double Size, const FLinearColor& Color)
{
    DrawHudText(Text, X, Y, Size, Color, Layout.ColumnMaxWidth(X));
}

void AKorvathHUD::DrawRect(const FLinearColor& Color, double X, double Y, double Width, double Height)
{
    Canvas->DrawRect(Color, X, Y, Width, Height);
}

void AKorvathHUD::CountMotionPanelPlacement(double Top)
{
    const double Scale = Layout.Scale;
    MotionPanelLeft = Layout.Right;
    MotionPanelTop = Top;
    MotionPanelRight = Layout.Right + Layout.Width;
    // Must match the height that DrawMotionPanel draws, or the overlap counts describe another
    // rectangle.
    MotionPanelBottom = Top + 272.0 * Scale;
    ViewportWidth = Layout.SizeX;
    ViewportHeight = Layout.SizeY;
    ++MotionPanelFrames;

    // Repeats the tyre panel's rectangle, 28 s to 300 s from the top; a switched-off panel is no
    // obstacle. On a canvas 1080 high the motion panel spans 318 to 590, clear of the tyres above
    // and of the controls from 896 down.
    const bool bOverTires = PanelOn(EKorvathHudPanel::Tires) &&
                            Intersects(MotionPanelLeft, MotionPanelTop, MotionPanelRight, MotionPanelBottom,
                                       Layout.Right, 28.0 * Scale, Layout.SizeX - 28.0 * Scale, 300.0 * Scale);
    const bool bOverControls =
        PanelOn(EKorvathHudPanel::Controls) &&
        Intersects(MotionPanelLeft, MotionPanelTop, MotionPanelRight, MotionPanelBottom, Layout.Right,
                   Layout.SizeY - 184.0 * Scale, Layout.SizeX - 28.0 * Scale, Layout.SizeY - 34.0 * Scale);
    // Strict comparisons: touching the canvas edge still counts as inside. A canvas narrower than
    // 388 s puts the left edge below 0.
    const bool bOutside = MotionPanelLeft < 0.0 || MotionPanelTop < 0.0 || MotionPanelRight > Layout.SizeX ||
                          MotionPanelBottom > Layout.SizeY;
    const bool bOverlap = bOverTires || bOverControls || bOutside;
    // A frame counts once, however many of the three conditions hold.
    if (bOverlap)
    {
        ++MotionPanelOverlapFrames;
    }
}

FJsonObject AKorvathHUD::BuildDrawnTextsJson() const
{
    std::vector<FJsonValue> Texts;
    Texts.reserve(DrawnTexts.size());
    for (const std::string& Text : DrawnTexts)
    {
        Texts.push_back(FJsonValue::MakeString(Text));
    }
    FJsonObject Result;
    Result.SetArrayField("texts", std::move(Texts));
    return Result;
}

FJsonObject AKorvathHUD::BuildMotionPanelLayoutJson() const
{
    FJsonObject Result;
    Result.SetUnsignedField("frames", MotionPanelFrames);
    Result.SetUnsignedField("overlapFrames", MotionPanelOverlapFrames);
    Result.SetNumberField("viewportWidth", ViewportWidth);
    Result.SetNumberField("viewportHeight", ViewportHeight);
    Result.SetNumberField("left", MotionPanelLeft);
    Result.SetNumberField("top", MotionPanelTop);
    Result.SetNumberField("right", MotionPanelRight);
    Result.SetNumberField("bottom", MotionPanelBottom);
    return Result;
}
