#include "Drovane/Shared/KorvathSettingsFile.h"

#include "Engine/Core/Paths.h"

#include <mutex>
#include <set>

namespace
{
// Full paths of the refused files that no save has moved aside yet.
std::mutex RefusedMutex;
std::set<std::string, std::less<>> RefusedPaths; // guarded by RefusedMutex

std::string Key(std::string_view Path)
{
    return FPaths::ConvertRelativePathToFull(Path);
}
} // namespace

EFileReadStatus FKorvathSettingsFile::Load(std::string& OutText, std::string_view Path)
{
    const EFileReadStatus Status = FFileHelper::LoadFileToString(OutText, Path, MaxBytes);
    if (Status == EFileReadStatus::Unreadable || Status == EFileReadStatus::TooLarge)
    {
        Refuse(Path);
    }
    return Status;
}

EKorvathSettingsFileLoad FKorvathSettingsFile::LoadObject(FJsonObject& OutObject, std::string_view Path)
{
    std::string Text;
    switch (Load(Text, Path))
    {
    case EFileReadStatus::Ok:
        break;
    case EFileReadStatus::Missing:
    case EFileReadStatus::Unreadable:
        return EKorvathSettingsFileLoad::NotRead;
    case EFileReadStatus::TooLarge:
        return EKorvathSettingsFileLoad::Invalid;
    }
    std::optional<FJsonObject> Object = FJson::ParseObject(Text);
    if (!Object)
    {
        Refuse(Path);
        return EKorvathSettingsFileLoad::Invalid;
    }
    OutObject = std::move(*Object);
    return EKorvathSettingsFileLoad::Loaded;
}

void FKorvathSettingsFile::Refuse(std::string_view Path)
{
    std::string Full = Key(Path);
    std::lock_guard Lock(RefusedMutex);
    RefusedPaths.insert(std::move(Full));
}

bool FKorvathSettingsFile::IsRefused(std::string_view Path)
{
    const std::string Full = Key(Path);
    std::lock_guard Lock(RefusedMutex);
    return RefusedPaths.contains(Full);
}

bool FKorvathSettingsFile::Save(std::string_view Text, std::string_view Path)
{
    const std::string Folder = FPaths::GetPath(Path);
    if (!Folder.empty() && !FPaths::MakeDirectoryTree(Folder))
    {
        return false;
    }
    const std::string Full = Key(Path);
    {
        // Held across the move so that two saves of one path never both move the same file.
        std::lock_guard Lock(RefusedMutex);
        const auto Refused = RefusedPaths.find(Full);
        if (Refused != RefusedPaths.end())
        {
            // The refused file may be a hand edit with one typo: it is kept for the player rather than replaced.
            if (!FFileHelper::MoveAsideNumbered(Path, RejectedSuffix, RejectedNames))
            {
                return false;
            }
            RefusedPaths.erase(Refused);
        }
    }
    return FFileHelper::SaveAtomically(Text, Path, EFileEncoding::Utf8WithBom);
}
