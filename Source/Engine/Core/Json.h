// JSON values and insertion-ordered objects, a parser that never throws and the project's one pretty writer.
//
// Reading rule, the same for every accessor: a number is read from a JSON number or from a string whose whole
// text is a number by FParse (Parse.h), and must be finite; a bool only from a JSON bool; a string only from a JSON
// string; an object or array only from an object or array. Anything else reports "wrong type" (false / nullopt)
// and leaves the output argument untouched.
//
// Writing rule: objects keep first-insertion key order and setting an existing key replaces its value in place.
// A number whose value is a whole number of magnitude below 2^53, other than -0.0, is written as an integer
// ("1850"); any other
// finite double is written in its shortest form that reads back to the same double ("0.1", "-0.22", "1e-07",
// "-0.0"); a non-finite number is stored and written as null. The layout is: one member or element per line,
// one tab per nesting level, ": " between key and value, an opening bracket on the line of its key, "{}" and "[]"
// for empty containers, CR LF line ends and no line end after the last bracket. Strings are written as UTF-8
// with '"', '\\' and control characters escaped; a byte sequence that is not UTF-8 is written as U+FFFD.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FJsonObject;

enum class EJsonType
{
    Null,
    Bool,
    Number,
    String,
    Array,
    Object,
};

// Any JSON value. Copies are deep.
class FJsonValue
{
public:
    FJsonValue() = default; // null

    static FJsonValue MakeNull();
    static FJsonValue MakeBool(bool Value);
    static FJsonValue MakeNumber(double Value);
    static FJsonValue MakeInteger(std::int64_t Value);
    static FJsonValue MakeUnsigned(std::uint64_t Value);
    static FJsonValue MakeString(std::string_view Value);
    static FJsonValue MakeArray(std::vector<FJsonValue> Values);
    static FJsonValue MakeObject(FJsonObject Object);

    EJsonType GetType() const;
    bool IsNull() const { return GetType() == EJsonType::Null; }

    [[nodiscard]] bool TryGetNumber(double& OutValue) const;
    // The number truncated toward zero and saturated to the type's range (an integer stored in the text is taken
    // exactly, not through a double).
    [[nodiscard]] bool TryGetInt32(std::int32_t& OutValue) const;
    [[nodiscard]] bool TryGetInt64(std::int64_t& OutValue) const;
    [[nodiscard]] bool TryGetBool(bool& OutValue) const;
    [[nodiscard]] bool TryGetString(std::string& OutValue) const;
    [[nodiscard]] bool TryGetArray(std::vector<FJsonValue>& OutValues) const;
    [[nodiscard]] bool TryGetObject(FJsonObject& OutObject) const;

    // Structural equality (numbers compare by value: 1 equals 1.0).
    bool operator==(const FJsonValue& Other) const;

    // The underlying document, for the writer and the parser of this layer.
    const nlohmann::ordered_json& GetDocument() const { return Document; }
    static FJsonValue FromDocument(nlohmann::ordered_json Document);

private:
    friend class FJsonObject;

    nlohmann::ordered_json Document;
};

// A JSON object whose members keep the order in which their keys were first set.
class FJsonObject
{
public:
    FJsonObject();

    bool HasField(std::string_view Key) const;
    // Member count and the keys in order.
    std::size_t Num() const;
    std::vector<std::string> GetKeys() const;

    // Adds the member at the end, or replaces the value of an existing key where it stands.
    void SetField(std::string_view Key, FJsonValue Value);
    void SetNumberField(std::string_view Key, double Value);
    void SetIntegerField(std::string_view Key, std::int64_t Value);
    void SetUnsignedField(std::string_view Key, std::uint64_t Value);
    void SetBoolField(std::string_view Key, bool Value);
    void SetStringField(std::string_view Key, std::string_view Value);
    void SetObjectField(std::string_view Key, FJsonObject Value);
    void SetArrayField(std::string_view Key, std::vector<FJsonValue> Values);
    void SetNullField(std::string_view Key);
    // True when the key was there.
    bool RemoveField(std::string_view Key);

    // The member's value, or nullopt when the key is absent.
    std::optional<FJsonValue> GetField(std::string_view Key) const;

    // False when the key is absent or the value has the wrong type (see the reading rule above).
    [[nodiscard]] bool TryGetNumberField(std::string_view Key, double& OutValue) const;
    [[nodiscard]] bool TryGetInt32Field(std::string_view Key, std::int32_t& OutValue) const;
    [[nodiscard]] bool TryGetInt64Field(std::string_view Key, std::int64_t& OutValue) const;
    [[nodiscard]] bool TryGetBoolField(std::string_view Key, bool& OutValue) const;
    [[nodiscard]] bool TryGetStringField(std::string_view Key, std::string& OutValue) const;
    [[nodiscard]] bool TryGetArrayField(std::string_view Key, std::vector<FJsonValue>& OutValues) const;
    [[nodiscard]] bool TryGetObjectField(std::string_view Key, FJsonObject& OutObject) const;

    bool operator==(const FJsonObject& Other) const { return Document == Other.Document; }

    const nlohmann::ordered_json& GetDocument() const { return Document; }
    // Nullopt when the document is not an object.
    static std::optional<FJsonObject> FromDocument(nlohmann::ordered_json Document);

private:
    friend class FJsonValue;

    nlohmann::ordered_json Document; // always an object
};

struct FJson
{
    static constexpr int MaxDepth = 256;

    // Parses a whole text (a leading byte-order mark is allowed, trailing blanks too) in time linear in its length.
    // Nullopt for anything that is not exactly one valid JSON value (a NUL byte anywhere included), and for arrays
    // and objects nested deeper than MaxDepth (such a text is no settings file, and deep values would exhaust the
    // stack when copied). A key that repeats in an object gives its last value to the member where it first stood.
    static std::optional<FJsonValue> Parse(std::string_view Text);
    // As Parse, and also nullopt when the value is not an object.
    static std::optional<FJsonObject> ParseObject(std::string_view Text);

    // The pretty writer described at the top of this file.
    static std::string Write(const FJsonObject& Object);
    static std::string Write(const FJsonValue& Value);

    // The writer's text for one number (the number rule above); "null" when it is not finite.
    static std::string FormatNumber(double Value);
};
