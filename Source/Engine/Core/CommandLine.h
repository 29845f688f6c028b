// The process command line: set once at start-up, parsed once into switches, then queried from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One rule set for every switch:
// - The text is split into tokens at blanks (space, tab, CR, LF). A double quote starts or ends a quoted run in
//   which blanks do not split; the quotes themselves are removed ("KorvathTest=a b" and KorvathTest="a b" are the
//   same token). An unterminated quote runs to the end of the text.
// - A token without '=' is a flag; `Name` and `-Name` are the same flag.
// - A token with '=' is a value switch: the name is the text before the first '=' (one leading '-' removed), the
//   value is everything after it, possibly empty.
// - Names compare ASCII case-insensitively and as whole names: `KorvathProfile` never matches the token
//   `KorvathProfileSeconds=5`, and a flag never matches a value switch of the same name.
// - When a switch appears more than once, the first occurrence answers.
// Set() may be called again (tests do); each query sees either the old or the new command line, never a mix.
class FCommandLine
{
public:
    // Takes the program's arguments, skipping argv[0]. Each argument is one token as the shell delivered it (its
    // quoting is already removed), so an argument with a blank stays whole.
    static void Set(int Argc, const char* const* Argv);
    // Takes the command line as one text and splits it by the rules above.
    static void Set(std::string_view Text);

    // The command line as set, arguments joined by single spaces (arguments holding blanks are quoted).
    static std::string Get();
    // The switches in command-line order, quotes removed.
    static std::vector<std::string> GetTokens();

    // True when a flag token `Name` or `-Name` is present.
    static bool HasFlag(std::string_view Name);

    // The value of the first `Name=value` token. The name may be given with or without its trailing '='. A present
    // switch with nothing after '=' gives an empty string; callers for which empty means absent test for it.
    static std::optional<std::string> Value(std::string_view Name);

    // The value parsed by the rules of FParse (Parse.h); nullopt when the switch is absent or its value does not
    // parse. Specialised for double, float, std::int32_t, std::int64_t and bool; a float that is outside the float
    // range is refused.
    template <typename T> static std::optional<T> Value(std::string_view Name);
};

template <> std::optional<double> FCommandLine::Value<double>(std::string_view Name);
template <> std::optional<float> FCommandLine::Value<float>(std::string_view Name);
template <> std::optional<std::int32_t> FCommandLine::Value<std::int32_t>(std::string_view Name);
template <> std::optional<std::int64_t> FCommandLine::Value<std::int64_t>(std::string_view Name);
template <> std::optional<bool> FCommandLine::Value<bool>(std::string_view Name);
