#include "database/database.h"

namespace zelvane {

std::string FixedText(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

}  // namespace zelvane
