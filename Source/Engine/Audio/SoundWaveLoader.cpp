/*
 * Turns asset paths into shared wave objects. A path is first checked and cut down to its part
 * below the content root; its lower-case form is the key of a cache. On a miss the roots are
 * searched in order, the file is decoded and a new wave object is stored under the key. The cache
 * holds weak pointers, so it does not keep waves alive, and an entry whose wave is gone is loaded
 * again.
 */
#include "Engine/Audio/SoundWaveLoader.h"

#include "Engine/Audio/SoundWave.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <map>
#include <memory>

namespace
{
// Empty means that the default roots apply.
std::vector<std::string> CustomRoots;
std::map<std::string, TWeakObjectPtr<USoundWave>> Cache;

bool EqualsIgnoringCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t Index = 0; Index < A.size(); ++Index)
    {
        // Only the letters A to Z are folded; other bytes must match exactly.
        const auto Lower = [](char Char) { return Char >= 'A' && Char <= 'Z' ? static_cast<char>(Char + 32) : Char; };
        if (Lower(A[Index]) != Lower(B[Index]))
        {
            return false;
        }
    }
    return true;
}

// "/Game/Audio/Soundtracks/Track03.Track03" -> "Audio/Soundtracks/Track03"; empty for a path outside /Game/, with
// an object name other than the package's own, or with empty, "." or ".." parts.
std::string RelativePackagePath(std::string_view ObjectPath)
{
    constexpr std::string_view Prefix = "/Game/";
    // The prefix is compared with its exact case, unlike the object name below.
    if (ObjectPath.substr(0, Prefix.size()) != Prefix)
    {
        return {};
    }
    std::string_view Package = ObjectPath.substr(Prefix.size());
    // The first dot splits the path, so folder names cannot contain one: "/Game/A.B/C" gives
    // package "A" and object "B/C", which do not match, and is refused.
    const std::size_t Dot = Package.find('.');
    std::string_view Object;
    if (Dot != std::string_view::npos)
    {
        Object = Package.substr(Dot + 1);
        Package = Package.substr(0, Dot);
    }
    const std::size_t LastSlash = Package.rfind('/');
    const std::string_view Leaf = LastSlash == std::string_view::npos ? Package : Package.substr(LastSlash + 1);
    // "Track03.track03" passes and "Track03.Other" does not.
    if (Dot != std::string_view::npos && !EqualsIgnoringCase(Object, Leaf))
    {
        return {};
    }
    std::size_t Start = 0;
    // The comparison includes the end position so that a trailing slash is caught: "Music/" has
    // length 6, its second part starts at 6 and is empty, and the path is refused. An empty
    // package fails in the same way on the first turn.
    while (Start <= Package.size())
    {
        const std::size_t End = std::min(Package.find('/', Start), Package.size());
        const std::string_view Part = Package.substr(Start, End - Start);
        // Refusing ".." and backslashes keeps the path from climbing out of the content root by
        // its own parts.
        if (Part.empty() || Part == "." || Part == ".." || Part.find('\\') != std::string_view::npos)
        {
            return {};
        }
        Start = End + 1;
    }
    return std::string(Package);
}
} // namespace

std::vector<std::string> FSoundWaveLoader::GetContentRoots()
{
    if (!CustomRoots.empty())
    {
        return CustomRoots;
    }
    std::vector<std::string> Roots;
#ifdef DROVANE_GENERATED_CONTENT_DIR
    Roots.emplace_back(DROVANE_GENERATED_CONTENT_DIR);
#endif
    Roots.push_back(FPaths::Combine(FPaths::ProjectDir(), "Content"));
    return Roots;
}

void FSoundWaveLoader::SetContentRoots(std::vector<std::string> Roots)
{
    CustomRoots = std::move(Roots);
    // Keys do not name the root a wave came from, so old entries could hide files under the new
    // roots.
    Cache.clear();
}

std::string FSoundWaveLoader::ResolveFilePath(std::string_view ObjectPath)
{
    const std::string Relative = RelativePackagePath(ObjectPath);
    if (Relative.empty())
    {
        return {};
    }
    for (const std::string& Root : GetContentRoots())
    {
        // The file is looked up in the caller's spelling, so on a case-sensitive file system the
        // case must match the file's name.
        const std::string Candidate = FPaths::Combine(Root, Relative + ".wav");
        if (FFileHelper::FileExists(Candidate))
        {
            return Candidate;
        }
    }
    return {};
}

USoundWave* FSoundWaveLoader::Load(std::string_view ObjectPath)
{
    const std::string Relative = RelativePackagePath(ObjectPath);
    if (Relative.empty())
    {
        return nullptr;
    }
    // Paths that differ only in case share one key and so one wave object.
    std::string Key = Relative;
    for (char& Char : Key)
    {
        Char = Char >= 'A' && Char <= 'Z' ? static_cast<char>(Char + 32) : Char;
    }
    if (const auto Found = Cache.find(Key); Found != Cache.end())
    {
        // A dead weak pointer falls through to a fresh load, which overwrites the entry below.
        if (USoundWave* Wave = Found->second.Get())
        {
            return Wave;
        }
    }
    const std::string File = ResolveFilePath(ObjectPath);
    if (File.empty())
    {
        return nullptr;
    }
    std::optional<FWaveData> Data = LoadWaveFile(File);
    if (!Data)
    {
        return nullptr;
    }
    // Waves belong to no world, so they survive level travel like the sounds that play them.
    // A wave loaded before the roots changed may still hold the file's name while something plays it; the new
    // one then takes a generated name instead of failing to load.
    const std::string Name = FPaths::GetBaseFilename(Relative);
    USoundWave* Wave = FindObjectInOuter(nullptr, Name) == nullptr ? NewObject<USoundWave>(nullptr, Name)
                                                                   : NewObject<USoundWave>(nullptr);
    if (Wave == nullptr)
    {
        return nullptr;
    }
    // The samples are moved into the shared block, not copied.
    Wave->SetWaveData(std::make_shared<const FWaveData>(std::move(*Data)));
    Cache[Key] = Wave;
    return Wave;
}
