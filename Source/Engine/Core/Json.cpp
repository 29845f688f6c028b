/*
 * Wraps nlohmann's ordered_json in a value type and an object type, and converts both from and to
 * JSON text. Parsing runs through ParseDocument, whose builder turns the parser's events into one
 * document that FromDocument then wraps. The getters of values and of fields share ReadNumber,
 * ReadInt64 and ReadInt32, so both convert alike, and they leave the output untouched when they
 * return false. Writing walks the document recursively, with tabs and CR LF line ends. Object
 * members keep the order in which they were added.
 */
#include "Engine/Core/Json.h"

#include "Engine/Core/Parse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace
{
using FDocument = nlohmann::ordered_json;

// JSON has no notation for NaN or infinity, so such a value is already stored as null and not only
// written as one.
FDocument NumberDocument(double Value)
{
    return std::isfinite(Value) ? FDocument(Value) : FDocument(nullptr);
}

// A string that FParse::Number accepts counts as a number too; null, booleans, arrays and objects
// are refused.
bool ReadNumber(const FDocument& Document, double& OutValue)
{
    double Value = 0.0;
    switch (Document.type())
    {
    case FDocument::value_t::number_integer:
        // A double holds whole numbers exactly up to 2^53, so 9007199254740993 arrives as
        // 9007199254740992. ReadInt64 avoids this path for stored integers.
        Value = static_cast<double>(Document.get<std::int64_t>());
        break;
    case FDocument::value_t::number_unsigned:
        Value = static_cast<double>(Document.get<std::uint64_t>());
        break;
    case FDocument::value_t::number_float:
        Value = Document.get<double>();
        break;
    case FDocument::value_t::string:
    {
        const std::optional<double> Parsed = FParse::Number(Document.get_ref<const std::string&>());
        if (!Parsed)
        {
            return false;
        }
        Value = *Parsed;
        break;
    }
    default:
        return false;
    }
    if (!std::isfinite(Value))
    {
        return false;
    }
    OutValue = Value;
    return true;
}

// Integers stored as such are taken exactly; everything else goes through the number rule.
bool ReadInt64(const FDocument& Document, std::int64_t& OutValue)
{
    // is_number_integer is also true for unsigned numbers, so these are excluded here and get
    // their own range check below.
    if (Document.is_number_integer() && !Document.is_number_unsigned())
    {
        OutValue = Document.get<std::int64_t>();
        return true;
    }
    if (Document.is_number_unsigned())
    {
        const std::uint64_t Value = Document.get<std::uint64_t>();
        // A value above the signed range is clamped: 18446744073709551615 reads as
        // 9223372036854775807. Without the test the cast would turn it into -1.
        OutValue = Value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(Value);
        return true;
    }
    if (Document.is_string())
    {
        // A whole-number string is taken exactly too, so "9007199254740993" does not lose its last digit.
        if (const std::optional<std::int64_t> Exact = FParse::Int64(Document.get_ref<const std::string&>()))
        {
            OutValue = *Exact;
            return true;
        }
    }
    // Floats arrive here, and so do strings that FParse::Int64 did not accept.
    double Number = 0.0;
    if (!ReadNumber(Document, Number))
    {
        return false;
    }
    // The result is dereferenced unchecked. This relies on ReadNumber having refused NaN and
    // infinity, so that Number is finite.
    OutValue = *FParse::SaturateToInt64(Number);
    return true;
}

// Values out of range are clamped and still count as read: 3000000000 gives 2147483647 and true.
bool ReadInt32(const FDocument& Document, std::int32_t& OutValue)
{
    std::int64_t Wide = 0;
    if (!ReadInt64(Document, Wide))
    {
        return false;
    }
    if (Wide < std::numeric_limits<std::int32_t>::min())
    {
        OutValue = std::numeric_limits<std::int32_t>::min();
    }
    else if (Wide > std::numeric_limits<std::int32_t>::max())
    {
        OutValue = std::numeric_limits<std::int32_t>::max();
    }
    else
    {
        OutValue = static_cast<std::int32_t>(Wide);
    }
    return true;
}

void AppendIndent(std::string& Out, int Depth)
{
    Out.append(static_cast<std::size_t>(Depth), '\t');
}

void AppendString(std::string& Out, const std::string& Text)
{
    // Keys and most values are plain printable ASCII, which needs no escaping and no UTF-8 check: copied as they
    // stand, they spare a long report one document and one dump per string.
    bool bPlain = true;
    for (const char Character : Text)
    {
        // Seen as unsigned, the bytes of a multi-byte UTF-8 character lie above 0x7E and so leave
        // the fast path.
        const unsigned char Byte = static_cast<unsigned char>(Character);
        if (Byte < 0x20 || Byte > 0x7E || Byte == '"' || Byte == '\\')
        {
            bPlain = false;
            break;
        }
    }
    if (bPlain)
    {
        Out += '"';
        Out += Text;
        Out += '"';
        return;
    }
    Out += FDocument(Text).dump(-1, ' ', false, FDocument::error_handler_t::replace);
}

// Depth is the level of the line on which the value starts. Children are indented one tab more,
// and the closing bracket returns to Depth. In {"a":[1]} the 1 stands behind two tabs, the ]
// behind one and the } behind none.
void AppendValue(std::string& Out, const FDocument& Document, int Depth)
{
    switch (Document.type())
    {
    case FDocument::value_t::null:
    case FDocument::value_t::discarded:
        Out += "null";
        break;
    case FDocument::value_t::boolean:
        Out += Document.get<bool>() ? "true" : "false";
        break;
    case FDocument::value_t::number_integer:
        Out += std::to_string(Document.get<std::int64_t>());
        break;
    case FDocument::value_t::number_unsigned:
        Out += std::to_string(Document.get<std::uint64_t>());
        break;
    case FDocument::value_t::number_float:
        Out += FJson::FormatNumber(Document.get<double>());
        break;
    case FDocument::value_t::string:
        AppendString(Out, Document.get_ref<const std::string&>());
        break;
    // JSON text has no form for binary data; null agrees with what GetType reports for it.
    case FDocument::value_t::binary:
        Out += "null";
        break;
    case FDocument::value_t::array:
    {
        if (Document.empty())
        {
            Out += "[]";
            break;
        }
        Out += "[\r\n";
        bool bFirst = true;
        for (const FDocument& Element : Document)
        {
            if (!bFirst)
            {
                // The comma is written ahead of each later element, so the last one is not
                // followed by a comma.
                Out += ",\r\n";
            }
            bFirst = false;
            AppendIndent(Out, Depth + 1);
            AppendValue(Out, Element, Depth + 1);
        }
        Out += "\r\n";
        AppendIndent(Out, Depth);
        Out += ']';
        break;
    }
    case FDocument::value_t::object:
    {
        if (Document.empty())
        {
            Out += "{}";
            break;
        }
        Out += "{\r\n";
        bool bFirst = true;
        for (const auto& Member : Document.items())
        {
            if (!bFirst)
            {
                Out += ",\r\n";
            }
            bFirst = false;
            AppendIndent(Out, Depth + 1);
            AppendString(Out, Member.key());
            Out += ": ";
            AppendValue(Out, Member.value(), Depth + 1);
        }
        Out += "\r\n";
        AppendIndent(Out, Depth);
        Out += '}';
        break;
    }
    }
}
} // namespace

FJsonValue FJsonValue::MakeNull()
{
    return FJsonValue();
}

FJsonValue FJsonValue::MakeBool(bool Value)
{
    return FromDocument(FDocument(Value));
}

FJsonValue FJsonValue::MakeNumber(double Value)
{
    return FromDocument(NumberDocument(Value));
}

// Stored as a 64-bit integer, so a value beyond 2^53 is not rounded as it would be through
// MakeNumber.
FJsonValue FJsonValue::MakeInteger(std::int64_t Value)
{
    return FromDocument(FDocument(Value));
}

FJsonValue FJsonValue::MakeUnsigned(std::uint64_t Value)
{
    return FromDocument(FDocument(Value));
}

FJsonValue FJsonValue::MakeString(std::string_view Value)
{
    return FromDocument(FDocument(std::string(Value)));
}

FJsonValue FJsonValue::MakeArray(std::vector<FJsonValue> Values)
{
    FDocument Array = FDocument::array();
    for (FJsonValue& Value : Values)
    {
        // Values is this function's own copy, so its documents can be moved out, which spares a
        // deep copy of nested ones.
        Array.push_back(std::move(Value.Document));
    }
    return FromDocument(std::move(Array));
}

FJsonValue FJsonValue::MakeObject(FJsonObject Object)
{
    return FromDocument(std::move(Object.Document));
}

FJsonValue FJsonValue::FromDocument(nlohmann::ordered_json InDocument)
{
    FJsonValue Result;
    Result.Document = std::move(InDocument);
    return Result;
}

EJsonType FJsonValue::GetType() const
{
    switch (Document.type())
    {
    case FDocument::value_t::boolean:
        return EJsonType::Bool;
    case FDocument::value_t::number_integer:
    case FDocument::value_t::number_unsigned:
    case FDocument::value_t::number_float:
        return EJsonType::Number;
    case FDocument::value_t::string:
        return EJsonType::String;
    case FDocument::value_t::array:
        return EJsonType::Array;
    case FDocument::value_t::object:
        return EJsonType::Object;
    // Null, discarded and binary documents end here, the same three that AppendValue writes as
    // null.
    default:
        return EJsonType::Null;
    }
}

bool FJsonValue::TryGetNumber(double& OutValue) const
{
    return ReadNumber(Document, OutValue);
}

bool FJsonValue::TryGetInt32(std::int32_t& OutValue) const
{
    return ReadInt32(Document, OutValue);
}

bool FJsonValue::TryGetInt64(std::int64_t& OutValue) const
{
    return ReadInt64(Document, OutValue);
}

bool FJsonValue::TryGetBool(bool& OutValue) const
{
    // Unlike the number getters this converts nothing: 1 and "true" are both refused.
    if (!Document.is_boolean())
    {
        return false;
    }
    OutValue = Document.get<bool>();
    return true;
}

bool FJsonValue::TryGetString(std::string& OutValue) const
{
    if (!Document.is_string())
    {
        return false;
    }
    OutValue = Document.get<std::string>();
    return true;
}

bool FJsonValue::TryGetArray(std::vector<FJsonValue>& OutValues) const
{
    if (!Document.is_array())
    {
        return false;
    }
    std::vector<FJsonValue> Values;
    Values.reserve(Document.size());
    for (const FDocument& Element : Document)
    {
        // Each element is a deep copy, so the results do not depend on this value living on or
        // staying unchanged.
        Values.push_back(FromDocument(Element));
    }
    OutValues = std::move(Values);
    return true;
}

bool FJsonValue::TryGetObject(FJsonObject& OutObject) const
{
    if (!Document.is_object())
    {
        return false;
    }
    // A copy as well: fields set on OutObject later do not reach this value.
    OutObject.Document = Document;
    return true;
}

bool FJsonValue::operator==(const FJsonValue& Other) const
{
    // The library compares numbers by value, so the integer 1 equals the float 1.0. Ordered
    // objects are compared member by member, so the same fields in another order are not equal.
    return Document == Other.Document;
}

// Starts as an empty object and not as the library's default null, so an object without fields is
// written as {}.
FJsonObject::FJsonObject() : Document(FDocument::object()) {}

bool FJsonObject::HasField(std::string_view Key) const
{
    // A field that holds null counts as present.
    return Document.contains(Key);
}

std::size_t FJsonObject::Num() const
{
    return Document.size();
}

std::vector<std::string> FJsonObject::GetKeys() const
{
    std::vector<std::string> Keys;
    Keys.reserve(Document.size());
    for (const auto& Member : Document.items())
    {
        Keys.push_back(Member.key());
    }
    return Keys;
}

void FJsonObject::SetField(std::string_view Key, FJsonValue Value)
{
    // The subscript appends a missing key at the end and overwrites an existing one where it
    // stands, so setting a field again does not change the order. The setters below work the same
    // way.
    Document[std::string(Key)] = std::move(Value.Document);
}

void FJsonObject::SetNumberField(std::string_view Key, double Value)
{
    Document[std::string(Key)] = NumberDocument(Value);
}

void FJsonObject::SetIntegerField(std::string_view Key, std::int64_t Value)
{
    Document[std::string(Key)] = Value;
}

void FJsonObject::SetUnsignedField(std::string_view Key, std::uint64_t Value)
{
    Document[std::string(Key)] = Value;
}

void FJsonObject::SetBoolField(std::string_view Key, bool Value)
{
    Document[std::string(Key)] = Value;
}

void FJsonObject::SetStringField(std::string_view Key, std::string_view Value)
{
    Document[std::string(Key)] = std::string(Value);
}

void FJsonObject::SetObjectField(std::string_view Key, FJsonObject Value)
{
    Document[std::string(Key)] = std::move(Value.Document);
}

void FJsonObject::SetArrayField(std::string_view Key, std::vector<FJsonValue> Values)
{
    Document[std::string(Key)] = std::move(FJsonValue::MakeArray(std::move(Values)).Document);
}

void FJsonObject::SetNullField(std::string_view Key)
{
    // The field stays in the object with a null value; RemoveField is what takes it out.
    Document[std::string(Key)] = nullptr;
}

bool FJsonObject::RemoveField(std::string_view Key)
{
    // The remaining fields keep their order. The result is false when there was no such key.
    return Document.erase(std::string(Key)) > 0;
}

std::optional<FJsonValue> FJsonObject::GetField(std::string_view Key) const
{
    // An absent key gives nullopt, while a key holding null gives a value of type Null. What is
    // returned is a copy, so changing it does not change the object.
    const auto Found = Document.find(Key);
    if (Found == Document.end())
    {
        return std::nullopt;
    }
    return FJsonValue::FromDocument(*Found);
}

namespace
{
// Looks the key up once and passes its value to Read. A missing key and a value of the wrong type
// both come back as false, and Read, which alone writes the caller's output, does not run for a
// missing key.
template <typename FRead> bool ReadField(const FDocument& Document, std::string_view Key, FRead&& Read)
{
    const auto Found = Document.find(Key);
    return Found != Document.end() && Read(*Found);
}
} // namespace

bool FJsonObject::TryGetNumberField(std::string_view Key, double& OutValue) const
{
    return ReadField(Document, Key, [&](const FDocument& Value) { return ReadNumber(Value, OutValue); });
}

bool FJsonObject::TryGetInt32Field(std::string_view Key, std::int32_t& OutValue) const
{
    return ReadField(Document, Key, [&](const FDocument& Value) { return ReadInt32(Value, OutValue); });
}

bool FJsonObject::TryGetInt64Field(std::string_view Key, std::int64_t& OutValue) const
{
    return ReadField(Document, Key, [&](const FDocument& Value) { return ReadInt64(Value, OutValue); });
}

bool FJsonObject::TryGetBoolField(std::string_view Key, bool& OutValue) const
{
    return ReadField(Document, Key,
                     [&](const FDocument& Value)
                     {
                         if (!Value.is_boolean())
                         {
                             return false;
                         }
                         OutValue = Value.get<bool>();
                         return true;
                     });
}

bool FJsonObject::TryGetStringField(std::string_view Key, std::string& OutValue) const
{
    return ReadField(Document, Key,
                     [&](const FDocument& Value)
                     {
                         if (!Value.is_string())
                         {
                             return false;
                         }
                         OutValue = Value.get<std::string>();
                         return true;
                     });
}

bool FJsonObject::TryGetArrayField(std::string_view Key, std::vector<FJsonValue>& OutValues) const
{
    return ReadField(Document, Key,
                     [&](const FDocument& Value) { return FJsonValue::FromDocument(Value).TryGetArray(OutValues); });
}

bool FJsonObject::TryGetObjectField(std::string_view Key, FJsonObject& OutObject) const
{
    return ReadField(Document, Key,
                     [&](const FDocument& Value)
                     {
                         // A field holding null fails here, so the caller sees the same false as
                         // for a missing field.
                         if (!Value.is_object())
                         {
                             return false;
                         }
                         OutObject.Document = Value;
                         return true;
                     });
}

std::optional<FJsonObject> FJsonObject::FromDocument(nlohmann::ordered_json InDocument)
{
    // Keeps the rule that the document inside an FJsonObject is an object, on which the key
    // lookups and setters rely.
    if (!InDocument.is_object())
    {
        return std::nullopt;
    }
    FJsonObject Result;
    Result.Document = std::move(InDocument);
    return Result;
}

namespace
{
// Builds the document from the parser's events in one pass. A member joins its object at the end, and a repeated key
// gives its value to the member where the key first stood. Objects beyond a few members find their keys through a
// hash index, so the whole text parses in time linear in its length (the ordered object alone looks keys up one by
// one, which made a long object quadratic).
class FDocumentBuilder
{
public:
    // The parser calls these methods as it meets each token, and a false result makes it stop.
    bool null() { return Place(FDocument(nullptr)); }
    bool boolean(bool Value) { return Place(FDocument(Value)); }
    bool number_integer(std::int64_t Value) { return Place(FDocument(Value)); }
    bool number_unsigned(std::uint64_t Value) { return Place(FDocument(Value)); }
    // Whole numbers too large for 64 bits also arrive here, since the parser falls back to a
    // double for them.
    bool number_float(double Value, const std::string& /*Token*/) { return Place(FDocument(Value)); }
    bool string(std::string& Value) { return Place(FDocument(std::move(Value))); }
    bool binary(FDocument::binary_t& /*Value*/) { return false; }
    bool start_object(std::size_t /*Count*/) { return Open(FDocument::object()); }
    bool start_array(std::size_t /*Count*/) { return Open(FDocument::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& Key);
    // The position and the message are dropped: callers of Parse learn only that the text was
    // refused.
    bool parse_error(std::size_t /*Position*/, const std::string& /*Token*/,
                     const nlohmann::detail::exception& /*Error*/)
    {
        return false;
    }

    // Moves the document out, so it is to be called once, after the parse has succeeded.
    FDocument TakeRoot() { return std::move(Root); }

private:
    // Member count from which an object's keys are found through its index rather than by a scan.
    static constexpr std::size_t IndexedMembers = 16;

    // An array or object whose closing bracket has not been read yet.
    struct FOpenContainer
    {
        FDocument* Container = nullptr;
        // Where the value after the last key goes (objects only).
        FDocument* Slot = nullptr;
        // Key -> member position; filled once the object reaches IndexedMembers.
        std::unordered_map<std::string, std::size_t> Positions;
    };

    // The place for the next value: the open array's new element, the open object's pending member or the root.
    FDocument* Target()
    {
        if (Stack.empty())
        {
            // With no container open this is the top-level value, which may also be a bare number
            // or string.
            return &Root;
        }
        FOpenContainer& Top = Stack.back();
        if (Top.Container->is_array())
        {
            FDocument::array_t& Elements = *Top.Container->get_ptr<FDocument::array_t*>();
            // Appends a null element to be filled, so Target may be called only once per value.
            // The address holds until the next element is appended, and by then a container opened
            // in this one has been closed.
            Elements.emplace_back();
            return &Elements.back();
        }
        // The parser reports a key before each member's value, so key() has just set this.
        return Top.Slot;
    }

    bool Place(FDocument Value)
    {
        *Target() = std::move(Value);
        return true;
    }

    bool Open(FDocument Empty)
    {
        // The limit counts open containers: MaxDepth of them may be nested, and one more fails the
        // parse. It also bounds how deep AppendValue recurses for a parsed document.
        if (Stack.size() >= static_cast<std::size_t>(FJson::MaxDepth))
        {
            return false;
        }
        // Taken before the push, while the parent is still on top of the stack. For a repeated key
        // the assignment below discards the earlier value with all its content.
        FDocument* Container = Target();
        *Container = std::move(Empty);
        Stack.push_back(FOpenContainer{Container, nullptr, {}});
        return true;
    }

    bool Close()
    {
        // The container was filled where it stands in its parent, so nothing has to be moved when
        // it ends.
        Stack.pop_back();
        return true;
    }

    FDocument Root;
    // The containers being filled, outermost first. Each points into its parent, which does not change while a child
    // is open.
    std::vector<FOpenContainer> Stack;
};

// Finds or creates the member for Key and points Slot at its value. Small objects are scanned;
// when a key arrives and 16 members are already there, the index is built from them, and it
// answers from then on.
bool FDocumentBuilder::key(std::string& Key)
{
    FOpenContainer& Top = Stack.back();
    FDocument::object_t::Container& Members = *Top.Container->get_ptr<FDocument::object_t*>();
    if (Top.Positions.empty() && Members.size() < IndexedMembers)
    {
        for (auto& Member : Members)
        {
            if (Member.first == Key)
            {
                // The parsed value overwrites this one in place: {"a":1,"b":2,"a":3} gives a as 3,
                // still ahead of b.
                Top.Slot = &Member.second;
                return true;
            }
        }
    }
    else
    {
        if (Top.Positions.empty())
        {
            // Room for twice the present members puts off the first rehash as the object grows.
            Top.Positions.reserve(Members.size() * 2);
            for (std::size_t Position = 0; Position < Members.size(); ++Position)
            {
                Top.Positions.emplace(Members[Position].first, Position);
            }
        }
        // Key is passed as an lvalue and therefore copied, which leaves it whole for the move into
        // Members. The number stored is the place the new member is about to take, 16 for the
        // seventeenth. Positions stay right when the vector grows, while addresses would not.
        const auto [Found, bAdded] = Top.Positions.try_emplace(Key, Members.size());
        if (!bAdded)
        {
            Top.Slot = &Members[Found->second].second;
            return true;
        }
    }
    // The ordered object is a vector of members underneath: appending to it skips its own key scan.
    Members.emplace_back(std::move(Key), nullptr);
    // Taken after the append, which may have moved the members. The address lasts while the value
    // is filled, because no key joins this object before that value is complete.
    Top.Slot = &Members.back().second;
    return true;
}

std::optional<FDocument> ParseDocument(std::string_view Text)
{
    // The parser takes a NUL byte for the end of the text; no JSON text holds one (not even inside a string), so a
    // NUL would otherwise hide whatever follows it.
    if (Text.find('\0') != std::string_view::npos)
    {
        return std::nullopt;
    }
    try
    {
        FDocumentBuilder Builder;
        // The last two arguments make text after the value an error and comments an error too.
        if (!FDocument::sax_parse(Text.begin(), Text.end(), &Builder, FDocument::input_format_t::json, true, false))
        {
            return std::nullopt;
        }
        return Builder.TakeRoot();
    }
    catch (...)
    {
        // The parser reports its errors through the builder; this only keeps an allocation failure inside the
        // module.
        return std::nullopt;
    }
}
} // namespace

std::optional<FJsonValue> FJson::Parse(std::string_view Text)
{
    std::optional<FDocument> Document = ParseDocument(Text);
    if (!Document)
    {
        return std::nullopt;
    }
    // The top level may be of a type other than object here; ParseObject is the stricter choice.
    return FJsonValue::FromDocument(std::move(*Document));
}

std::optional<FJsonObject> FJson::ParseObject(std::string_view Text)
{
    std::optional<FDocument> Document = ParseDocument(Text);
    if (!Document)
    {
        return std::nullopt;
    }
    // Valid JSON whose top level is an array or a scalar is turned down in FromDocument, and the
    // caller gets the same nullopt as for a syntax error.
    return FJsonObject::FromDocument(std::move(*Document));
}

std::string FJson::Write(const FJsonObject& Object)
{
    std::string Out;
    // Starts at level 0, so the outer brackets are not indented. No line end follows the last one.
    AppendValue(Out, Object.GetDocument(), 0);
    return Out;
}

std::string FJson::Write(const FJsonValue& Value)
{
    std::string Out;
    AppendValue(Out, Value.GetDocument(), 0);
    return Out;
}

std::string FJson::FormatNumber(double Value)
{
    if (!std::isfinite(Value))
    {
        return "null";
    }
    // The whole-number path below would go through an integer and write "0", losing the sign. The
    // fraction also makes a parser read it back as a float.
    if (Value == 0.0 && std::signbit(Value))
    {
        return "-0.0";
    }
    constexpr double WholeLimit = 9007199254740992.0; // 2^53: every whole double below it is exact as int64
    // Whole values are written as plain digits: 100000.0 gives "100000", where to_chars would pick
    // the shorter "1e+05". From 2^53 on they are left to to_chars.
    if (std::trunc(Value) == Value && std::fabs(Value) < WholeLimit)
    {
        return std::to_string(static_cast<std::int64_t>(Value));
    }
    char Buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 stays "0.1". It does not depend on the locale, which keeps the decimal point a point.
    const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
    return Error == std::errc() ? std::string(Buffer, End) : std::string("null");
}
