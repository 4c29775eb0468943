// Whole-file reading and safe writing of the program's text files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvane {

// Reads a whole Latin-1 file as UTF-8 text. A file that cannot be opened
// raises SysError "File not found"; a failed read raises std::runtime_error.
std::string ReadTextFile(const std::filesystem::path& path);

// Writes UTF-8 text as Latin-1 to a temporary file in the same folder and
// renames it over `path` only when it is complete: a failure leaves the old
// file whole. Raises std::runtime_error with a readable message on failure.
void ReplaceFile(const std::filesystem::path& path, std::string_view text);
// The same through a temporary file of the caller's choosing (it must lie in
// the same folder); a stale file of that name is overwritten.
void ReplaceFile(const std::filesystem::path& path, std::string_view text,
                 const std::filesystem::path& tempPath);

// Appends UTF-8 text as Latin-1 to `path` in one write, creating the file
// when missing. A failed write raises std::runtime_error and cuts a regular
// file back to the length it had (a file it created is removed), so no part
// of the text stays behind.
void AppendToFile(const std::filesystem::path& path, std::string_view text);

}  // namespace zelvane
