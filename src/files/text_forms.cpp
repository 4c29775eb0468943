/*
 * Converts numbers to text and back, and builds and takes apart the lines that hold them.
 * GeneralText and Scientific round through SignificantDigits, the digit patterns of FormatNumber
 * through FixedDigits; both work on decimal digits, so that halves go away from zero. ParseNumber
 * is the one strict reader, on which FormatFieldText, TextValue and the typed reads of FieldReader
 * rest. LineWriter keeps a column count for its print zones, FieldReader a position with line and
 * field numbers that each read moves on.
 */
#include "files/text_forms.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "state/sys_error.h"

namespace zelvane {
namespace {

// The text of a value that is not a number or infinite, in every form: no
// file reader takes it as a number, so it never passes as one.
std::string NonFiniteText(double v) { return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity"); }

// Digits of a finite non-negative value with `decimals` places after the
// point, rounded half away from zero. The value is first expanded to 30 more
// places than asked, which is exact enough to see whether it lies above, on
// or below the half-way point. The buffer holds the 309 integer digits of the
// largest double.
std::string FixedDigits(double a, int decimals) {
  const int expanded = decimals + 30;
  // Room for 309 integer digits, the point and the decimals, with a few to spare.
  std::string s(static_cast<std::size_t>(expanded) + 320, '\0');
  const auto res = std::to_chars(s.data(), s.data() + s.size(), a, std::chars_format::fixed, expanded);
  if (res.ec != std::errc() || !std::isfinite(a) || a < 0.0) ThrowSysError(SysErrorKind::Overflow);
  s.resize(static_cast<std::size_t>(res.ptr - s.data()));
  const std::size_t point = s.find('.');
  std::string intPart = s.substr(0, point);
  std::string frac = s.substr(point + 1);
  // The first dropped digit decides: 0.125 to two places has 5 there and gives 0.13, while 1.005,
  // stored as 1.00499..., gives 1.00.
  const bool up = frac[static_cast<std::size_t>(decimals)] >= '5';
  frac.resize(static_cast<std::size_t>(decimals));
  std::string digits = intPart + frac;
  // The carry runs over integer part and decimals as one string: 9.996 to two places is 999, turns
  // to 000 and gets a 1 in front, 1000.
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[static_cast<std::size_t>(i)];
  }
  // Counted after the carry, which may have added an integer digit: 1000 with two decimals splits
  // into 10 and 00.
  const std::size_t nInt = digits.size() - static_cast<std::size_t>(decimals);
  std::string out = digits.substr(0, nInt);
  if (decimals > 0) out += "." + digits.substr(nInt);
  return out;
}

// Whether the mantissa digits (point after the first) with a decimal
// exponent stay within the range of a double.
bool WithinDoubleRange(const std::string& digits, int exp10) {
  const std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exp10);
  double v = 0.0;
  // from_chars reports a value beyond the largest double as an error: 1.80e308 fails, 1.79e308
  // passes.
  return std::from_chars(text.data(), text.data() + text.size(), v).ec == std::errc();
}

// Mantissa digits (without point) and decimal exponent of a finite positive
// value, with `sig` significant digits, rounded half away from zero, except
// where rounding up would leave the range of a double (the largest doubles
// round down instead, so that their text reads back).
void SignificantDigits(double a, int sig, std::string& digits, int& exp10) {
  // The longest text has one digit, the point, sig + 29 decimals and five characters of exponent,
  // sig + 36 in all.
  std::string s(static_cast<std::size_t>(sig) + 40, '\0');
  const auto res =
      std::to_chars(s.data(), s.data() + s.size(), a, std::chars_format::scientific, sig - 1 + 30);
  if (res.ec != std::errc() || !std::isfinite(a) || !(a > 0.0)) ThrowSysError(SysErrorKind::Overflow);
  s.resize(static_cast<std::size_t>(res.ptr - s.data()));
  const std::size_t e = s.find('e');
  exp10 = std::atoi(s.c_str() + e + 1);
  // Leaves out the point at index 1, so that index sig is the first digit to be dropped.
  std::string all = s.substr(0, 1) + s.substr(2, e - 2);
  const std::string down = all.substr(0, static_cast<std::size_t>(sig));
  digits = down;
  if (all[static_cast<std::size_t>(sig)] < '5') return;
  int i = sig - 1;
  int exp = exp10;
  while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
  // All digits were nines: 9.996 to three digits goes from 999 to 000, then 1000, is cut to 100,
  // and the exponent rises by one, giving 1.00E+01.
  if (i < 0) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exp;
  } else {
    ++digits[static_cast<std::size_t>(i)];
  }
  // The largest double, 1.7976931348623157E+308, would round up to 1.79769313486232E+308 at 15
  // digits, which no double holds. The digits cut off without rounding are used instead, and exp10
  // still has the exponent that belongs to them.
  if (exp >= 308 && !WithinDoubleRange(digits, exp)) {
    digits = down;
    return;
  }
  exp10 = exp;
}

// Pads the exponent with zeros but never cuts it: with two digits asked, -5 gives E-05 and 120
// gives E+120.
std::string ExponentText(int exp10, int minDigits) {
  std::string e = std::to_string(std::abs(exp10));
  while (static_cast<int>(e.size()) < minDigits) e.insert(e.begin(), '0');
  return std::string("E") + (exp10 < 0 ? "-" : "+") + e;
}

std::string Scientific(double v) {
  // Zero has no leading digit and SignificantDigits raises Overflow for it, so it is answered
  // here; a negative zero loses its sign.
  if (v == 0.0) return "0.00E+00";
  if (!std::isfinite(v)) return NonFiniteText(v);
  std::string digits;
  int exp10 = 0;
  SignificantDigits(std::fabs(v), 3, digits, exp10);
  return std::string(v < 0 ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) +
         ExponentText(exp10, 2);
}

// Folds the letters A to Z only, so the result does not depend on the locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Writes up to 15 significant digits without trailing zeros, so doubles that differ only beyond
// the 15th digit get the same text: 0.1 + 0.2 gives 0.3.
std::string GeneralText(double v) {
  if (v == 0.0) return "0";
  if (!std::isfinite(v)) return NonFiniteText(v);
  std::string digits;
  int e = 0;
  SignificantDigits(std::fabs(v), 15, digits, e);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  // Plain notation serves exponents -4 to 14: 0.00012 stays as it is, 0.000012 becomes 1.2E-05 and
  // 1E+15 keeps its exponent.
  if (e < -4 || e >= 15) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + ExponentText(e, 2);
  }
  // With e the power of ten of the first digit, 0.00012 has digits 12 and e = -4, so three zeros
  // follow the point. 1200 has digits 12 and e = 3, so two zeros are added behind; 12.5 has digits
  // 125 and e = 1, so the point goes after the second digit.
  if (e < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
  } else if (static_cast<int>(digits.size()) <= e + 1) {
    out += digits + std::string(static_cast<std::size_t>(e + 1) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(e + 1)) + "." +
           digits.substr(static_cast<std::size_t>(e + 1));
  }
  return out;
}

std::string PrintForm(double v) {
  std::string g = GeneralText(v);
  if (g.rfind("0.", 0) == 0)
    g.erase(0, 1);
  else if (g.rfind("-0.", 0) == 0)
    g.erase(1, 1);
  return (g[0] == '-' ? "" : " ") + g + " ";
}

std::string BoolText(bool b) { return b ? "True" : "False"; }

std::string FormatNumber(double v, std::string_view pattern) {
  if (EqualsIgnoreCase(pattern, "fixed")) return FormatNumber(v, "0.00");
  if (EqualsIgnoreCase(pattern, "scientific")) return Scientific(v);
  if (EqualsIgnoreCase(pattern, "true/false")) return BoolText(v != 0.0);
  if (!std::isfinite(v)) return NonFiniteText(v);
  // A digit pattern: '0' a digit always written, '#' one written when significant.
  const std::size_t point = pattern.find('.');
  // With "#,##0.00", 1234567.891 is rounded to 1234567.89; the one 0 before the point asks for at
  // least one integer digit, and the comma makes it 1,234,567.89. With "#.00", 0.5 loses its
  // leading zero and gives .50.
  const std::string_view intPat = pattern.substr(0, point);
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(pattern.size() - point - 1);
  int minInt = 0;
  for (char c : intPat)
    if (c == '0') ++minInt;
  // FixedDigits takes only non-negative values, so the sign is put back at the end.
  std::string s = FixedDigits(std::fabs(v), decimals);
  const std::size_t p = s.find('.');
  std::string intDigits = s.substr(0, p);
  const std::string frac = p == std::string::npos ? "" : s.substr(p);
  // Drop leading zeros beyond the pattern's minimum count of integer digits.
  while (!intDigits.empty() && intDigits[0] == '0' && static_cast<int>(intDigits.size()) > minInt)
    intDigits.erase(0, 1);
  while (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(intDigits.begin(), '0');
  // A comma among the integer digits of the pattern groups them by thousands.
  if (intPat.find(',') != std::string_view::npos)
    for (int i = static_cast<int>(intDigits.size()) - 3; i > 0; i -= 3)
      intDigits.insert(static_cast<std::size_t>(i), 1, ',');
  // A sign alone (a small negative value under "###") would not read back.
  if (intDigits.empty() && frac.empty()) return "";
  return (v < 0 ? "-" : "") + intDigits + frac;
}

std::string FormatFieldText(std::string_view text, std::string_view pattern) {
  // Text that is no number, an empty one included, passes through unchanged.
  if (const auto v = ParseNumber(text)) return FormatNumber(*v, pattern);
  return std::string(text);
}

std::optional<double> ParseNumber(std::string_view text) {
  std::string_view s = Trim(text);
  if (s.empty()) return std::nullopt;
  // The number is rebuilt in the form from_chars takes, which knows neither a leading plus nor a D
  // exponent: "+1.5D3" becomes "1.5e3" and reads as 1500.
  std::string norm;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    if (s[i] == '-') norm += '-';
    ++i;
  }
  int mantDigits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++mantDigits;
  if (i < s.size() && s[i] == '.') {
    norm += s[i++];
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++mantDigits;
  }
  // A sign or a point alone is no number, while "5." and ".5" each have the one digit needed.
  if (mantDigits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    norm += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
    int expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  // Anything left over refuses the whole text, so "12 kg" and "1,5" are not read in part.
  if (i != s.size()) return std::nullopt;
  double v = 0.0;
  const auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  // A value too large for a double, such as 1E400, is refused too.
  if (res.ec != std::errc() || res.ptr != norm.data() + norm.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

double TextValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j > expStart) end = j;  // an exponent without digits is not part of the number
  }
  const auto v = ParseNumber(text.substr(start, end - start));
  // The cut-out text has the form of a number but may still exceed the range of a double; it then
  // counts as 0.
  return v ? *v : 0.0;
}

LineWriter& LineWriter::Item(std::string_view text) {
  text_ += text;
  // Columns are characters, not bytes: the continuation bytes of UTF-8 are skipped, so "T(°C)"
  // with its 6 bytes takes 5 columns, as it does in the Latin-1 file.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++column_;
  return *this;
}

LineWriter& LineWriter::Zone() {
  // Moves on by at least one column even from a zone's edge, so neighbouring items cannot touch:
  // with zones of 14, column 5 goes to 14 and column 14 to 28.
  const int next = (column_ / kPrintZoneWidth + 1) * kPrintZoneWidth;
  text_.append(static_cast<std::size_t>(next - column_), ' ');
  column_ = next;
  return *this;
}

LineWriter& LineWriter::EndLine() {
  text_ += "\r\n";
  column_ = 0;
  return *this;
}

std::string ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      // Five bits of the first byte and six of the second make the character: C2 B0 gives 0xB0,
      // the degree sign. Characters above 0xFF become a question mark.
      const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      out += cp <= 0xFF ? static_cast<char>(cp) : '?';
      i += 2;
    } else {
      // Outside Latin-1 (or not valid UTF-8): one '?' for the whole sequence.
      ++i;
      while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
      out += '?';
    }
  }
  return out;
}

std::string FromLatin1(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The top two bits go into the first byte and the lower six into the second, so 0xB0 becomes
      // C2 B0.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool FieldReader::AtLineEnd() const {
  // The end of the text counts as a line end, so a last line without one reads like the others.
  return pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n';
}

void FieldReader::ConsumeLineEnd() {
  // CR LF, a lone CR and a lone LF each count as one line end. At the end of the text only the
  // counters move.
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  ++line_;
  field_ = 1;
}

// Takes one field and the comma or line end behind it. Inside quotes a comma is text, and whatever
// stands between the closing quote and the next comma is dropped: from "a,b" x,3 come a,b and then
// 3. A quote left open ends with its line. Blanks behind an unquoted field stay in it.
std::string FieldReader::Text() {
  if (AtEnd()) ThrowSysError(SysErrorKind::InputPastEnd);
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  std::string field;
  if (pos_ < text_.size() && text_[pos_] == '"') {
    ++pos_;
    while (!AtLineEnd() && text_[pos_] != '"') field += text_[pos_++];
    if (!AtLineEnd()) ++pos_;  // the closing quote
    while (!AtLineEnd() && text_[pos_] != ',') ++pos_;
  } else {
    while (!AtLineEnd() && text_[pos_] != ',') field += text_[pos_++];
  }
  if (AtLineEnd())
    ConsumeLineEnd();
  else {
    ++pos_;  // the comma
    ++field_;
  }
  return field;
}

double FieldNumber(std::string_view field) {
  // A blank field counts as 0, but any other text that is no number raises an error, unlike in
  // TextValue.
  if (Trim(field).empty()) return 0.0;
  const auto v = ParseNumber(field);
  if (!v) ThrowSysError(SysErrorKind::TypeMismatch);
  return *v;
}

double FieldReader::Number() { return FieldNumber(Text()); }

bool FieldReader::Boolean() {
  const std::string field = Text();
  const std::string_view t = Trim(field);
  // The words are tried first, in any case; a blank field is false, and a number is true unless it
  // is 0, so -1 reads as true.
  if (EqualsIgnoreCase(t, "true")) return true;
  if (EqualsIgnoreCase(t, "false") || t.empty()) return false;
  const auto v = ParseNumber(t);
  if (!v) ThrowSysError(SysErrorKind::TypeMismatch);
  return *v != 0.0;
}

long FieldReader::Integer() { return CLng(Number()); }

std::vector<std::string> FieldReader::Fields() {
  if (AtEnd()) ThrowSysError(SysErrorKind::InputPastEnd);
  std::vector<std::string> fields;
  // Text moves line_ on when it takes a line's last field, which ends the loop. A blank line gives
  // one empty field, and a call in mid-line gives the fields that remain.
  const int line = line_;
  do {
    fields.push_back(Text());
  } while (line_ == line && !AtEnd());
  return fields;
}

// Gives the rest of the line as it stands, commas and quotes included.
std::string FieldReader::Line() {
  if (AtEnd()) ThrowSysError(SysErrorKind::InputPastEnd);
  std::string line;
  while (!AtLineEnd()) line += text_[pos_++];
  ConsumeLineEnd();
  return line;
}

}  // namespace zelvane
