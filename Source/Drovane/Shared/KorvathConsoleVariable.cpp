/*
 * Looks the console variable up afresh on each call; the null test stops Set from running on a
 * missing one.
 */
#include "Drovane/Shared/KorvathConsoleVariable.h"

#include "Engine/Core/ConsoleVariables.h"

#include <string>

bool SetConsoleVariableInt(std::string_view Name, std::int32_t Value)
{
    FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name);
    return Variable != nullptr && Variable->Set(std::to_string(Value));
}
