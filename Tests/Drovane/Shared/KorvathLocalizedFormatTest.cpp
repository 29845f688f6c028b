/*
 * Checks how directives such as %d and %.0f are filled from a list of values, and that a format is
 * translated before it is filled. The first test compares texts built by FormatWithValues; the
 * second switches the language with SaveLanguage and sends formats through the helpers that look
 * them up.
 */
#include "Drovane/Shared/KorvathLocalizedFormat.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/CommandLine.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(KorvathLocalizedFormat, DirectivesTakeTheirValuesInOrderAndUnmatchedOnesStayWritten)
{
    struct FCase
    {
        const char* Name;
        std::string Text;
        std::string Expected;
    };
    // %d rounds to the nearest whole number, so 2.5 gives 3 and -2.4 gives -2. A directive that is
    // not supported, or is given the wrong kind of value, stays as written: in "%x %5.1f %.1f" the
    // first two use up nothing and 1.0 goes to %.1f. 1e40 has 41 digits, past any 64-bit integer.
    const FCase Cases[] = {
        {"phase line", FormatWithValues("ROLL %d/11 · %s · %.0f°", {5.0, "LI", 120.4}), "ROLL 5/11 · LI · 120°"},
        {"rounding", FormatWithValues("%.0f %.2f %d %d", {156.61, 0.125, 2.5, -2.4}), "157 0.12 3 -2"},
        {"percent sign", FormatWithValues("%d%% · %%s", {40.0}), "40% · %s"},
        {"text where a number is due", FormatWithValues("%.1f kg", {"air"}), "%.1f kg"},
        {"more directives than values", FormatWithValues("%s and %s", {"one"}), "one and %s"},
        {"other directives", FormatWithValues("%x %5.1f %.1f", {1.0}), "%x %5.1f 1.0"},
        {"plain %f", FormatWithValues("%f", {0.5}), "0.500000"},
        {"trailing percent", FormatWithValues("100%", {}), "100%"},
        {"not a number", FormatWithValues("%.0f %d", {NAN, INFINITY}), "nan inf"},
        {"a whole number longer than a short buffer", FormatWithValues("%d", {1e40}),
         "10000000000000000303786028427003666890752"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Case.Text, Case.Expected) << Case.Name;
    }
}

TEST(KorvathLocalizedFormat, FormatTextIsShownInTheCurrentLanguageBeforeItIsFilled)
{
    const FScratchDirectory Saved;
    FCommandLine::Set("-SavedDir=" + Saved.Path());
    ASSERT_TRUE(SaveLanguage("es"));
    // The catalogue holds the text with %.0f in it; once filled with 157 it would no longer match.
    EXPECT_EQ(FormatLocalizedNumber("Y: requiere aprox. %.0f kg de aire", 156.61), "Y: requiere aprox. 157 kg de aire");
    EXPECT_EQ(FormatLocalizedTextAndNumber("Roll Y: %s (estimación %.0f kg)", "X.", 177.36),
              "Roll Y: X. (estimación 177 kg)");
    ASSERT_TRUE(SaveLanguage("en"));
    EXPECT_EQ(FormatLocalizedNumber("Y: requiere aprox. %.0f kg de aire", 156.61), "Y: needs about 157 kg of air");
    EXPECT_EQ(FormatLocalizedTextAndNumber("%s Aire estimado: %.0f kg.", "Low.", 9.5), "Low. Estimated air: 10 kg.");
    EXPECT_EQ(FormatLocalized("ROLL AUTOMÁTICO %d/11 · %s · %.0f° | Y cancela", {3.0, "RV", 64.6}),
              "AUTOMATIC ROLL 3/11 · RV · 65° | Y cancels");
    FCommandLine::Set("");
}
