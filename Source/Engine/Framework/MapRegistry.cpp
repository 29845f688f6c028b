/*
 * Holds the registered maps in one process-wide list and finds them by linear search. Names are
 * compared with the object suffix dropped and ASCII letters lowered, while the stored path keeps
 * its registered spelling. Find serves the queries and accepts short names; RegisterMap and
 * UnregisterMap compare whole paths.
 */
#include "Engine/Framework/MapRegistry.h"

#include <algorithm>

namespace
{
struct FEntry
{
    std::string Path;
    FMapDefinition Definition;
    bool bLoadFails = false;
};

std::vector<FEntry>& Entries()
{
    static std::vector<FEntry> Maps;
    return Maps;
}

std::string Lower(std::string_view Text)
{
    std::string Result(Text);
    for (char& Char : Result)
    {
        if (Char >= 'A' && Char <= 'Z')
        {
            Char = static_cast<char>(Char - 'A' + 'a');
        }
    }
    return Result;
}

// Drops an object suffix after the last path element: "/Game/Maps/A.A" -> "/Game/Maps/A".
std::string_view StripObjectName(std::string_view Name)
{
    const std::size_t Slash = Name.rfind('/');
    // The search starts at the last slash, so a dot in a folder name is kept: "/Game/v1.2/A.A"
    // becomes "/Game/v1.2/A".
    const std::size_t Dot = Name.find('.', Slash == std::string_view::npos ? 0 : Slash);
    return Dot == std::string_view::npos ? Name : Name.substr(0, Dot);
}

std::string_view ShortName(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

FEntry* Find(std::string_view MapName)
{
    const std::string_view Bare = StripObjectName(MapName);
    // A name such as ".A" reduces to nothing and matches no map.
    if (Bare.empty())
    {
        return nullptr;
    }
    const std::string Key = Lower(Bare);
    // A name without a slash is compared with last elements only, so "mainscreen" finds
    // "/Game/Maps/MainScreen". If two maps share a short name, the one registered first wins.
    const bool bShort = Bare.find('/') == std::string_view::npos;
    for (FEntry& Entry : Entries())
    {
        if (Lower(bShort ? ShortName(Entry.Path) : std::string_view(Entry.Path)) == Key)
        {
            return &Entry;
        }
    }
    return nullptr;
}
} // namespace

void FMapRegistry::RegisterMap(std::string_view MapPath, FMapDefinition Definition)
{
    const std::string Path(StripObjectName(MapPath));
    for (FEntry& Entry : Entries())
    {
        if (Lower(Entry.Path) == Lower(Path))
        {
            // Replacing in place keeps the map's position, its first spelling and its bLoadFails
            // flag.
            Entry.Definition = std::move(Definition);
            return;
        }
    }
    Entries().push_back({Path, std::move(Definition), false});
}

void FMapRegistry::UnregisterMap(std::string_view MapPath)
{
    // Removal does not go through Find and needs the full path: "MainScreen" would not remove
    // "/Game/Maps/MainScreen".
    const std::string Key = Lower(StripObjectName(MapPath));
    std::erase_if(Entries(), [&Key](const FEntry& Entry) { return Lower(Entry.Path) == Key; });
}

std::optional<std::string> FMapRegistry::ResolveMapPath(std::string_view MapName)
{
    const FEntry* Entry = Find(MapName);
    return Entry != nullptr ? std::optional<std::string>(Entry->Path) : std::nullopt;
}

bool FMapRegistry::DoesMapExist(std::string_view MapName)
{
    return Find(MapName) != nullptr;
}

std::optional<FMapDefinition> FMapRegistry::FindMap(std::string_view MapName)
{
    const FEntry* Entry = Find(MapName);
    // A copy, so it stays usable after the map is replaced or unregistered.
    return Entry != nullptr ? std::optional<FMapDefinition>(Entry->Definition) : std::nullopt;
}

std::vector<std::string> FMapRegistry::GetMapPaths()
{
    std::vector<std::string> Paths;
    for (const FEntry& Entry : Entries())
    {
        Paths.push_back(Entry.Path);
    }
    return Paths;
}

void FMapRegistry::SetLoadFailure(std::string_view MapName, bool bFail)
{
    if (FEntry* Entry = Find(MapName))
    {
        Entry->bLoadFails = bFail;
    }
}

bool FMapRegistry::WillLoadFail(std::string_view MapName)
{
    const FEntry* Entry = Find(MapName);
    // An unregistered map also answers false, so false alone does not mean that the map exists.
    return Entry != nullptr && Entry->bLoadFails;
}
