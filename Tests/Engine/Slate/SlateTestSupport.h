// Helpers for widget tests: a clean application per test and synthetic pointer events.
#pragma once

#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"

#include <gtest/gtest.h>

class FSlateTest : public ::testing::Test
{
protected:
    void SetUp() override { FSlateApplication::Get().Reset(); }
    void TearDown() override { FSlateApplication::Get().Reset(); }

    static FSlateApplication& App() { return FSlateApplication::Get(); }

    // Puts Widget on the viewport and paints one frame at Size, so that geometry and hit testing are current.
    static FSlateWindowElementList Show(const std::shared_ptr<SWidget>& Widget, std::int32_t ZOrder = 0,
                                        FVector2D Size = FVector2D(1920.0, 1080.0))
    {
        App().GetViewportLayer().AddViewportWidgetContent(Widget, ZOrder);
        return Frame(Size);
    }
    static FSlateWindowElementList Frame(FVector2D Size = FVector2D(1920.0, 1080.0))
    {
        FSlateWindowElementList Elements;
        App().PaintWidget(App().GetRootWidget(), Size, Elements);
        return Elements;
    }

    static FPointerEvent Pointer(const FVector2D& Position, const char* Button = "LeftMouseButton")
    {
        return FPointerEvent(Position, FVector2D(), FKey(Button));
    }
    static FVector2D CentreOf(const std::shared_ptr<SWidget>& Widget)
    {
        const FGeometry& Geometry = Widget->GetCachedGeometry();
        return Geometry.LocalToAbsolute(Geometry.GetLocalSize() / 2.0);
    }
    static void Click(const FVector2D& Position)
    {
        App().ProcessMouseButtonDownEvent(Pointer(Position));
        App().ProcessMouseButtonUpEvent(Pointer(Position));
    }
};
