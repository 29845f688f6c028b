// A fresh folder under the system's temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Each object owns one folder, made in the constructor and deleted in the destructor. Copying is
// disabled because two owners would delete the same folder.
class FScratchDirectory
{
public:
    FScratchDirectory()
    {
        std::string Template = (std::filesystem::temp_directory_path() / "DrovaneSharedXXXXXX").string();
        // mkdtemp replaces the six X characters in place with a unique ending, so it needs a
        // writable buffer.
        if (mkdtemp(Template.data()) != nullptr)
        {
            Root = Template;
        }
    }
    ~FScratchDirectory()
    {
        // With an error_code, remove_all reports a failed removal without throwing out of the
        // destructor.
        std::error_code Ignored;
        std::filesystem::remove_all(Root, Ignored);
    }
    FScratchDirectory(const FScratchDirectory&) = delete;
    FScratchDirectory& operator=(const FScratchDirectory&) = delete;

    std::string Path(const std::string& Relative = {}) const
    {
        return Relative.empty() ? Root.string() : (Root / Relative).string();
    }

    static std::string ReadBytes(const std::string& File)
    {
        std::ifstream Stream(File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    }

    static void WriteBytes(const std::string& File, const std::string& Bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes can be read back
        // at once.
        std::ofstream(File, std::ios::binary) << Bytes;
    }

private:
    std::filesystem::path Root;
};
