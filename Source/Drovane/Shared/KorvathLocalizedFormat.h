// Status texts with values in them: a Spanish format text is shown in the current language and its directives are
// filled in printf's style ("%s", "%d", "%.Nf", "%%"), with '.' as the decimal mark whatever the language.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// One value for a directive: a text for "%s", a number for "%d" (rounded to the nearest integer) or "%.Nf".
struct FKorvathFormatValue
{
    FKorvathFormatValue(double InNumber) : Number(InNumber) {}
    FKorvathFormatValue(std::string_view InText) : Text(InText), bText(true) {}
    FKorvathFormatValue(const std::string& InText) : Text(InText), bText(true) {}
    FKorvathFormatValue(const char* InText) : Text(InText), bText(true) {}

    double Number = 0.0;
    std::string_view Text;
    bool bText = false;
};

// Fills Format's directives in order without localising it. Format texts come from tables, so they never reach
// printf: a directive with no value of its kind left stays as it is written.
std::string FormatWithValues(std::string_view Format, std::initializer_list<FKorvathFormatValue> Values);

// Localises Format, then fills it.
std::string FormatLocalized(std::string_view Format, std::initializer_list<FKorvathFormatValue> Values);
std::string FormatLocalizedNumber(std::string_view Format, double Number);
std::string FormatLocalizedTextAndNumber(std::string_view Format, std::string_view Text, double Number);
