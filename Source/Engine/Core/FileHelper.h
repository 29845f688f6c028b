// Whole-file text reading and writing with the project's encoding rules (UTF-8, optional byte-order mark, CR LF
// line ends) and the crash-safe replace that user settings are saved with. Nothing here throws or prints; every
// operation returns a result the caller must look at.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

enum class EFileReadStatus
{
    Ok,         // the whole file was read
    Missing,    // no file (or no folder) at that path
    Unreadable, // something is there but could not be read: a folder, no permission, an I/O error
    TooLarge,   // a file longer than the reader's limit: nothing of it was read
};

enum class EFileEncoding
{
    Utf8WithBom, // EF BB BF, then the text
    Utf8,        // the text bytes only
};

enum class ETrailingLineEnd
{
    Keep,   // leave the end of the text as it is
    Ensure, // append one CR LF unless the text already ends with CR LF
};

// How far SaveAtomically waits for the disk. Either way the replacement is atomic: a crash mid-write leaves the
// previous file whole.
enum class EFileDurability
{
    Flushed,   // the file and its folder are flushed, so the new content also survives a power cut
    Unflushed, // no flush: for evidence rewritten many times a run, where a flush on a busy disk stalls a frame
};

struct FFileHelper
{
    // Reads the whole file into OutText as bytes, dropping a leading UTF-8 byte-order mark. The text is not
    // validated as UTF-8. OutText is cleared unless the result is Ok.
    // A file of more than MaxBytes bytes (byte-order mark included) is not read at all and gives TooLarge.
    [[nodiscard]] static EFileReadStatus
    LoadFileToString(std::string& OutText, std::string_view Path,
                     std::size_t MaxBytes = std::numeric_limits<std::size_t>::max());

    // Writes the text in place (creating or truncating the file; the folder must exist). True when every byte
    // reached the file and it was closed without error. A failure can leave a partial file: use SaveAtomically for
    // anything a user would miss.
    [[nodiscard]] static bool SaveStringToFile(std::string_view Text, std::string_view Path,
                                               EFileEncoding Encoding = EFileEncoding::Utf8WithBom);

    // Writes the text to a new temporary file in the target's folder, flushes it to the disk, renames it over the
    // target and flushes the folder (without the two flushes when Unflushed). On any failure the temporary file is
    // removed and the previous target file is left exactly as it was. The folder must exist.
    [[nodiscard]] static bool SaveAtomically(std::string_view Text, std::string_view Path,
                                             EFileEncoding Encoding = EFileEncoding::Utf8WithBom,
                                             EFileDurability Durability = EFileDurability::Flushed);

    // Moves a file over another, replacing it even when the target is read-only (rename within one file system,
    // copy-then-rename across file systems), and flushes the target's folder. True when the source is gone and
    // the target holds its content. The target's folder must exist.
    [[nodiscard]] static bool MoveFileReplacing(std::string_view From, std::string_view To);

    // Moves the file at Path to the first free name of Path + Suffix, Path + Suffix + ".1", Path + Suffix + ".2", ...
    // up to Names names in all, never replacing a file found there (not even one another process creates at the same
    // moment), and flushes the folder. True when no file is left at Path, also when there was none; false when every
    // name is taken or the move failed, and the file then stays where it was.
    [[nodiscard]] static bool MoveAsideNumbered(std::string_view Path, std::string_view Suffix, int Names);

    // Removes a file, read-only ones included. True when no file is there afterwards (a missing file is success);
    // false for a folder or when the removal was refused.
    [[nodiscard]] static bool DeleteFile(std::string_view Path);

    // True when a regular file (or a link to one) is at the path.
    static bool FileExists(std::string_view Path);
    static bool DirectoryExists(std::string_view Path);

    // Turns every CR LF into LF, then every LF into CR LF (a lone CR stays), then applies the trailing rule.
    static std::string NormalizeLineEndingsToCrlf(std::string_view Text,
                                                  ETrailingLineEnd Trailing = ETrailingLineEnd::Keep);
};
