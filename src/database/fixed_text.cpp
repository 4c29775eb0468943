/*
 * Converts between the blank-padded names kept in the tables and the plain text shown in messages.
 */
#include "database/database.h"

namespace zelvane {

std::string FixedText(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  // The cut came first, so this only adds blanks: "fo" at width 5 gains three.
  s.resize(width, ' ');
  return s;
}

std::string UnpaddedText(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string OxideText(const SpeciesTable& species, int oxide) {
  return species.OxideName.Empty() ? "oxide " + std::to_string(oxide)
                                   : UnpaddedText(species.OxideName(oxide));
}

}  // namespace zelvane
