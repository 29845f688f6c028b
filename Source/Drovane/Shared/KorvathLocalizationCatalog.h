// The fixed table of user texts: every Spanish source text the program shows, paired with its English text.
#pragma once

#include <span>
#include <string_view>

// Texts are UTF-8 and may hold printf placeholders and line breaks, which are part of the text.
struct FKorvathCatalogEntry
{
    std::string_view Spanish;
    std::string_view English;
};

// The whole table in its fixed order; built at compile time, valid for the whole process.
std::span<const FKorvathCatalogEntry> GetLocalizationCatalog();
