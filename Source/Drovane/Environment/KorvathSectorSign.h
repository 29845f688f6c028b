// One sign text of a track that may name a course section, and the reading of a section number at the start of a
// sign's text ("7 / ...").
#pragma once

#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <string>
#include <string_view>

class UTextRenderComponent;

struct FKorvathSectorSign
{
    TWeakObjectPtr<UTextRenderComponent> Text; // the sign's text component
    std::string SourceText;                    // the text the sign was built with, before localization
    std::int32_t Section = -1;                 // index of the course section the sign names, or -1
};

// The section index named by leading decimal digits followed by " / " (n gives n - 1), or -1 when the text does
// not start so or the number lies outside 1..SectionCount.
std::int32_t ParseSectorSignSection(std::string_view SourceText, std::int32_t SectionCount);
