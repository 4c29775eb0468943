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
  const std::string bytes = ToLatin1(text);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Could not create the file '" + tmp.string() + "'.");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      fs::remove(tmp, ec);
      throw std::runtime_error("Could not write the file '" + path.string() + "'.");
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw std::runtime_error("Could not replace the file '" + path.string() + "'.");
  }
}

void AppendToFile(const fs::path& path, std::string_view text) {
  const std::string bytes = ToLatin1(text);
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  const bool regular = existed && fs::is_regular_file(path, ec);
  const std::uintmax_t oldSize = regular ? fs::file_size(path, ec) : 0;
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
