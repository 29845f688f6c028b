// The test's view of a program's window through the X server: finds a top-level window by its title, reads its
// pixels back as the server holds them, and asks it to close as a window manager's close button does.
#pragma once

#include "Engine/Render/PngFile.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

class FXWindowCapture
{
public:
    explicit FXWindowCapture(const std::string& DisplayName) : Display(XOpenDisplay(DisplayName.c_str())) {}
    ~FXWindowCapture()
    {
        if (Display != nullptr)
        {
            XCloseDisplay(Display);
        }
    }
    FXWindowCapture(const FXWindowCapture&) = delete;
    FXWindowCapture& operator=(const FXWindowCapture&) = delete;

    bool IsConnected() const { return Display != nullptr; }

    // The mapped top-level window titled Title, if there is one.
    std::optional<Window> FindWindow(const std::string& Title) const
    {
        if (Display == nullptr)
        {
            return std::nullopt;
        }
        Window Root = 0;
        Window Parent = 0;
        Window* Children = nullptr;
        unsigned Count = 0;
        std::optional<Window> Found;
        if (XQueryTree(Display, DefaultRootWindow(Display), &Root, &Parent, &Children, &Count) == 0)
        {
            return Found;
        }
        for (unsigned Index = 0; Index < Count && !Found; ++Index)
        {
            char* Name = nullptr;
            XWindowAttributes Attributes;
            if (XFetchName(Display, Children[Index], &Name) != 0 && Name != nullptr)
            {
                if (Title == Name && XGetWindowAttributes(Display, Children[Index], &Attributes) != 0 &&
                    Attributes.map_state == IsViewable)
                {
                    Found = Children[Index];
                }
                XFree(Name);
            }
        }
        if (Children != nullptr)
        {
            XFree(Children);
        }
        return Found;
    }

    // The window's whole client area, top row first, fully opaque; empty when it cannot be read.
    FRgbaImage Read(Window Target) const
    {
        FRgbaImage Image;
        XWindowAttributes Attributes;
        if (Display == nullptr || XGetWindowAttributes(Display, Target, &Attributes) == 0)
        {
            return Image;
        }
        XImage* Pixels = XGetImage(Display, Target, 0, 0, static_cast<unsigned>(Attributes.width),
                                   static_cast<unsigned>(Attributes.height), AllPlanes, ZPixmap);
        if (Pixels == nullptr)
        {
            return Image;
        }
        Image.Width = Attributes.width;
        Image.Height = Attributes.height;
        Image.Pixels.resize(static_cast<std::size_t>(Image.Width) * Image.Height * 4);
        for (int Y = 0; Y < Image.Height; ++Y)
        {
            for (int X = 0; X < Image.Width; ++X)
            {
                const unsigned long Value = XGetPixel(Pixels, X, Y);
                std::uint8_t* Out = &Image.Pixels[(static_cast<std::size_t>(Y) * Image.Width + X) * 4];
                Out[0] = Channel(Value, Pixels->red_mask);
                Out[1] = Channel(Value, Pixels->green_mask);
                Out[2] = Channel(Value, Pixels->blue_mask);
                Out[3] = 255;
            }
        }
        XDestroyImage(Pixels);
        return Image;
    }

    // Sends the window manager's close request (WM_DELETE_WINDOW) to the window.
    void RequestClose(Window Target) const
    {
        if (Display == nullptr)
        {
            return;
        }
        XEvent Event;
        std::memset(&Event, 0, sizeof(Event));
        Event.xclient.type = ClientMessage;
        Event.xclient.window = Target;
        Event.xclient.message_type = XInternAtom(Display, "WM_PROTOCOLS", False);
        Event.xclient.format = 32;
        Event.xclient.data.l[0] = static_cast<long>(XInternAtom(Display, "WM_DELETE_WINDOW", False));
        Event.xclient.data.l[1] = CurrentTime;
        XSendEvent(Display, Target, False, NoEventMask, &Event);
        XFlush(Display);
    }

private:
    // An 8-bit channel from a pixel value and the channel's mask (8 bits wide on a 24-bit screen).
    static std::uint8_t Channel(unsigned long Value, unsigned long Mask)
    {
        if (Mask == 0)
        {
            return 0;
        }
        int Shift = 0;
        while (((Mask >> Shift) & 1UL) == 0)
        {
            ++Shift;
        }
        const unsigned long Bits = (Value & Mask) >> Shift;
        const unsigned long Maximum = Mask >> Shift;
        return static_cast<std::uint8_t>((Bits * 255UL + Maximum / 2) / Maximum);
    }

    ::Display* Display = nullptr;
};
