// Setting an engine console variable by name from game code, where a name the engine lacks is simply skipped.
#pragma once

#include <cstdint>
#include <string_view>

// Sets the variable to the decimal text of Value; false, with nothing changed, when the engine has no variable of
// that name or the variable refuses the text.
bool SetConsoleVariableInt(std::string_view Name, std::int32_t Value);
