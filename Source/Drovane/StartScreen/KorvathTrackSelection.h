// The track selector of the start map: one card per catalogue track with its route schematic, name, description
// and drive button, a back button and a hint line; keyboard, gamepad and mouse select and confirm, and the
// controller is told. Draws and hit-tests on the start-screen design canvas.
#pragma once

#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Engine/Framework/Key.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Slate/CompoundWidget.h"

#include <cstdint>
#include <string>

class SKorvathTrackSelection : public SCompoundWidget
{
    DROVANE_WIDGET(SKorvathTrackSelection)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        TWeakObjectPtr<AKorvathStartScreenController> _Owner;
        std::string _InitialTrackId;
        std::string _Message;
        FKey _IgnoredKey;
        FArguments& Owner(AKorvathStartScreenController* Value)
        {
            _Owner = Value;
            return Me();
        }
        FArguments& InitialTrackId(std::string Value)
        {
            _InitialTrackId = std::move(Value);
            return Me();
        }
        FArguments& Message(std::string Value)
        {
            _Message = std::move(Value);
            return Me();
        }
        FArguments& IgnoredKey(FKey Value)
        {
            _IgnoredKey = std::move(Value);
            return Me();
        }
    };

    // Card geometry on the design canvas.
    static constexpr double CardTop = 250.0;    // design units
    static constexpr double CardBottom = 850.0; // design units
    static constexpr double CardGap = 32.0;     // design units between cards
    // Width of each of Count cards (Count > 0), and the left edge of card Index.
    static double CardWidth(std::int32_t Count);
    static double CardLeft(std::int32_t Index, std::int32_t Count);

    void Construct(const FArguments& Args);

    // Input acts from 0.25 s after construction on.
    bool IsInputReady() const;
    // The first card whose span holds DesignPoint (edges included), else -1.
    std::int32_t HitTestCard(const FVector2D& DesignPoint) const;
    // Moves the selection by Delta cards, wrapping; the cursor's current position no longer counts as a move.
    void MoveSelection(std::int32_t Delta);
    // Hands the selected track's id to the controller.
    void ConfirmSelection();
    // The catalogue id of the selected card; "" when the selection lies outside the catalogue.
    std::string GetSelectedTrackId() const;

    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    bool SupportsKeyboardFocus() const override { return true; }
    FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    FReply OnAnalogValueChanged(const FGeometry& MyGeometry, const FAnalogInputEvent& Event) override;
    FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

    TWeakObjectPtr<AKorvathStartScreenController> Owner;
    // The error line under the cards (Spanish source text; localised when painted).
    std::string SelectionError;
    // Presses of this key or button are ignored until it has been released once.
    FKey IgnoredKey;
    double ConstructTime = 0.0;   // wall-clock seconds
    FVector2D LastCursorPosition; // screen pixels
    std::int32_t SelectedIndex = 0;
    // Travel to the selected track has started: input is ignored and the selected card reads "loading".
    bool bLoading = false;
    // The left stick has been inside the dead zone since its last move.
    bool bStickCentred = false;
    float StickX = 0.0f; // -1..1
    float StickY = 0.0f; // -1..1
    // Every text of the last paint lay inside the canvas.
    mutable bool bCopyFitsViewport = true;

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    // Draws Text one layer above the previous element, shrunk (not below size 12) to fit MaxWidth; returns the
    // drawn size. Clears bCopyFitsViewport when the text leaves the canvas.
    FVector2D DrawFittedText(const FGeometry& Allotted, FSlateWindowElementList& Out, std::int32_t& Layer,
                             const std::string& Text, double X, double Y, double Size, const FLinearColor& Colour,
                             bool bCentred, bool bBold, double MaxWidth) const;
    void DrawRouteSchematic(const FGeometry& Allotted, FSlateWindowElementList& Out, std::int32_t& Layer,
                            std::int32_t Index, bool bSelected) const;
    void GoBack();

    mutable double PaintScale = 1.0; // the canvas of the last paint
    mutable FVector2D PaintOffset;
};
