// Whole-file reading and safe writing of the program's text files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane {

// Reads a whole Latin-1 file as UTF-8 text. A file that cannot be opened, or
// a folder, raises SysError "File not found"; a failed read raises
// std::runtime_error.
std::string ReadTextFile(const std::filesystem::path& path);

// Reads a Latin-1 text file line by line through a buffer of fixed size, so
// that the memory it takes does not grow with the file. A line ends at LF,
// CR LF or a lone CR, as the field reader takes them; the last line may lack
// its line end.
class LineReader {
 public:
  // The longest line taken (bytes); no line the program writes comes near it.
  static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

  // A file that cannot be opened raises SysError "File not found".
  explicit LineReader(const std::filesystem::path& path);

  // The next line, as Latin-1 bytes without its line end; false at the end
  // of the file. A failed read, or a line longer than kMaxLine, raises
  // std::runtime_error.
  bool Next(std::string& line);
  // The 1-based number of the line Next gave last (0 before the first).
  int LineNumber() const { return line_; }

 private:
  bool Fill();
  std::filesystem::path path_;
  std::ifstream in_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  int line_ = 0;
};

// A file written in pieces: the bytes go to a temporary file in the same
// folder (a stale file of that name is overwritten), which Commit renames
// over `path`. Until then, and after any failure, the old file stays whole;
// an uncommitted temporary file is removed. Failures raise std::runtime_error
// with a readable message.
class FileReplacement {
 public:
  FileReplacement(const std::filesystem::path& path, const std::filesystem::path& tempPath);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // Appends Latin-1 bytes as they stand.
  void Write(std::string_view bytes);
  void Commit();

 private:
  void Fail(const std::string& message);
  std::filesystem::path path_, temp_;
  std::ofstream out_;
  bool committed_ = false;
};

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
