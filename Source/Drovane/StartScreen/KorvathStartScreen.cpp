/*
 * Draws the welcome screen and passes key and mouse presses to its controller. The picture, title
 * and capability lines fade in one after another, followed by a prompt, and a black cover fades
 * the screen out. Opacities and phase names are worked out from the clock when asked for, so no
 * tick is needed. Painting first stores the canvas placement and the picture's rectangle, because
 * the text drawing that follows reads both. Layout is in design units of 1920 x 1080.
 */
#include "Drovane/StartScreen/KorvathStartScreen.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/StartScreen/KorvathStartScreenCanvas.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/Texture2D.h"

#include <algorithm>

namespace
{
constexpr double FadeOutSeconds = 0.7;
// Equals the last end time in GetPhaseName, so the prompt appears as AwaitInput begins; change the
// two together.
constexpr double PromptSeconds = 7.0;
const FLinearColor CopyColour(0.98f, 0.94f, 0.83f, 1.0f);

// Eases in and out with zero slope at both ends. U must lie in [0, 1], which the callers ensure by
// clamping; 0.25 gives 0.0625 x 2.5 = 0.156.
double SmoothStep(double U)
{
    return U * U * (3.0 - 2.0 * U);
}

FSlateBrush MakeImageBrush(const UTexture2D* Texture, const FVector2D& DefaultSize)
{
    FSlateBrush Brush = FSlateBrush::FromTexture(Texture);
    // OnPaint divides by the image size, so a missing texture still needs a non-zero one.
    if (Texture == nullptr)
    {
        Brush.ImageSize = DefaultSize;
    }
    return Brush;
}

// Touching edges count as inside.
bool Inside(const FKorvathDesignRect& Inner, const FKorvathDesignRect& Outer)
{
    return Inner.X >= Outer.X && Inner.Y >= Outer.Y && Inner.X + Inner.Width <= Outer.X + Outer.Width &&
           Inner.Y + Inner.Height <= Outer.Y + Outer.Height;
}

void FillAllotted(const FGeometry& Allotted, FSlateWindowElementList& Out, std::int32_t Layer,
                  const FLinearColor& Colour)
{
    FSlateDrawElement::MakeBox(Out, Layer, Allotted.ToPaintGeometry(), FCoreStyle::GetBrush("WhiteBrush"), Colour);
}
} // namespace

void SKorvathStartScreen::Construct(const FArguments& Args)
{
    Owner = Args._Owner;
    bLoading = Args._bLoading;
    // Marks the timeline as not started: elapsed time reads 0 and the prompt stays hidden until a
    // real start time is set.
    TimelineStart = std::numeric_limits<double>::max();
    BackgroundBrush = MakeImageBrush(Args._Background, FVector2D(1920.0, 1080.0));
    TitleBrush = MakeImageBrush(Args._Title, FVector2D(900.0, 800.0));
    Capabilities = {Localize("Física configurable"), Localize("Tracción 4x4 4x2"),
                    Localize("Maniobras aéreas con RCS")};
    LoadingLabel = Localize("Cargando pista...");
    ContinuePrompt = Localize("Presioná cualquier tecla para continuar...");
    // The opacities change with time alone, so the widget must be repainted rather than served
    // from a cached drawing.
    ForceVolatile(true);
    SetCanTick(false);
}

double SKorvathStartScreen::TimelineSeconds() const
{
    // The "not started" start lies in the future, which clamps to 0 without overflowing.
    return std::max(0.0, StartScreenNow() - TimelineStart);
}

double SKorvathStartScreen::GetPhaseOpacity(double Offset) const
{
    if (bLoading)
    {
        return 0.0;
    }
    // Offset is the second at which a one-second fade begins. The title uses 2, so at 2.5 s it is
    // at 0.5, and from 3 s on it is fully opaque.
    return SmoothStep(std::clamp(TimelineSeconds() - Offset, 0.0, 1.0));
}

// The opacity of the whole screen, which OnPaint turns into a black cover of one minus this value.
// Loading gives 0, a full cover; 0.35 s into the fade-out gives 0.5.
double SKorvathStartScreen::GetFadeOutOpacity() const
{
    if (bLoading)
    {
        return 0.0;
    }
    if (!bFadingOut)
    {
        return 1.0;
    }
    return 1.0 - SmoothStep(std::clamp((StartScreenNow() - FadeStart) / FadeOutSeconds, 0.0, 1.0));
}

const char* SKorvathStartScreen::GetPhaseName() const
{
    if (bLoading)
    {
        return "Loading";
    }
    if (bFadingOut)
    {
        return "FadeOut";
    }
    const double T = TimelineSeconds();
    // End times are exclusive and must ascend, as the first one above T wins: 2.4 gives TitleFade.
    // The fades start at 0, 2 and 4, the offsets OnPaint passes to GetPhaseOpacity.
    static constexpr std::pair<double, const char*> Phases[] = {
        {1.0, "BackgroundFade"}, {2.0, "BackgroundHold"},   {3.0, "TitleFade"},
        {4.0, "TitleHold"},      {5.0, "CapabilitiesFade"}, {7.0, "CapabilitiesHold"},
    };
    for (const auto& [End, Name] : Phases)
    {
        if (T < End)
        {
            return Name;
        }
    }
    return "AwaitInput";
}

FVector2D SKorvathStartScreen::ComputeDesiredSize(float) const
{
    return FVector2D(FKorvathStartScreenCanvas::DesignWidth, FKorvathStartScreenCanvas::DesignHeight);
}

// Draws the text over a dark shadow on two layers. Layer enters as the shadow's layer and leaves
// as the text's, so the caller raises it before drawing more. X is the left edge, or the middle
// when bCentred is set. The returned rectangle leaves out the shadow.
FKorvathDesignRect SKorvathStartScreen::DrawShadowedText(const FGeometry& Allotted, FSlateWindowElementList& Out,
                                                         std::int32_t& Layer, const std::string& Text, double X,
                                                         double Y, double Size, const FLinearColor& Colour,
                                                         bool bCentred, bool bBold) const
{
    const FVector2D Measured = MeasureStartScreenText(Text, Size, bBold);
    if (bCentred)
    {
        X -= Measured.X / 2.0;
    }
    const FKorvathDesignRect& Picture = BackgroundRect;
    // The extra 1 and 2 are the shadow's offset. The flag is only ever cleared here, so one line
    // that sticks out marks the whole paint.
    if (!(X >= Picture.X && Y >= Picture.Y && X + Measured.X + 1.0 <= Picture.X + Picture.Width &&
          Y + Measured.Y + 2.0 <= Picture.Y + Picture.Height))
    {
        bCopyFitsViewport = false;
    }
    const FKorvathStartScreenCanvas Canvas{CanvasScale, CanvasOffset};
    const FSlateFontInfo Font = StartScreenFont(Size, bBold);
    // The shadow's opacity follows the text's, so both fade together: text at 0.5 has a shadow at
    // 0.4.
    FSlateDrawElement::MakeText(Out, Layer, Canvas.PaintGeometry(Allotted, FVector2D(X + 1.0, Y + 2.0), Measured), Text,
                                Font, FLinearColor(0.0f, 0.0f, 0.0f, 0.8f * Colour.A));
    ++Layer;
    FSlateDrawElement::MakeText(Out, Layer, Canvas.PaintGeometry(Allotted, FVector2D(X, Y), Measured), Text, Font,
                                Colour);
    return FKorvathDesignRect{X, Y, Measured.X, Measured.Y};
}

std::int32_t SKorvathStartScreen::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                                          std::int32_t LayerId, bool) const
{
    const FKorvathStartScreenCanvas Canvas = FKorvathStartScreenCanvas::Fit(AllottedGeometry.GetLocalSize());
    // Kept for DrawShadowedText, which rebuilds the same canvas from these two values.
    CanvasScale = Canvas.Scale;
    CanvasOffset = Canvas.Offset;
    std::int32_t Layer = LayerId;
    FillAllotted(AllottedGeometry, OutDrawElements, Layer, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));

    const FVector2D Picture = BackgroundBrush.ImageSize;
    // The smaller ratio shows the whole picture without distortion. A 1600 x 1200 image gets
    // min(1.2, 0.9) = 0.9, so it becomes 1440 x 1080 with 240 free on each side.
    const double Fit = std::min(1920.0 / Picture.X, 1080.0 / Picture.Y);
    BackgroundRect = {(1920.0 - Picture.X * Fit) / 2.0, (1080.0 - Picture.Y * Fit) / 2.0, Picture.X * Fit,
                      Picture.Y * Fit};
    // A missing texture is not drawn (it would be a white box), but its default size still places the copy.
    if (BackgroundBrush.GetResourceObject() != nullptr)
    {
        FSlateDrawElement::MakeBox(OutDrawElements, ++Layer,
                                   Canvas.PaintGeometry(AllottedGeometry, FVector2D(BackgroundRect.X, BackgroundRect.Y),
                                                        FVector2D(BackgroundRect.Width, BackgroundRect.Height)),
                                   &BackgroundBrush,
                                   FLinearColor(1.0f, 1.0f, 1.0f, static_cast<float>(GetPhaseOpacity(0.0))));
    }

    const double TitleWidth = BackgroundRect.Width / 2.0;
    // Fills the right half of the picture's width and takes its height from the image's
    // proportions: 900 x 800 at 960 wide is 853.3 high.
    TitleRect = {BackgroundRect.X + BackgroundRect.Width / 2.0, BackgroundRect.Y + 40.0, TitleWidth,
                 TitleWidth * (TitleBrush.ImageSize.Y / TitleBrush.ImageSize.X)};
    if (TitleBrush.GetResourceObject() != nullptr)
    {
        FSlateDrawElement::MakeBox(OutDrawElements, ++Layer,
                                   Canvas.PaintGeometry(AllottedGeometry, FVector2D(TitleRect.X, TitleRect.Y),
                                                        FVector2D(TitleRect.Width, TitleRect.Height)),
                                   &TitleBrush,
                                   FLinearColor(1.0f, 1.0f, 1.0f, static_cast<float>(GetPhaseOpacity(2.0))));
    }
    // Starts a new verdict for this paint. It must come before the text, which can only turn it
    // false.
    bCopyFitsViewport = Inside(TitleRect, BackgroundRect);

    FLinearColor CapabilityColour = CopyColour;
    CapabilityColour.A = static_cast<float>(GetPhaseOpacity(4.0));
    const double LinesX = BackgroundRect.X + 48.0;
    const double LinesY = BackgroundRect.Y + BackgroundRect.Height - 240.0;
    double WidestLine = 0.0;
    double LastLineHeight = 0.0;
    for (std::size_t I = 0; I < Capabilities.size(); ++I)
    {
        ++Layer;
        const FKorvathDesignRect Line =
            DrawShadowedText(AllottedGeometry, OutDrawElements, Layer, Capabilities[I], LinesX,
                             LinesY + 48.0 * static_cast<double>(I), 27.0, CapabilityColour, false, true);
        WidestLine = std::max(WidestLine, Line.Width);
        LastLineHeight = Line.Height;
    }
    // 96 is two line steps of 48, the distance from the first line to the third, so it depends on
    // there being three capabilities.
    CapabilitiesRect = {LinesX, LinesY, WidestLine, 96.0 + LastLineHeight};

    if (!bLoading && StartScreenNow() - TimelineStart >= PromptSeconds)
    {
        ++Layer;
        PromptRect = DrawShadowedText(AllottedGeometry, OutDrawElements, Layer, ContinuePrompt,
                                      BackgroundRect.X + BackgroundRect.Width / 2.0,
                                      BackgroundRect.Y + BackgroundRect.Height - 150.0, 22.0, CopyColour, true, false);
    }

    const double FadeOpacity = GetFadeOutOpacity();
    // Drawn after the pictures and copy so that it covers them.
    if (FadeOpacity < 1.0)
    {
        FillAllotted(AllottedGeometry, OutDrawElements, ++Layer,
                     FLinearColor(0.0f, 0.0f, 0.0f, static_cast<float>(1.0 - FadeOpacity)));
    }

    // Comes after the cover, which is fully black while loading and would hide the label.
    if (bLoading)
    {
        ++Layer;
        DrawShadowedText(AllottedGeometry, OutDrawElements, Layer, LoadingLabel, 960.0, 1010.0, 22.0, CopyColour, true,
                         false);
    }
    return Layer;
}

void SKorvathStartScreen::Continue(const FKey& Key)
{
    // Without a live controller the press is dropped.
    if (AKorvathStartScreenController* Controller = Owner.Get())
    {
        Controller->ContinueFromWelcome(Key.GetName());
    }
}

FReply SKorvathStartScreen::OnKeyDown(const FGeometry&, const FKeyEvent& KeyEvent)
{
    // Auto-repeat is ignored so that a held key continues only once, yet the event is still
    // reported as handled.
    if (!KeyEvent.IsRepeat() && Owner.IsValid())
    {
        PressedKey = KeyEvent.GetKey();
        Continue(KeyEvent.GetKey());
    }
    return FReply::Handled();
}

FReply SKorvathStartScreen::OnKeyUp(const FGeometry&, const FKeyEvent& KeyEvent)
{
    // Only the latest pressed key is remembered. If A is held and B is pressed, releasing A
    // changes nothing and releasing B clears it.
    if (PressedKey.IsValid() && KeyEvent.GetKey() == PressedKey)
    {
        PressedKey = FKey();
    }
    return FReply::Handled();
}

FReply SKorvathStartScreen::OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent)
{
    // Mouse buttons share PressedKey with the keyboard, so a click replaces a key that is still
    // held.
    PressedKey = MouseEvent.GetEffectingButton();
    Continue(MouseEvent.GetEffectingButton());
    return FReply::Handled();
}

FReply SKorvathStartScreen::OnMouseButtonUp(const FGeometry&, const FPointerEvent& MouseEvent)
{
    // Releasing a button other than the remembered one leaves PressedKey as it is.
    if (PressedKey.IsValid() && MouseEvent.GetEffectingButton() == PressedKey)
    {
        PressedKey = FKey();
    }
    return FReply::Handled();
}
