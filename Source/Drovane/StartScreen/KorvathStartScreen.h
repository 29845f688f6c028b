// The welcome presentation of the start map: a black screen on which the background, the title and three
// capability lines fade in, with the prompt from 7 s and the fade to black the controller starts; in loading mode
// the black loading card shown while a track map loads. Draws on the start-screen design canvas.
#pragma once

#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Engine/Framework/Key.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Slate/CompoundWidget.h"
#include "Engine/Slate/SlateBrush.h"

#include <array>
#include <limits>
#include <string>

class UTexture2D;

// A rectangle on the design canvas.
struct FKorvathDesignRect
{
    double X = 0.0;      // design units
    double Y = 0.0;      // design units
    double Width = 0.0;  // design units
    double Height = 0.0; // design units
};

class SKorvathStartScreen : public SCompoundWidget
{
    DROVANE_WIDGET(SKorvathStartScreen)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        const UTexture2D* _Background = nullptr;
        const UTexture2D* _Title = nullptr;
        TWeakObjectPtr<AKorvathStartScreenController> _Owner;
        bool _bLoading = false;
        FArguments& Background(const UTexture2D* Value)
        {
            _Background = Value;
            return Me();
        }
        FArguments& Title(const UTexture2D* Value)
        {
            _Title = Value;
            return Me();
        }
        FArguments& Owner(AKorvathStartScreenController* Value)
        {
            _Owner = Value;
            return Me();
        }
        FArguments& bLoading(bool Value)
        {
            _bLoading = Value;
            return Me();
        }
    };

    void Construct(const FArguments& Args);

    // Smooth-step opacity of the element that starts fading in Offset seconds into the timeline; 0 before the
    // timeline starts and in loading mode.
    double GetPhaseOpacity(double Offset) const;
    // 1 until the fade starts, then down to 0 over 0.7 s; 0 in loading mode.
    double GetFadeOutOpacity() const;
    // The phase the timeline is in now ("BackgroundFade" ... "AwaitInput", "FadeOut" or "Loading").
    const char* GetPhaseName() const;

    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    bool SupportsKeyboardFocus() const override { return !bLoading; }
    FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

    TWeakObjectPtr<AKorvathStartScreenController> Owner;
    bool bLoading = false;
    FSlateBrush BackgroundBrush; // image size: the texture's, 1920 x 1080 without one
    FSlateBrush TitleBrush;      // image size: the texture's, 900 x 800 without one
    std::array<std::string, 3> Capabilities;
    std::string LoadingLabel;
    std::string ContinuePrompt;
    // Wall-clock seconds; the largest double until the controller starts the timeline.
    double TimelineStart = std::numeric_limits<double>::max();
    double FadeStart = 0.0; // wall-clock seconds, written by the controller with bFadingOut
    bool bFadingOut = false;
    // The key or mouse button pressed on the widget and not yet released (empty when none).
    FKey PressedKey;

    // What the last paint did, for the controller's evidence.
    mutable double CanvasScale = 1.0;
    mutable FVector2D CanvasOffset;
    mutable FKorvathDesignRect BackgroundRect{0.0, 0.0, 1920.0, 1080.0};
    mutable FKorvathDesignRect TitleRect;
    mutable FKorvathDesignRect CapabilitiesRect;
    mutable FKorvathDesignRect PromptRect;
    // Every text and the title lay inside the background picture in the last paint.
    mutable bool bCopyFitsViewport = true;

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    // Draws Text with a black shadow 1 right and 2 down (shadow on Layer, text on the next); returns the text's
    // design rectangle. Clears bCopyFitsViewport when text and shadow leave the background picture.
    FKorvathDesignRect DrawShadowedText(const FGeometry& Allotted, FSlateWindowElementList& Out, std::int32_t& Layer,
                                        const std::string& Text, double X, double Y, double Size,
                                        const FLinearColor& Colour, bool bCentred, bool bBold) const;
    // Seconds into the timeline, never negative.
    double TimelineSeconds() const;
    void Continue(const FKey& Key);
};
