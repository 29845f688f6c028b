// A fresh folder under the system's temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class FScopedTemporaryFolder
{
public:
    FScopedTemporaryFolder()
    {
        std::string Template = (std::filesystem::temp_directory_path() / "drovane-core-XXXXXX").string();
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
