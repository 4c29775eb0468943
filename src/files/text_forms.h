// Text forms of the program's files and the reading of fields.
//
// Every number the files hold is written through one of these forms and read
// back through FieldReader. Nothing here uses the C library's locale: the
// decimal separator is always a full stop, whatever the environment says.
//
// In memory, text is UTF-8; the files are single-byte Latin-1 with CR LF line
// ends. The conversion happens at the file edge (ToLatin1 / FromLatin1).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane {

// --- writing items ----------------------------------------------------------

// Plain decimal text: up to 15 significant digits, no trailing zeros, no point
// for a whole number, exponent form (1.5E-05) below 1E-04 and from 1E+15 on.
std::string GeneralText(double v);

// General text framed by blanks: a blank (or the minus sign) before, a blank
// after; a magnitude below 1 loses the zero before the point (" .25 ").
std::string PrintForm(double v);

// "True" or "False".
std::string BoolText(bool b);

// A number under a named style or a digit pattern: "fixed"/"Fixed",
// "scientific"/"Scientific", or patterns such as "###.00000", "0.0000",
// "###0.000000", "###", "###,###,###.00" (a comma groups the integer digits
// by thousands). A negative value gets a leading minus sign; the value is
// rounded half away from zero to the last digit the pattern shows.
std::string FormatNumber(double v, std::string_view pattern);

// A field text under a pattern: a text that is a valid number is converted
// and formatted, any other text is written unchanged.
std::string FormatFieldText(std::string_view text, std::string_view pattern);

// --- numbers from text ------------------------------------------------------

// Decimal text (sign, digits, point, exponent E or D) with blanks or TABs
// around it; nullopt for anything else, including an empty text.
std::optional<double> ParseNumber(std::string_view text);
inline bool IsNumeric(std::string_view text) { return ParseNumber(text).has_value(); }

// A field read into a number: an empty (or blank) field is 0, any other text
// must be a number, else SysError "Type mismatch".
double FieldNumber(std::string_view field);

// The numeric value of a box's text, as the model reads a setting: leading
// blanks are skipped and the longest number at the start of the text is
// taken ("2.5 cm" is 2.5); a text that does not start with a number (or an
// empty one) is 0. A number too large for a double is also 0.
double TextValue(std::string_view text);

// --- lines and zones ----------------------------------------------------------

inline constexpr int kPrintZoneWidth = 14;

// Builds a file's text line by line. Items are appended as they are; Zone()
// pads with blanks to the next 14-column print zone; EndLine() ends the line
// with CR LF.
class LineWriter {
 public:
  LineWriter& Item(std::string_view text);
  LineWriter& Zone();
  LineWriter& EndLine();
  // Shorthands: an item followed by a zone advance / by the end of the line.
  LineWriter& ItemZone(std::string_view text) { return Item(text).Zone(); }
  LineWriter& Line(std::string_view text) { return Item(text).EndLine(); }

  int Column() const { return column_; }
  const std::string& Text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
  int column_ = 0;  // characters on the current line
};

// UTF-8 to Latin-1 (a character outside Latin-1 becomes '?') and back.
std::string ToLatin1(std::string_view utf8);
std::string FromLatin1(std::string_view latin1);

// --- reading fields -------------------------------------------------------------

// Reads a file's text as comma-separated fields and whole lines.
// Failures raise SysError: "Input past end of file" when the text ends
// before the field, "Type mismatch" when a field is not what is asked for.
class FieldReader {
 public:
  explicit FieldReader(std::string text) : text_(std::move(text)) {}

  // One field as text. Blanks and TABs before it are skipped; a quoted field
  // is the text between the quotes; otherwise the field runs to the next
  // comma or line end (trailing blanks kept). The comma or line end is consumed.
  std::string Text();
  // A field read into a number; an empty field reads as 0.
  double Number();
  // A field read into a Boolean: "True"/"False" in any case, or a number.
  bool Boolean();
  // A field read into a whole number (rounded half to even).
  long Integer();
  // The rest of the current line as one text, commas included.
  std::string Line();
  // The fields of the rest of the current line, up to and including its end
  // (a blank line is one empty field; a comma before the line end leaves an
  // empty last field).
  std::vector<std::string> Fields();

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Number of the line the next read starts on (1-based), and of the field
  // on that line (1-based: the fields before it on the line, plus one).
  int LineNumber() const { return line_; }
  int FieldOnLine() const { return field_; }

 private:
  bool AtLineEnd() const;
  void ConsumeLineEnd();
  std::string text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int field_ = 1;
};

}  // namespace zelvane
