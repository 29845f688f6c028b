// What a widget's input handler answers: handled or not, plus requests to the application (capture the pointer,
// release it, move keyboard focus).
#pragma once

#include <memory>

class SWidget;

class FReply
{
public:
    static FReply Handled() { return FReply(true); }
    static FReply Unhandled() { return FReply(false); }

    bool IsEventHandled() const { return bHandled; }

    FReply& CaptureMouse(std::shared_ptr<SWidget> Widget)
    {
        MouseCaptor = std::move(Widget);
        return *this;
    }
    FReply& ReleaseMouseCapture()
    {
        bReleaseMouseCapture = true;
        return *this;
    }
    FReply& SetUserFocus(std::shared_ptr<SWidget> Widget)
    {
        FocusRecipient = std::move(Widget);
        return *this;
    }

    const std::shared_ptr<SWidget>& GetMouseCaptor() const { return MouseCaptor; }
    bool ShouldReleaseMouse() const { return bReleaseMouseCapture; }
    const std::shared_ptr<SWidget>& GetFocusRecipient() const { return FocusRecipient; }

private:
    explicit FReply(bool bInHandled) : bHandled(bInHandled) {}

    bool bHandled = false;
    bool bReleaseMouseCapture = false;
    std::shared_ptr<SWidget> MouseCaptor;
    std::shared_ptr<SWidget> FocusRecipient;
};
