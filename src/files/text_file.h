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

// Appends UTF-8 text as Latin-1 to `path`, creating it when missing.
// Raises std::runtime_error on failure.
void AppendToFile(const std::filesystem::path& path, std::string_view text);

}  // namespace zelvane
