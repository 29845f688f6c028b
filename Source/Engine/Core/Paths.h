// Where the program's files live (project folder, saved data, configuration) and the path text operations the
// game needs. Paths are UTF-8 text with '/' separators.
#pragma once

#include <string>
#include <string_view>

struct FPaths
{
    // The project's root folder (the one holding Content/), absolute, without a trailing '/'. Taken from the build's
    // source folder when it exists at run time, else found by walking up from the executable's folder to the first
    // folder that holds a Content/ folder, else the executable's own folder.
    static std::string ProjectDir();

    // The saved-data root: the -SavedDir=PATH switch when its value is not empty (made absolute against the working
    // folder), else DefaultSavedDir(). Read from the command line on every call, so a later FCommandLine::Set is
    // seen. Nothing is created.
    static std::string SavedDir();

    // The saved-data root without the switch: ProjectDir()/Saved unless SetDefaultSavedDir named another folder.
    static std::string DefaultSavedDir();
    // Makes Path (made absolute against the working folder) the root used without the switch; an empty Path restores
    // ProjectDir()/Saved. For programs that must never touch the project's own saved data: the test programs point it
    // at a temporary folder of their own. Any thread.
    static void SetDefaultSavedDir(std::string_view Path);

    // SavedDir()/Configuration: the user's settings files.
    static std::string ConfigurationDir();

    // Joins two parts with exactly one '/' between them; an empty part yields the other unchanged.
    static std::string Combine(std::string_view A, std::string_view B);
    static std::string Combine(std::string_view A, std::string_view B, std::string_view C);

    // Creates the folder and every missing parent. True when the folder exists afterwards (also when it already
    // did); false when a part of the path is a file or cannot be created.
    [[nodiscard]] static bool MakeDirectoryTree(std::string_view Path);

    static bool IsRelative(std::string_view Path);
    // A relative path joined to BasePath (the working folder when BasePath is empty) with "." and ".." parts
    // resolved lexically; an absolute path only gets its "." and ".." parts resolved.
    static std::string ConvertRelativePathToFull(std::string_view Path, std::string_view BasePath = {});

    // The folder part: everything before the last '/' ("a/b.txt" -> "a", "/b.txt" -> "/"), empty when there is none.
    static std::string GetPath(std::string_view Path);
    // The file name without folder ("a/b.txt" -> "b.txt").
    static std::string GetCleanFilename(std::string_view Path);
    // The file name without folder and extension ("a/b.txt" -> "b").
    static std::string GetBaseFilename(std::string_view Path);
    // The extension of the file name, without its dot, empty when there is none ("a/b.tar.gz" -> "gz"). A leading
    // dot of a file name (".hidden") is not an extension.
    static std::string GetExtension(std::string_view Path);
    // Replaces the extension (NewExtension with or without its dot; empty removes it). A path whose file name has
    // no extension is returned unchanged.
    static std::string ChangeExtension(std::string_view Path, std::string_view NewExtension);
};
