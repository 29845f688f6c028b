/*
 * Covers the JSON value types, the writer and the parser, from single numbers up to an object with
 * 100000 members. Objects keep their keys in order of first insertion, whether built in code or
 * parsed, and this is what lets written text be compared byte for byte with golden files. Typed
 * reads report success and leave the output alone on failure. Parsing accepts exactly one complete
 * value within a depth limit, and numbers that are not finite are stored and written as null.
 */
#include "Engine/Core/Json.h"

#include "Engine/Core/FileHelper.h"
#include "ScopedTemporaryFolder.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

namespace
{
std::string FixtureBytes(const char* Name)
{
    // Opened in binary so that CRLF line ends arrive unchanged. A missing fixture gives an empty
    // string, not an error.
    std::ifstream File(std::string(DROVANE_FIXTURES_DIR) + "/Core/" + Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

FJsonObject Axis(std::int64_t Index, bool bInvert)
{
    FJsonObject Object;
    Object.SetIntegerField("axis", Index);
    Object.SetBoolField("invert", bInvert);
    return Object;
}

// Every number form, escape and container shape the writer has; frozen by Writer.json.
FJsonObject BuildWriterSample()
{
    FJsonObject Root;
    Root.SetIntegerField("schemaVersion", 1);
    Root.SetStringField("language", "es");
    // Widening 0.7f gives about 0.69999999, not 0.7, and the writer has to show the double it was
    // handed.
    Root.SetNumberField("MusicVolume", static_cast<double>(0.7f));
    Root.SetNumberField("SprungMass", 1850.0);
    Root.SetNumberField("Camber", -0.22);
    Root.SetNumberField("Ratio", 5.32);
    Root.SetNumberField("Tiny", 1e-07);
    Root.SetNumberField("Tenth", 0.1);
    Root.SetNumberField("Third", 1.0 / 3.0);
    // Lies beyond the 64-bit integers, which end near 1.8e19, so it can only be written from a
    // double.
    Root.SetNumberField("Huge", 1e21);
    // This is 2 to the power 53, the end of the range in which every whole number has its own
    // double.
    Root.SetNumberField("Limit", 9007199254740992.0);
    Root.SetNumberField("NegativeZero", -0.0);
    Root.SetNumberField("Broken", std::numeric_limits<double>::quiet_NaN());
    // The largest unsigned and, on the next line, the smallest signed 64-bit value. Sent through a
    // double, the unsigned one would be rounded to 18446744073709551616.
    Root.SetUnsignedField("Frames", std::numeric_limits<std::uint64_t>::max());
    Root.SetIntegerField("Offset", std::numeric_limits<std::int64_t>::min());
    Root.SetBoolField("Enabled", true);
    Root.SetStringField("Label", "Tab\tQuote\"Back\\Slash · 12° año\n");
    Root.SetStringField("Control", "\x01");
    Root.SetObjectField("Nothing", FJsonObject());
    Root.SetArrayField("None", {});
    FJsonObject Second = Axis(3, true);
    Second.SetIntegerField("minimum", -32768);
    Root.SetArrayField("axes", {FJsonValue::MakeObject(Axis(0, false)), FJsonValue::MakeObject(Second)});
    Root.SetArrayField("Matrix", {FJsonValue::MakeArray({FJsonValue::MakeInteger(1), FJsonValue::MakeNumber(2.0)}),
                                  FJsonValue::MakeArray({FJsonValue::MakeNumber(3.5)})});
    return Root;
}
} // namespace

TEST(Json, WriterMatchesGoldenFile)
{
    const std::string Golden = FixtureBytes("Writer.json");
    // Stops here when the fixture cannot be read, instead of reporting a misleading difference
    // from an empty text.
    ASSERT_FALSE(Golden.empty());
    EXPECT_EQ(FJson::Write(BuildWriterSample()), Golden);

    // Reading the golden text and writing it again changes no byte.
    const std::optional<FJsonObject> Parsed = FJson::ParseObject(Golden);
    ASSERT_TRUE(Parsed.has_value());
    // Holds only if parsing keeps the key order and enough of each number to print the same
    // characters again.
    EXPECT_EQ(FJson::Write(*Parsed), Golden);
}

TEST(Json, SettingsFileChainMatchesGoldenFile)
{
    FScopedTemporaryFolder Folder;
    FJsonObject Language;
    Language.SetNumberField("schemaVersion", 1.0);
    Language.SetStringField("language", "es");
    // The writer puts CRLF between lines but none after the closing brace, so Ensure adds the
    // final one. The save then puts the byte order mark in front by default.
    const std::string Text = FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Language), ETrailingLineEnd::Ensure);
    ASSERT_TRUE(FFileHelper::SaveAtomically(Text, Folder / "Language.json"));
    std::ifstream File(Folder / "Language.json", std::ios::binary);
    const std::string Written{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    EXPECT_EQ(Written, FixtureBytes("Language.json"));
}

TEST(Json, NumbersRoundTripBitForBit)
{
    // The edges of the double format: the smallest subnormal 5e-324, the smallest normal number,
    // both ends of the range and the next double after 1. 18446744073709551616 is one above the
    // unsigned 64-bit maximum and -9.5e18 is below the signed minimum, so neither fits an integer
    // type. The literal 9007199254740993.0 is itself rounded to an even neighbour before the test
    // starts.
    const double Values[] = {0.1,
                             -0.22,
                             1.0 / 3.0,
                             static_cast<double>(0.7f),
                             1e-07,
                             5e-324,
                             2.2250738585072014e-308,
                             DBL_MAX,
                             -DBL_MAX,
                             9007199254740993.0,
                             18446744073709551616.0,
                             -9.5e18,
                             123456.789,
                             1850.0,
                             -0.0,
                             0.0,
                             std::nextafter(1.0, 2.0)};
    for (const double Value : Values)
    {
        FJsonObject Object;
        Object.SetNumberField("v", Value);
        const std::optional<FJsonObject> Back = FJson::ParseObject(FJson::Write(Object));
        ASSERT_TRUE(Back.has_value()) << FJson::FormatNumber(Value);
        double Read = 0.0;
        ASSERT_TRUE(Back->TryGetNumberField("v", Read)) << FJson::FormatNumber(Value);
        std::uint64_t WrittenBits = 0;
        std::uint64_t ReadBits = 0;
        // Compares the bits because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        std::memcpy(&WrittenBits, &Value, sizeof(Value));
        std::memcpy(&ReadBits, &Read, sizeof(Read));
        EXPECT_EQ(ReadBits, WrittenBits) << FJson::FormatNumber(Value);
    }
    EXPECT_EQ(FJson::FormatNumber(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(FJson::FormatNumber(-std::numeric_limits<double>::infinity()), "null");
}

TEST(Json, ObjectsKeepFirstInsertionOrder)
{
    FJsonObject Object;
    Object.SetStringField("passed", "no");
    Object.SetIntegerField("count", 1);
    Object.SetBoolField("last", false);
    // Setting an existing key replaces the value, here even with another type, but the key keeps
    // its first place.
    Object.SetBoolField("passed", true);
    Object.SetNumberField("count", 2.5);
    EXPECT_EQ(Object.GetKeys(), (std::vector<std::string>{"passed", "count", "last"}));
    bool bPassed = false;
    EXPECT_TRUE(Object.TryGetBoolField("passed", bPassed));
    EXPECT_TRUE(bPassed);

    EXPECT_TRUE(Object.RemoveField("count"));
    EXPECT_FALSE(Object.RemoveField("count"));
    // Removal gives up the place, so the key comes back at the end.
    Object.SetIntegerField("count", 3);
    EXPECT_EQ(Object.GetKeys(), (std::vector<std::string>{"passed", "last", "count"}));
    EXPECT_EQ(FJson::Write(Object), "{\r\n\t\"passed\": true,\r\n\t\"last\": false,\r\n\t\"count\": 3\r\n}");

    // Parsed objects keep the text's order, not an alphabetical one.
    const std::optional<FJsonObject> Parsed = FJson::ParseObject("{\"z\": 1, \"a\": 2, \"m\": {\"y\": 1, \"b\": 2}}");
    ASSERT_TRUE(Parsed.has_value());
    EXPECT_EQ(Parsed->GetKeys(), (std::vector<std::string>{"z", "a", "m"}));
    FJsonObject Inner;
    ASSERT_TRUE(Parsed->TryGetObjectField("m", Inner));
    EXPECT_EQ(Inner.GetKeys(), (std::vector<std::string>{"y", "b"}));
}

TEST(Json, AccessorsFollowTheOneConversionRule)
{
    const std::optional<FJsonObject> Parsed = FJson::ParseObject(R"({
        "number": 2.5, "integer": 7, "numericText": "0.5", "integerText": "12", "wordText": "loud",
        "paddedText": " 1", "infText": "inf", "flag": true, "flagText": "true", "text": "front", "nothing": null,
        "list": [1, "a"], "object": {"k": 1}, "big": 1e12, "small": -1e12, "fraction": -3.9,
        "huge": 18446744073709551615
    })");
    ASSERT_TRUE(Parsed.has_value());
    enum class EKind
    {
        Number,
        Int32,
        Bool,
        String,
        Array,
        Object,
    };
    struct FCase
    {
        const char* Key;
        EKind Kind;
        bool bOk;
        double Number; // expected number / int / bool (0 or 1) when bOk
        const char* Text;
    };
    // Numbers can be read from numbers and from strings that are wholly numeric, so "0.5" works
    // while " 1" and "inf" do not. Int32 reads also clamp and cut towards zero: 1e12 gives
    // 2147483647 and -3.9 gives -3. Booleans, strings, arrays and objects are read only from their
    // own type, so "true" as text is no Bool. For arrays and objects the number column holds the
    // element count.
    const FCase Cases[] = {
        {"number", EKind::Number, true, 2.5, ""},       {"integer", EKind::Number, true, 7.0, ""},
        {"numericText", EKind::Number, true, 0.5, ""},  {"integerText", EKind::Number, true, 12.0, ""},
        {"wordText", EKind::Number, false, 0, ""},      {"paddedText", EKind::Number, false, 0, ""},
        {"infText", EKind::Number, false, 0, ""},       {"flag", EKind::Number, false, 0, ""},
        {"nothing", EKind::Number, false, 0, ""},       {"list", EKind::Number, false, 0, ""},
        {"missing", EKind::Number, false, 0, ""},       {"overflow", EKind::Number, false, 0, ""},
        {"big", EKind::Int32, true, 2147483647.0, ""},  {"small", EKind::Int32, true, -2147483648.0, ""},
        {"fraction", EKind::Int32, true, -3.0, ""},     {"integerText", EKind::Int32, true, 12.0, ""},
        {"huge", EKind::Int32, true, 2147483647.0, ""}, {"wordText", EKind::Int32, false, 0, ""},
        {"flag", EKind::Bool, true, 1.0, ""},           {"flagText", EKind::Bool, false, 0, ""},
        {"integer", EKind::Bool, false, 0, ""},         {"text", EKind::String, true, 0, "front"},
        {"integer", EKind::String, false, 0, ""},       {"nothing", EKind::String, false, 0, ""},
        {"list", EKind::Array, true, 2.0, ""},          {"object", EKind::Array, false, 0, ""},
        {"object", EKind::Object, true, 1.0, ""},       {"list", EKind::Object, false, 0, ""},
    };
    for (const FCase& Case : Cases)
    {
        bool bOk = false;
        double Got = -99.0; // the untouched output value on failure
        std::string Text = "untouched";
        switch (Case.Kind)
        {
        case EKind::Number:
            bOk = Parsed->TryGetNumberField(Case.Key, Got);
            break;
        case EKind::Int32:
        {
            // Starts at the same -99 as Got, so a failed read that still wrote to its output would
            // be noticed.
            std::int32_t Value = -99;
            bOk = Parsed->TryGetInt32Field(Case.Key, Value);
            Got = Value;
            break;
        }
        case EKind::Bool:
        {
            bool bValue = false;
            bOk = Parsed->TryGetBoolField(Case.Key, bValue);
            // A bool has no spare value to mark a failure, so the result is mapped to 1, 0 or -99
            // for the shared comparison below.
            Got = bOk ? (bValue ? 1.0 : 0.0) : -99.0;
            break;
        }
        case EKind::String:
            bOk = Parsed->TryGetStringField(Case.Key, Text);
            break;
        case EKind::Array:
        {
            std::vector<FJsonValue> Values;
            bOk = Parsed->TryGetArrayField(Case.Key, Values);
            Got = bOk ? static_cast<double>(Values.size()) : -99.0;
            break;
        }
        case EKind::Object:
        {
            FJsonObject Object;
            bOk = Parsed->TryGetObjectField(Case.Key, Object);
            Got = bOk ? static_cast<double>(Object.Num()) : -99.0;
            break;
        }
        }
        EXPECT_EQ(bOk, Case.bOk) << Case.Key;
        if (Case.Kind == EKind::String)
        {
            EXPECT_EQ(Text, Case.bOk ? Case.Text : "untouched") << Case.Key;
        }
        else
        {
            EXPECT_EQ(Got, Case.bOk ? Case.Number : -99.0) << Case.Key;
        }
    }
    std::int64_t Exact = 0;
    // 9007199254740993 is 2 to the power 53 plus 1 and has no double of its own. Reading the text
    // by way of a double would end in 992, so the exact result shows that it is read as an
    // integer.
    ASSERT_TRUE(FJson::ParseObject(R"({"n": "9007199254740993"})")->TryGetInt64Field("n", Exact));
    EXPECT_EQ(Exact, 9007199254740993LL);
}

TEST(Json, ParseRefusesAnythingButOneValue)
{
    // One level past the limit must fail and the limit itself must pass, for arrays here and for
    // objects below.
    const std::string Deep = std::string(FJson::MaxDepth + 1, '[') + std::string(FJson::MaxDepth + 1, ']');
    const std::string DeepEnough = std::string(FJson::MaxDepth, '[') + std::string(FJson::MaxDepth, ']');
    // Depth 2 gives {"a": {"a": 1}}, with as many closing braces as opening ones.
    const auto NestedObjects = [](int Depth)
    {
        std::string Text;
        for (int Level = 0; Level < Depth; ++Level)
        {
            Text += "{\"a\": ";
        }
        return Text + "1" + std::string(static_cast<std::size_t>(Depth), '}');
    };
    const std::string DeepObjects = NestedObjects(FJson::MaxDepth + 1);
    const std::string DeepEnoughObjects = NestedObjects(FJson::MaxDepth);
    struct FCase
    {
        std::string Text;
        bool bValue;  // Parse succeeds
        bool bObject; // ParseObject succeeds
    };
    // A row true in the first column only is a valid value whose root is not an object. 1e400 is
    // refused because it exceeds the double range, and \xC3\x28 because the second byte cannot
    // continue a UTF-8 sequence. The string "[{" shows that brackets inside quotes do not count as
    // structure. The rows with a NUL pass their length explicitly, since the text would otherwise
    // be cut at that byte.
    const FCase Cases[] = {
        {"{\"a\": 1}", true, true},
        {"\xEF\xBB\xBF{\"a\": 1}\r\n", true, true},
        {"  [1, 2]  ", true, false},
        {"3", true, false},
        {"\"[{\"", true, false},
        {"", false, false},
        {"   ", false, false},
        {"{", false, false},
        {"{\"a\": 1,}", false, false},
        {"{'a': 1}", false, false},
        {"[1] x", false, false},
        {"{\"a\": 1}{}", false, false},
        {"NaN", false, false},
        {"{\"a\": 01}", false, false},
        {"{\"a\": 1e400}", false, false},
        {"{\"a\": \"\xC3\x28\"}", false, false},
        {"{\"a\": 1} // note", false, false},
        {Deep, false, false},
        {DeepEnough, true, false},
        {DeepObjects, false, false},
        {DeepEnoughObjects, true, true},
        // A NUL byte ends the text for the underlying parser; no JSON text holds one, wherever it stands.
        {std::string("123\0", 4), false, false},
        {std::string("{\"a\": 1}\0{\"b\": 2", 16), false, false},
        {std::string("{\"a\": \"x\0y\"}", 12), false, false},
    };
    for (const FCase& Case : Cases)
    {
        // Shortened because the deeply nested texts would flood the failure message.
        const std::string Shown = Case.Text.substr(0, 24);
        EXPECT_EQ(FJson::Parse(Case.Text).has_value(), Case.bValue) << Shown;
        EXPECT_EQ(FJson::ParseObject(Case.Text).has_value(), Case.bObject) << Shown;
    }
}

TEST(Json, LongObjectsParseWholeAndRepeatedKeysStayWhereTheyFirstStood)
{
    // Members k0 ... k99999 with a nested value every thousand, then k0 and k50000 once more.
    constexpr int Members = 100000;
    std::string Text = "{";
    for (int Index = 0; Index < Members; ++Index)
    {
        Text += (Index == 0 ? "\"k" : ", \"k") + std::to_string(Index) + "\": ";
        // The remainder 7 picks members 7, 1007 and so on up to 99007, so nested values turn up
        // along the whole length and not just at the start.
        Text +=
            Index % 1000 == 7 ? "{\"list\": [1, {\"deep\": " + std::to_string(Index) + "}]}" : std::to_string(Index);
    }
    Text += ", \"k0\": \"again\", \"k50000\": true}";

    const std::optional<FJsonObject> Parsed = FJson::ParseObject(Text);
    ASSERT_TRUE(Parsed.has_value());
    // The two repeated keys replace earlier values, so the count stays at 100000 instead of
    // growing to 100002.
    EXPECT_EQ(Parsed->Num(), static_cast<std::size_t>(Members));
    const std::vector<std::string> Keys = Parsed->GetKeys();
    EXPECT_EQ(Keys.front(), "k0");
    // If a repeat moved its key to the end, k50001 would stand here and k50000 would be last.
    EXPECT_EQ(Keys[50000], "k50000");
    EXPECT_EQ(Keys.back(), "k99999");
    std::string Again;
    // The last value wins, type included: k0 was the number 0 and is now a string.
    EXPECT_TRUE(Parsed->TryGetStringField("k0", Again));
    EXPECT_EQ(Again, "again");
    bool bRepeated = false;
    EXPECT_TRUE(Parsed->TryGetBoolField("k50000", bRepeated));
    EXPECT_TRUE(bRepeated);
    FJsonObject Nested;
    std::vector<FJsonValue> List;
    FJsonObject Deep;
    std::int32_t DeepValue = 0;
    // Member 99007 lies near the end, so finding it intact shows that the long text was parsed to
    // the last part with its nesting kept.
    ASSERT_TRUE(Parsed->TryGetObjectField("k99007", Nested));
    ASSERT_TRUE(Nested.TryGetArrayField("list", List));
    ASSERT_EQ(List.size(), 2u);
    ASSERT_TRUE(List[1].TryGetObject(Deep));
    EXPECT_TRUE(Deep.TryGetInt32Field("deep", DeepValue));
    EXPECT_EQ(DeepValue, 99007);

    // A short object repeats a key the same way.
    const std::optional<FJsonObject> Short = FJson::ParseObject(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_TRUE(Short.has_value());
    EXPECT_EQ(Short->GetKeys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(FJson::Write(*Short), "{\r\n\t\"a\": 3,\r\n\t\"b\": 2\r\n}");
}

TEST(Json, NonFiniteNumbersBecomeNull)
{
    FJsonObject Object;
    Object.SetNumberField("speed", std::numeric_limits<double>::infinity());
    Object.SetArrayField("list", {FJsonValue::MakeNumber(std::nan("")), FJsonValue::MakeNumber(1.5)});
    EXPECT_EQ(FJson::Write(Object), "{\r\n\t\"speed\": null,\r\n\t\"list\": [\r\n\t\tnull,\r\n\t\t1.5\r\n\t]\r\n}");
    double Speed = 7.0;
    EXPECT_FALSE(Object.TryGetNumberField("speed", Speed));
    // The stored null is no number, so the read fails and the caller's 7 stays.
    EXPECT_EQ(Speed, 7.0);
    EXPECT_TRUE(Object.HasField("speed"));
    // The field has already become null inside the object, before any writing, and it still counts
    // as present, unlike a key that was never set.
    EXPECT_EQ(Object.GetField("speed")->GetType(), EJsonType::Null);
}
