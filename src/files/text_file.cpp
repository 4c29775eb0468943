/*
 * Moves text between Latin-1 files and memory. Whole texts are converted to or from UTF-8 on the
 * way, while LineReader and FileReplacement pass bytes as they stand. ReplaceFile drives a
 * FileReplacement through its fixed order: open the temporary file, Write, Commit; leaving before
 * Commit has succeeded removes that file. AppendToFile works on the target itself and so has to
 * undo a broken write.
 */
#include "files/text_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "files/text_forms.h"
#include "state/sys_error.h"

namespace zelvane {
namespace fs = std::filesystem;

std::string ReadTextFile(const fs::path& path) {
  // A folder opens as a stream that reads nothing: no file is there.
  std::error_code ec;
  if (fs::is_directory(path, ec)) ThrowSysError(SysErrorKind::FileNotFound);
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowSysError(SysErrorKind::FileNotFound);
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Could not read the file '" + path.string() + "'.");
  return FromLatin1(buf.str());
}

void ReplaceFile(const fs::path& path, std::string_view text) {
  fs::path tmp = path;
  tmp += ".tmp~";
  ReplaceFile(path, text, tmp);
}

void ReplaceFile(const fs::path& path, std::string_view text, const fs::path& tmp) {
  FileReplacement out(path, tmp);
  out.Write(ToLatin1(text));
  out.Commit();
}

LineReader::LineReader(const fs::path& path) : path_(path), in_(path, std::ios::binary), buf_(1 << 16) {
  if (!in_) ThrowSysError(SysErrorKind::FileNotFound);
}

// Starts the buffer afresh, so whatever Next still needs from it must be copied out before. A
// short last read sets the stream's fail bit, yet gcount still gives its bytes; the call after it
// returns false.
bool LineReader::Fill() {
  pos_ = len_ = 0;
  if (!in_) return false;
  in_.read(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  if (in_.bad()) throw std::runtime_error("Could not read the file '" + path_.string() + "'.");
  len_ = static_cast<std::size_t>(in_.gcount());
  return len_ > 0;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  // Tells a last line without a line end, which still counts, from the plain end of the file.
  bool any = false;
  for (;;) {
    if (pos_ == len_ && !Fill()) {
      if (!any) return false;
      ++line_;
      return true;
    }
    any = true;
    const char* b = buf_.data() + pos_;
    const char* e = buf_.data() + len_;
    const void* lf = std::memchr(b, '\n', static_cast<std::size_t>(e - b));
    const char* lim = lf ? static_cast<const char*>(lf) : e;
    // The search for CR stops at the LF, so the nearer of the two ends the line.
    const void* cr = std::memchr(b, '\r', static_cast<std::size_t>(lim - b));
    const char* end = cr ? static_cast<const char*>(cr) : lim;
    // Checked before the append, so a file without line ends cannot make the string grow past the
    // limit.
    if (line.size() + static_cast<std::size_t>(end - b) > kMaxLine)
      throw std::runtime_error("The file '" + path_.string() + "' has a line longer than " +
                               std::to_string(kMaxLine) + " characters at line " + std::to_string(line_ + 1) +
                               ".");
    line.append(b, end);
    pos_ = static_cast<std::size_t>(end - buf_.data());
    // No line end in the buffered bytes: the piece is kept and the next pass refills.
    if (end == e) continue;
    ++pos_;
    // A CR may be the last byte in the buffer; Fill then brings in the next one, so that a CR LF
    // cut in two still counts as one line end.
    if (*end == '\r' && (pos_ < len_ || Fill()) && buf_[pos_] == '\n') ++pos_;
    ++line_;
    return true;
  }
}

FileReplacement::FileReplacement(const fs::path& path, const fs::path& tempPath)
    : path_(path), temp_(tempPath), out_(tempPath, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error("Could not create the file '" + temp_.string() + "'.");
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  out_.close();
  // The error code keeps remove from throwing out of the destructor.
  std::error_code ec;
  fs::remove(temp_, ec);
}

void FileReplacement::Fail(const std::string& message) {
  out_.close();
  std::error_code ec;
  fs::remove(temp_, ec);
  throw std::runtime_error(message);
}

void FileReplacement::Write(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_) Fail("Could not write the file '" + path_.string() + "'.");
}

void FileReplacement::Commit() {
  // Buffered bytes may fail to reach the disk only at the flush or the close, so both are checked
  // before the rename touches the old file.
  out_.flush();
  if (!out_) Fail("Could not write the file '" + path_.string() + "'.");
  out_.close();
  if (out_.fail()) Fail("Could not write the file '" + path_.string() + "'.");
  std::error_code ec;
  fs::rename(temp_, path_, ec);
  if (ec) Fail("Could not replace the file '" + path_.string() + "'.");
  committed_ = true;
}

void AppendToFile(const fs::path& path, std::string_view text) {
  const std::string bytes = ToLatin1(text);
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  const bool regular = existed && fs::is_regular_file(path, ec);
  const std::uintmax_t oldSize = regular ? fs::file_size(path, ec) : 0;
  // Cutting back needs a known old length: a file of 100 bytes that broke off at 130 returns to
  // 100. Something that exists but is no regular file, or whose size could not be had, is left
  // alone.
  const bool canCutBack = !existed || (regular && !ec);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) throw std::runtime_error("Could not open the file '" + path.string() + "' for appending.");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) {
    out.close();
    if (canCutBack) {
      if (existed)
        fs::resize_file(path, oldSize, ec);
      else
        fs::remove(path, ec);
    }
    throw std::runtime_error("Could not write the file '" + path.string() + "'.");
  }
}

}  // namespace zelvane
