/*
 * Draws one card per catalogue track and turns keys, the left stick and the mouse into a selected
 * card, which is handed to the owning controller as a track id. Construct starts a short input
 * delay and remembers a key to ignore; the handlers refuse presses until both have passed.
 * Painting and hit testing share one layout in a 1920 by 1080 design space, which OnPaint fits to
 * the widget. OnPaint must store the scale and offset before its drawing helpers run, since they
 * read both from the widget.
 */
#include "Drovane/StartScreen/KorvathTrackSelection.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Session/KorvathTrackCatalog.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/StartScreen/KorvathStartScreenCanvas.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/SlateApplication.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace
{
constexpr double InputDelaySeconds = 0.25;
// The space between the two limits keeps a trembling stick quiet: a move needs more than 0.6, and
// the next one needs both axes back under 0.25 first.
constexpr float StickDeadZone = 0.25f;
constexpr float StickPush = 0.6f;
const FLinearColor Bright(0.96f, 0.97f, 0.95f, 1.0f);
const FLinearColor Muted(0.62f, 0.7f, 0.75f, 1.0f);
const FLinearColor Accent(0.2f, 0.85f, 0.73f, 1.0f);

bool IsOneOf(const FKey& Key, std::initializer_list<const char*> Names)
{
    return std::any_of(Names.begin(), Names.end(), [&Key](const char* Name) { return Key == FKey(Name); });
}

std::int32_t TrackCount()
{
    return static_cast<std::int32_t>(GetTrackCatalog().size());
}

// The description's words: split at spaces, empty pieces dropped.
std::vector<std::string> SplitWords(const std::string& Text)
{
    std::vector<std::string> Words;
    std::istringstream Stream(Text);
    for (std::string Word; std::getline(Stream, Word, ' ');)
    {
        if (!Word.empty())
        {
            Words.push_back(Word);
        }
    }
    return Words;
}
} // namespace

// Shares the 1690 units between side margins of 115 (1920 - 2 * 115) among the cards and their
// gaps, so the last card ends at 1805 for any number of cards. One card takes all 1690; Count has
// to be at least 1 for a usable width.
double SKorvathTrackSelection::CardWidth(std::int32_t Count)
{
    return (1690.0 - CardGap * (Count - 1)) / Count;
}

double SKorvathTrackSelection::CardLeft(std::int32_t Index, std::int32_t Count)
{
    return 115.0 + Index * (CardWidth(Count) + CardGap);
}

void SKorvathTrackSelection::Construct(const FArguments& Args)
{
    Owner = Args._Owner;
    SelectionError = Args._Message;
    IgnoredKey = Args._IgnoredKey;
    ConstructTime = StartScreenNow();
    // Taken now so that the first mouse event of a cursor at rest shows no travel and leaves the
    // selection alone.
    LastCursorPosition = FSlateApplication::Get().GetCursorPos();
    SelectedIndex = 0;
    const std::vector<FKorvathTrackDefinition>& Catalog = GetTrackCatalog();
    for (std::size_t I = 0; I < Catalog.size(); ++I)
    {
        if (KorvathText::EqualsIgnoreCase(Catalog[I].Id, Args._InitialTrackId))
        {
            SelectedIndex = static_cast<std::int32_t>(I);
            break;
        }
    }
    // A volatile widget is painted anew each frame instead of from a cache, so changes made
    // without Invalidate, such as those in OnMouseMove, still show.
    ForceVolatile(true);
    SetCanTick(false);
}

bool SKorvathTrackSelection::IsInputReady() const
{
    return StartScreenNow() - ConstructTime >= InputDelaySeconds;
}

// Takes a point in design units, not screen units. Edges count as inside; a point in a gap or
// above or below the cards gives -1.
std::int32_t SKorvathTrackSelection::HitTestCard(const FVector2D& DesignPoint) const
{
    const std::int32_t Count = TrackCount();
    for (std::int32_t I = 0; I < Count; ++I)
    {
        const double Left = CardLeft(I, Count);
        if (DesignPoint.X >= Left && DesignPoint.X <= Left + CardWidth(Count) && DesignPoint.Y >= CardTop &&
            DesignPoint.Y <= CardBottom)
        {
            return I;
        }
    }
    return -1;
}

void SKorvathTrackSelection::MoveSelection(std::int32_t Delta)
{
    const std::int32_t Count = TrackCount();
    // Wraps at both ends: with 3 tracks, index 0 and Delta -1 give (3 + 0 - 1) % 3 = 2, the last
    // card. The second modulo keeps larger negative steps in range. The catalogue must not be
    // empty, as Count is the divisor.
    SelectedIndex = ((Count + SelectedIndex + Delta) % Count + Count) % Count;
    // Counts the cursor's present place as seen, so a mouse at rest over another card does not
    // take the selection back.
    LastCursorPosition = FSlateApplication::Get().GetCursorPos();
    Invalidate();
}

void SKorvathTrackSelection::ConfirmSelection()
{
    if (AKorvathStartScreenController* Controller = Owner.Get())
    {
        Controller->SelectTrack(GetSelectedTrackId());
    }
}

std::string SKorvathTrackSelection::GetSelectedTrackId() const
{
    const std::vector<FKorvathTrackDefinition>& Catalog = GetTrackCatalog();
    return SelectedIndex >= 0 && SelectedIndex < std::ssize(Catalog) ? Catalog[SelectedIndex].Id : std::string();
}

void SKorvathTrackSelection::GoBack()
{
    if (AKorvathStartScreenController* Controller = Owner.Get())
    {
        Controller->ShowWelcome();
    }
}

FVector2D SKorvathTrackSelection::ComputeDesiredSize(float) const
{
    return FVector2D(FKorvathStartScreenCanvas::DesignWidth, FKorvathStartScreenCanvas::DesignHeight);
}

FReply SKorvathTrackSelection::OnKeyDown(const FGeometry&, const FKeyEvent& KeyEvent)
{
    const FKey& Key = KeyEvent.GetKey();
    // Refused presses are swallowed, not passed on. The ignored key stays refused until its
    // release, so a press begun before the selector opened cannot confirm a track.
    if (KeyEvent.IsRepeat() || bLoading || !IsInputReady() || (IgnoredKey.IsValid() && Key == IgnoredKey))
    {
        return FReply::Handled();
    }
    if (IsOneOf(Key, {"Left", "Up", "A", "W", "Gamepad_DPad_Left", "Gamepad_DPad_Up"}))
    {
        MoveSelection(-1);
    }
    else if (IsOneOf(Key, {"Right", "Down", "D", "S", "Gamepad_DPad_Right", "Gamepad_DPad_Down"}))
    {
        MoveSelection(+1);
    }
    else if (IsOneOf(Key, {"Enter", "SpaceBar", "Gamepad_FaceButton_Bottom", "Gamepad_Special_Right"}))
    {
        ConfirmSelection();
    }
    else if (IsOneOf(Key, {"Escape", "Gamepad_FaceButton_Right"}))
    {
        GoBack();
    }
    return FReply::Handled();
}

FReply SKorvathTrackSelection::OnKeyUp(const FGeometry&, const FKeyEvent& KeyEvent)
{
    // The release ends the ignoring, so the next press of the same key counts.
    if (IgnoredKey.IsValid() && KeyEvent.GetKey() == IgnoredKey)
    {
        IgnoredKey = FKey();
    }
    return FReply::Handled();
}

FReply SKorvathTrackSelection::OnAnalogValueChanged(const FGeometry&, const FAnalogInputEvent& Event)
{
    const bool bHorizontal = Event.GetKey() == FKey("Gamepad_LeftX");
    if (!bHorizontal && !(Event.GetKey() == FKey("Gamepad_LeftY")))
    {
        return FReply::Unhandled();
    }
    const float Value = Event.GetAnalogValue();
    (bHorizontal ? StickX : StickY) = Value;
    // Both stored axes have to be near the centre: a neutral report for Y while X is still at 0.85
    // does not arm the next move.
    if (std::fabs(StickX) < StickDeadZone && std::fabs(StickY) < StickDeadZone)
    {
        bStickCentred = true;
    }
    else if (bStickCentred && std::fabs(Value) > StickPush && IsInputReady() && !bLoading)
    {
        // Up reads positive on the vertical axis, so stick down moves forward as the Down key does.
        MoveSelection((bHorizontal ? Value > 0.0f : Value < 0.0f) ? +1 : -1);
        // One push gives one move. X values of 0.7, 0.9, 0.4 and 0.7 after centring move the
        // selection once, since 0.4 is not under the dead zone.
        bStickCentred = false;
    }
    return FReply::Handled();
}

FReply SKorvathTrackSelection::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
    const FKey LeftButton("LeftMouseButton");
    if (!(MouseEvent.GetEffectingButton() == LeftButton) || bLoading || !IsInputReady() ||
        (IgnoredKey.IsValid() && IgnoredKey == LeftButton))
    {
        return FReply::Handled();
    }
    const FVector2D Point = ScreenToDesign(MyGeometry, MouseEvent);
    const std::int32_t Card = HitTestCard(Point);
    if (Card >= 0)
    {
        SelectedIndex = Card;
        ConfirmSelection();
    }
    else if (Point.X >= 115.0 && Point.X <= 520.0 && Point.Y >= 955.0 && Point.Y <= 1025.0)
    {
        // The bounds repeat the back button that OnPaint draws at 115, 955 with a size of 405 by
        // 70; the two have to change together.
        GoBack();
    }
    return FReply::Handled();
}

FReply SKorvathTrackSelection::OnMouseButtonUp(const FGeometry&, const FPointerEvent& MouseEvent)
{
    if (IgnoredKey.IsValid() && MouseEvent.GetEffectingButton() == IgnoredKey)
    {
        IgnoredKey = FKey();
    }
    return FReply::Handled();
}

FReply SKorvathTrackSelection::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
    const FVector2D Delta = MouseEvent.GetCursorDelta();
    const FVector2D Position = MouseEvent.GetScreenSpacePosition();
    const FVector2D Travel = Position - LastCursorPosition;
    // A vector's product with itself is its squared length, so both the event's delta and the
    // travel since the last known position must exceed half a unit. A mouse event without real
    // movement then cannot override a choice made by key or stick.
    const bool bMoved = (Delta | Delta) > 0.25 && (Travel | Travel) > 0.25;
    LastCursorPosition = Position;
    if (bMoved && !bLoading)
    {
        const std::int32_t Card = HitTestCard(ScreenToDesign(MyGeometry, MouseEvent));
        if (Card >= 0)
        {
            SelectedIndex = Card;
        }
    }
    return FReply::Handled();
}

FVector2D SKorvathTrackSelection::DrawFittedText(const FGeometry& Allotted, FSlateWindowElementList& Out,
                                                 std::int32_t& Layer, const std::string& Text, double X, double Y,
                                                 double Size, const FLinearColor& Colour, bool bCentred, bool bBold,
                                                 double MaxWidth) const
{
    FVector2D Measured = MeasureStartScreenText(Text, Size, bBold);
    if (MaxWidth < Measured.X)
    {
        // Shrinks in proportion to the excess and rounds down: size 31 at a width of 250 with room
        // for 200 gives 24.8, so 24. The size stops at 12, where the text may still be wider than
        // MaxWidth.
        Size = std::max(12.0, std::floor(Size * MaxWidth / Measured.X));
        Measured = MeasureStartScreenText(Text, Size, bBold);
    }
    if (bCentred)
    {
        X -= Measured.X / 2.0;
    }
    // Allows one unit beyond the 1920 by 1080 canvas. The flag is only cleared here, so one text
    // outside marks the whole paint.
    if (!(X >= 0.0 && Y >= 0.0 && X + Measured.X <= 1921.0 && Y + Measured.Y <= 1081.0))
    {
        bCopyFitsViewport = false;
    }
    const FKorvathStartScreenCanvas Canvas{PaintScale, PaintOffset};
    FSlateDrawElement::MakeText(Out, ++Layer, Canvas.PaintGeometry(Allotted, FVector2D(X, Y), Measured), Text,
                                StartScreenFont(Size, bBold), Colour);
    return Measured;
}

void SKorvathTrackSelection::DrawRouteSchematic(const FGeometry& Allotted, FSlateWindowElementList& Out,
                                                std::int32_t& Layer, std::int32_t Index, bool bSelected) const
{
    const FKorvathCourseLayout* Layout = FindCourseLayout(GetTrackCatalog()[static_cast<std::size_t>(Index)].Id);
    if (Layout == nullptr)
    {
        return;
    }
    const FKorvathCenterline& Points = GetCourseCenterline(*Layout);
    if (Points.size() < 2)
    {
        return;
    }
    const std::int32_t Count = TrackCount();
    const double Width = CardWidth(Count);
    const double CentreX = CardLeft(Index, Count) + Width / 2.0;
    // The smaller ratio keeps the route's proportions and fits it both ways. On a card 528 wide, a
    // course of 400 by 200 gets min(400 / 400, 247 / 200) = 1.0. This leaves at least 64 to each
    // side of the card and 24 above and below within the 295 high frame.
    const double Scale =
        std::min((Width - 128.0) / (Layout->MaxX - Layout->MinX), 247.0 / (Layout->MaxY - Layout->MinY));
    const double MidX = (Layout->MinX + Layout->MaxX) / 2.0;
    const double MidY = (Layout->MinY + Layout->MaxY) / 2.0;
    // The frame's middle is 275 + 295 / 2 = 422.5; the course's Y is subtracted because Y grows
    // downwards on the screen.
    const auto Project = [&](std::size_t I)
    { return FVector2D(CentreX + (Points[I].X - MidX) * Scale, 422.5 - (Points[I].Y - MidY) * Scale); };

    const FKorvathStartScreenCanvas Canvas{PaintScale, PaintOffset};
    const FPaintGeometry CanvasGeometry = Canvas.PaintGeometry(Allotted, FVector2D(), FVector2D(1920.0, 1080.0));
    const FLinearColor RouteColour = bSelected ? Accent : FLinearColor(0.4f, 0.65f, 0.68f, 1.0f);
    std::vector<FVector2D> Pending;
    // Draws the collected run as a wide dark line with a narrow coloured one on top, then empties
    // it. A run of fewer than two points draws nothing.
    const auto Flush = [&]()
    {
        if (Pending.size() >= 2)
        {
            FSlateDrawElement::MakeLines(Out, ++Layer, CanvasGeometry, Pending, FLinearColor(0.1f, 0.27f, 0.3f, 1.0f),
                                         true, 11.0f);
            FSlateDrawElement::MakeLines(Out, ++Layer, CanvasGeometry, Pending, RouteColour, true, 3.0f);
        }
        Pending.clear();
    };
    for (std::size_t S = 0; S + 1 < Points.size(); ++S)
    {
        if (IsJumpGapSegment(*Layout, static_cast<std::int32_t>(S)))
        {
            // The road so far has to be drawn before the gap, or the next run would join on to it
            // and bridge the jump with a solid line.
            Flush();
            const FVector2D From = Project(S);
            const FVector2D Step = (Project(S + 1) - From) / 6.0;
            // Dashes cover sixths 0-1, 2-3 and 4-5 of the gap; the others stay open.
            for (int M = 0; M <= 4; M += 2)
            {
                FSlateDrawElement::MakeLines(Out, ++Layer, CanvasGeometry, {From + Step * M, From + Step * (M + 1)},
                                             FLinearColor(1.0f, 0.68f, 0.2f, 1.0f), true, 2.0f);
            }
            continue;
        }
        if (Pending.empty())
        {
            // A new run needs its first point too; after that each segment adds only its far end.
            Pending.push_back(Project(S));
        }
        Pending.push_back(Project(S + 1));
    }
    Flush();
    const FVector2D Start = Project(0);
    FSlateDrawElement::MakeBox(Out, ++Layer,
                               Canvas.PaintGeometry(Allotted, Start - FVector2D(5.0, 5.0), FVector2D(10.0, 10.0)),
                               FCoreStyle::GetBrush("WhiteBrush"), FLinearColor(1.0f, 0.78f, 0.28f, 1.0f));
}

std::int32_t SKorvathTrackSelection::OnPaint(const FGeometry& AllottedGeometry,
                                             FSlateWindowElementList& OutDrawElements, std::int32_t LayerId, bool) const
{
    const FKorvathStartScreenCanvas Canvas = FKorvathStartScreenCanvas::Fit(AllottedGeometry.GetLocalSize());
    PaintScale = Canvas.Scale;
    PaintOffset = Canvas.Offset;
    // Reset for each paint, since DrawFittedText can only clear it.
    bCopyFitsViewport = true;
    std::int32_t Layer = LayerId;
    const FSlateBrush* White = FCoreStyle::GetBrush("WhiteBrush");
    const auto Rect = [&](double X, double Y, double W, double H, const FLinearColor& Colour)
    {
        FSlateDrawElement::MakeBox(OutDrawElements, ++Layer,
                                   Canvas.PaintGeometry(AllottedGeometry, FVector2D(X, Y), FVector2D(W, H)), White,
                                   Colour);
    };
    const auto Text = [&](const std::string& String, double X, double Y, double Size, const FLinearColor& Colour,
                          bool bCentred, bool bBold, double MaxWidth) {
        DrawFittedText(AllottedGeometry, OutDrawElements, Layer, String, X, Y, Size, Colour, bCentred, bBold, MaxWidth);
    };

    // Covers the whole widget rather than the fitted canvas, so any strips left around the canvas
    // are filled too.
    FSlateDrawElement::MakeBox(OutDrawElements, Layer, AllottedGeometry.ToPaintGeometry(), White,
                               FLinearColor(0.012f, 0.022f, 0.032f, 1.0f));
    Text(Localize("ELEGÍ TU PISTA"), 115.0, 90.0, 46.0, Bright, false, true, 1700.0);
    Text(Localize("Seleccioná un escenario para empezar a conducir."), 115.0, 163.0, 25.0, Muted, false, false, 1700.0);

    const std::vector<FKorvathTrackDefinition>& Catalog = GetTrackCatalog();
    const std::int32_t Count = TrackCount();
    const double Width = CardWidth(Count);
    for (std::int32_t I = 0; I < Count; ++I)
    {
        const FKorvathTrackDefinition& Track = Catalog[static_cast<std::size_t>(I)];
        const bool bSelected = I == SelectedIndex;
        const double Left = CardLeft(I, Count);
        Rect(Left - 3.0, 247.0, Width + 6.0, 606.0, bSelected ? Accent : FLinearColor(0.11f, 0.17f, 0.2f, 1.0f));
        Rect(Left, 250.0, Width, 600.0, FLinearColor(0.025f, 0.043f, 0.057f, 1.0f));
        Rect(Left + 26.0, 275.0, Width - 52.0, 295.0, FLinearColor(0.044f, 0.07f, 0.083f, 1.0f));
        const FLinearColor Grid(0.075f, 0.105f, 0.115f, 1.0f);
        // Six lines cut the frame into seven columns, and the three below into four rows of 295 /
        // 4 = 73.75.
        for (int J = 1; J <= 6; ++J)
        {
            Rect(Left + 26.0 + J * (Width - 52.0) / 7.0, 275.0, 1.0, 295.0, Grid);
        }
        for (int K = 1; K <= 3; ++K)
        {
            Rect(Left + 26.0, 275.0 + 73.75 * K, Width - 52.0, 1.0, Grid);
        }
        DrawRouteSchematic(AllottedGeometry, OutDrawElements, Layer, I, bSelected);
        Text(Localize("Esquema de la pista"), Left + 44.0, 290.0, 16.0, Muted, false, false, 1700.0);
        Text(Localize(Track.DisplayName), Left + 30.0, 595.0, 31.0, Bright, false, true, Width - 60.0);

        // Lines are fitted to the card, not to the canvas, so that a long translated word stays on its card.
        const double LineWidth = Width - 64.0;
        std::int32_t LineIndex = 0;
        std::string Line;
        const auto DrawLine = [&]()
        {
            Text(Line, Left + 30.0, 655.0 + 34.0 * LineIndex, 23.0, Muted, false, false, LineWidth);
            ++LineIndex;
        };
        for (const std::string& Word : SplitWords(Localize(Track.Description)))
        {
            const std::string Grown = Line.empty() ? Word : Line + " " + Word;
            // Words are added until the next would pass the width. A single word that is too wide
            // is not broken but left to DrawFittedText to shrink.
            if (!Line.empty() && MeasureStartScreenText(Grown, 23.0, false).X > LineWidth)
            {
                DrawLine();
                Line = Word;
            }
            else
            {
                Line = Grown;
            }
        }
        // The loop draws a line only when the next one begins, so the last is still waiting here.
        DrawLine();

        Rect(Left + 28.0, 770.0, Width - 56.0, 54.0,
             bSelected ? FLinearColor(0.08f, 0.31f, 0.28f, 1.0f) : FLinearColor(0.06f, 0.1f, 0.13f, 1.0f));
        Text(Localize(bLoading && bSelected ? "Cargando pista..." : "Conducir en esta pista"), Left + Width / 2.0,
             783.0, 23.0, bSelected ? Accent : Bright, true, true, Width - 70.0);
    }

    if (!SelectionError.empty())
    {
        Text(Localize(SelectionError), 960.0, 882.0, 22.0, FLinearColor(1.0f, 0.58f, 0.38f, 1.0f), true, false, 1680.0);
    }
    Rect(115.0, 955.0, 405.0, 70.0, FLinearColor(0.05f, 0.09f, 0.12f, 1.0f));
    Text(Localize("Volver a la bienvenida"), 317.5, 976.0, 22.0, Bright, true, false, 1700.0);
    Text(Localize("Flechas / cruceta: elegir · Enter / A: conducir · Esc / B: volver"), 1180.0, 985.0, 19.0, Muted,
         true, false, 1150.0);
    // The highest layer used, so that what is painted afterwards can be put on top.
    return Layer;
}
