// Splitting of the game's CSV lines in tests: the files quote nothing, so a comma always ends a field.
#pragma once

#include <string>
#include <vector>

namespace KorvathCsvTest
{
inline std::vector<std::string> SplitFields(const std::string& Line)
{
    std::vector<std::string> Fields;
    std::size_t Start = 0;
    for (;;)
    {
        const std::size_t Comma = Line.find(',', Start);
        Fields.push_back(Line.substr(Start, Comma - Start));
        if (Comma == std::string::npos)
        {
            return Fields;
        }
        Start = Comma + 1;
    }
}
} // namespace KorvathCsvTest
