// How an audit reaches the real widgets of the game viewport as a player would: finding a widget by its tag and
// building the pointer and key events that the widgets' own input handlers take.
#pragma once

#include "Engine/Slate/Geometry.h"
#include "Engine/Slate/InputEvents.h"
#include "Engine/Slate/Widget.h"

#include <memory>
#include <string_view>

// Root itself when its tag is Tag, else the first match of a depth-first search of its children in order
// (collapsed ones included); nullptr when none matches or Root is nullptr.
std::shared_ptr<SWidget> FindWidgetByTag(const std::shared_ptr<SWidget>& Root, std::string_view Tag);

// A press of the left mouse button, with no modifiers, at the centre of Geometry in viewport pixels (also as the
// last position, so the event carries no motion).
FPointerEvent MakeLeftPressAtCentre(const FGeometry& Geometry);

// A press or release of Enter: no modifiers, not a repeat.
FKeyEvent MakeEnterKeyEvent();
