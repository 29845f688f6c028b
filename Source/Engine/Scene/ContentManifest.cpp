/*
 * Loads material records from a JSON manifest and looks them up by asset path. Get loads the
 * project's file on first use; LoadFile reads the text and Parse checks it, passing each entry to
 * ReadMaterial, which relies on the small readers above it for typed values. Loading is all or
 * nothing: one bad entry rejects the document and the records held before stay. Storing and
 * finding both go through NormalizeAssetPath, so differently written forms of a path meet at the
 * same key.
 */
#include "Engine/Scene/ContentManifest.h"

#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

namespace
{
// The match is exact and case-sensitive; any other text gives nullopt, which makes ReadMaterial
// reject the entry instead of falling back to a default.
std::optional<EBlendMode> ParseBlendMode(const std::string& Text)
{
    if (Text == "Opaque")
    {
        return EBlendMode::Opaque;
    }
    if (Text == "Masked")
    {
        return EBlendMode::Masked;
    }
    if (Text == "Translucent")
    {
        return EBlendMode::Translucent;
    }
    if (Text == "Additive")
    {
        return EBlendMode::Additive;
    }
    return std::nullopt;
}

std::optional<EMaterialShadingModel> ParseShadingModel(const std::string& Text)
{
    if (Text == "Surface")
    {
        return EMaterialShadingModel::Surface;
    }
    if (Text == "Volume")
    {
        return EMaterialShadingModel::Volume;
    }
    return std::nullopt;
}

// Accepts JSON integers as well as fractions, but not booleans or numbers in quotes. Out is
// written only on success.
bool ReadFloat(const nlohmann::ordered_json& Value, float& Out)
{
    if (!Value.is_number())
    {
        return false;
    }
    const double Number = Value.get<double>();
    if (!std::isfinite(Number))
    {
        return false;
    }
    Out = static_cast<float>(Number);
    return true;
}

// [r, g, b] or [r, g, b, a], linear; alpha defaults to 1.
bool ReadColor(const nlohmann::ordered_json& Value, FLinearColor& Out)
{
    if (!Value.is_array() || (Value.size() != 3 && Value.size() != 4))
    {
        return false;
    }
    // Alpha starts at 1 and is overwritten only by a fourth element, so [0.2, 0.4, 0.6] becomes
    // (0.2, 0.4, 0.6, 1).
    float Channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t Index = 0; Index < Value.size(); ++Index)
    {
        if (!ReadFloat(Value[Index], Channels[Index]))
        {
            return false;
        }
    }
    // Assigned after every channel has been read, so a bad channel leaves Out as it was.
    Out = FLinearColor(Channels[0], Channels[1], Channels[2], Channels[3]);
    return true;
}

// Path is the one required key. An absent optional key keeps the record's default, a present one
// with a bad value fails the entry, and unknown keys are ignored. Out may be partly filled on
// failure, so the caller has to discard it, as Parse does.
bool ReadMaterial(const nlohmann::ordered_json& Entry, FMaterialRecord& Out)
{
    if (!Entry.is_object() || !Entry.contains("Path") || !Entry["Path"].is_string())
    {
        return false;
    }
    Out.Path = Entry["Path"].get<std::string>();
    if (Entry.contains("BlendMode"))
    {
        // A value that is not a string is treated like an unknown name, which also keeps
        // get<std::string> from throwing on a wrong type.
        const std::optional<EBlendMode> Mode =
            Entry["BlendMode"].is_string() ? ParseBlendMode(Entry["BlendMode"].get<std::string>()) : std::nullopt;
        if (!Mode)
        {
            return false;
        }
        Out.BlendMode = *Mode;
    }
    if (Entry.contains("TwoSided"))
    {
        if (!Entry["TwoSided"].is_boolean())
        {
            return false;
        }
        Out.bTwoSided = Entry["TwoSided"].get<bool>();
    }
    if (Entry.contains("ShadingModel"))
    {
        const std::optional<EMaterialShadingModel> Model =
            Entry["ShadingModel"].is_string() ? ParseShadingModel(Entry["ShadingModel"].get<std::string>())
                                              : std::nullopt;
        if (!Model)
        {
            return false;
        }
        Out.ShadingModel = *Model;
    }
    if (Entry.contains("Color") && !ReadColor(Entry["Color"], Out.BaseColor))
    {
        return false;
    }
    if (Entry.contains("Roughness") && !ReadFloat(Entry["Roughness"], Out.Roughness))
    {
        return false;
    }
    if (Entry.contains("Friction"))
    {
        // Read into a local first, so that PhysicalFriction is set only once the value is known to
        // lie in 0 to 3, both ends included.
        float Friction = 0.0f;
        if (!ReadFloat(Entry["Friction"], Friction) || Friction < 0.0f || Friction > 3.0f)
        {
            return false;
        }
        Out.PhysicalFriction = Friction;
    }
    if (Entry.contains("Emissive"))
    {
        const auto& Emissive = Entry["Emissive"];
        // An Emissive block must carry both the parameter's name and its colour; FromCustomData is
        // optional. The order of the tests matters, since each key is looked up only after
        // contains has found it.
        if (!Emissive.is_object() || !Emissive.contains("Parameter") || !Emissive["Parameter"].is_string() ||
            !Emissive.contains("Color") || !ReadColor(Emissive["Color"], Out.EmissiveColor))
        {
            return false;
        }
        Out.EmissiveParameter = Emissive["Parameter"].get<std::string>();
        if (Emissive.contains("FromCustomData"))
        {
            if (!Emissive["FromCustomData"].is_boolean())
            {
                return false;
            }
            Out.bGlowFromCustomData = Emissive["FromCustomData"].get<bool>();
        }
    }
    if (Entry.contains("Scalars"))
    {
        if (!Entry["Scalars"].is_object())
        {
            return false;
        }
        // ordered_json iterates in the order of the file, so the parameters are appended in the
        // order they were written.
        for (const auto& [Name, Value] : Entry["Scalars"].items())
        {
            float Number = 0.0f;
            if (!ReadFloat(Value, Number))
            {
                return false;
            }
            Out.ScalarParameters.emplace_back(Name, Number);
        }
    }
    if (Entry.contains("Vectors"))
    {
        if (!Entry["Vectors"].is_object())
        {
            return false;
        }
        for (const auto& [Name, Value] : Entry["Vectors"].items())
        {
            FLinearColor Color;
            if (!ReadColor(Value, Color))
            {
                return false;
            }
            Out.VectorParameters.emplace_back(Name, Color);
        }
    }
    return true;
}
} // namespace

const FContentManifest& FContentManifest::Get()
{
    // A function-local static is initialised once, even when several threads make the first call.
    // A file that cannot be read or parsed leaves the manifest empty, and it is not tried again.
    static const FContentManifest Manifest = []
    {
        FContentManifest Loaded;
        (void)Loaded.LoadFile(FPaths::Combine(FPaths::ProjectDir(), "Content", "Materials.json"));
        return Loaded;
    }();
    return Manifest;
}

bool FContentManifest::Parse(std::string_view Text)
{
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested below. The null is the unused parser callback.
    const nlohmann::ordered_json Document = nlohmann::ordered_json::parse(Text, nullptr, false);
    if (Document.is_discarded() || !Document.is_object() || !Document.contains("Materials") ||
        !Document["Materials"].is_array())
    {
        return false;
    }
    // Records gather in a local map that replaces Materials only after the last entry has passed,
    // so a failure midway changes nothing.
    std::map<std::string, FMaterialRecord> Parsed;
    for (const auto& Entry : Document["Materials"])
    {
        FMaterialRecord Record;
        if (!ReadMaterial(Entry, Record))
        {
            return false;
        }
        // The key is built before Record is moved from. When two entries normalise to the same
        // key, the later one wins.
        std::string Key = NormalizeAssetPath(Record.Path);
        Parsed.insert_or_assign(std::move(Key), std::move(Record));
    }
    Materials = std::move(Parsed);
    return true;
}

bool FContentManifest::LoadFile(const std::string& FilePath)
{
    std::string Text;
    // Parse runs only if the read succeeded; otherwise the current records stay.
    return FFileHelper::LoadFileToString(Text, FilePath) == EFileReadStatus::Ok && Parse(Text);
}

const FMaterialRecord* FContentManifest::FindMaterial(std::string_view Path) const
{
    const auto Found = Materials.find(NormalizeAssetPath(Path));
    // The pointer refers into Materials, so a later successful Parse on this manifest invalidates
    // it. An unknown path gives null.
    return Found == Materials.end() ? nullptr : &Found->second;
}

// Cuts the object name after the asset name and lowers the case: "/Game/Props.v2/Rock.Rock"
// becomes "/game/props.v2/rock".
std::string FContentManifest::NormalizeAssetPath(std::string_view Path)
{
    const std::size_t Slash = Path.find_last_of('/');
    // The search starts at the last slash, so a dot in a folder name does not cut the path;
    // without a slash it starts at the beginning. The first dot found ends the key.
    const std::size_t Dot = Path.find('.', Slash == std::string_view::npos ? 0 : Slash);
    if (Dot != std::string_view::npos)
    {
        Path = Path.substr(0, Dot);
    }
    std::string Key(Path);
    for (char& Character : Key)
    {
        // Lowers ASCII letters only, independent of the locale; other bytes, such as those of
        // UTF-8 sequences, pass unchanged and still compare exactly.
        if (Character >= 'A' && Character <= 'Z')
        {
            Character = static_cast<char>(Character - 'A' + 'a');
        }
    }
    return Key;
}
