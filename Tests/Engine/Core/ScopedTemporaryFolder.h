// A fresh folder under the system's temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class FScopedTemporaryFolder
{
public:
    // Parent empty: the system's temporary folder. Get() is empty when the folder could not be made.
    explicit FScopedTemporaryFolder(const std::filesystem::path& Parent = {})
    {
        const std::filesystem::path Base = Parent.empty() ? std::filesystem::temp_directory_path() : Parent;
        std::string Template = (Base / "drovane-core-XXXXXX").string();
        if (::mkdtemp(Template.data()) != nullptr)
        {
            Path = Template;
        }
    }
    ~FScopedTemporaryFolder()
    {
        if (!Path.empty())
        {
            std::error_code Error;
            // Read-only entries are removable by their folder's owner, so no permission reset is needed.
            std::filesystem::remove_all(Path, Error);
        }
    }
    FScopedTemporaryFolder(const FScopedTemporaryFolder&) = delete;
    FScopedTemporaryFolder& operator=(const FScopedTemporaryFolder&) = delete;

    const std::string& Get() const { return Path; }
    std::string operator/(const std::string& Name) const { return Path + "/" + Name; }

private:
    std::string Path;
};
