/*
 * Checks the conversions between numbers and file text in both directions, mostly against tables
 * of worked cases. On the way out FormatNumber, GeneralText and PrintForm turn a number into text
 * and LineWriter lays items out in zones. On the way in FieldReader steps through a text by fields
 * or whole lines, while ParseNumber, FieldNumber and TextValue differ in how they treat text that
 * is no number. One test passes written forms to the reader to tie the two directions together.
 */
#include "files/text_forms.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "state/sys_error.h"

namespace zelvane {
namespace {

struct FormatCase {
  double value;
  const char* pattern;
  const char* text;
};

// Style names ignore case. In a digit pattern a 0 forces a digit and a # drops a leading zero, so
// 0.5 is ".50000" under "###.00000" but 0.1 is "0.10000" under "0.00000"; zero under "###" leaves
// no text at all.
TEST(TextForms, NamedStylesAndDigitPatterns) {
  // Rounding comes before the layout, so a carry can add a digit: 9.996 moves to the next exponent
  // as 1.00E+01, and 999.996 gains a group as 1,000.00.
  const FormatCase cases[] = {
      {1273.15, "Fixed", "1273.15"},
      {0.5, "fixed", "0.50"},
      {0.003, "fixed", "0.00"},
      {-12.345, "fixed", "-12.35"},  // half away from zero
      {0.125, "fixed", "0.13"},
      {1e-7, "Scientific", "1.00E-07"},
      {5e14, "scientific", "5.00E+14"},
      {-0.0012345, "scientific", "-1.23E-03"},
      {9.996, "scientific", "1.00E+01"},
      {0.0, "scientific", "0.00E+00"},
      {1.5e123, "scientific", "1.50E+123"},
      {123.456, "##.00000", "123.45600"},
      {0.5, "###.00000", ".50000"},
      {-0.001, "##.00000", "-.00100"},
      {5.787e-6, "#.000000000", ".000005787"},
      {0.1, "0.00000", "0.10000"},
      {12.3456789, "###.000000", "12.345679"},
      {1.23456789, "###.0000000", "1.2345679"},
      {0.25, "0.0000", "0.2500"},
      {10.5, "##.0000", "10.5000"},
      {0.000001, "###0.000000", "0.000001"},
      {1234.5, "###0.000000", "1234.500000"},
      {12.0, "###", "12"},
      {0.0, "###", ""},
      {0.123456789, "0.00000000", "0.12345679"},
      {25127.7357, "###,###,###.00", "25,127.74"},
      {1234567.0, "###,###,###.00", "1,234,567.00"},
      {999.996, "###,###,###.00", "1,000.00"},
      {-12.5, "###,###,###.00", "-12.50"},
      {0.5, "###,###,###.00", ".50"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
  // Text that reads as a number is formatted; other text comes back unchanged.
  EXPECT_EQ(FormatFieldText("800", "fixed"), "800.00");
  EXPECT_EQ(FormatFieldText("abc", "fixed"), "abc");
}

// GeneralText keeps up to 15 significant digits and changes to an exponent between 0.0001 and
// 1.5E-05 at the small end and at 1E+15 at the large end. PrintForm takes the same digits, drops
// the zero before the point, puts a blank where a minus would stand and adds a blank at the end.
TEST(TextForms, GeneralTextAndPrintForm) {
  struct Case {
    double v;
    const char* general;
    const char* print;
  } cases[] = {
      {0.25, "0.25", " .25 "},
      {4.0, "4", " 4 "},
      {-0.25, "-0.25", "-.25 "},
      {-3.5, "-3.5", "-3.5 "},
      {0.0, "0", " 0 "},
      {1.5e-5, "1.5E-05", " 1.5E-05 "},
      {0.0001, "0.0001", " .0001 "},
      {1273.15, "1273.15", " 1273.15 "},
      {1.0 / 3.0, "0.333333333333333", " .333333333333333 "},
      {123456789012345.0, "123456789012345", " 123456789012345 "},
      {1e15, "1E+15", " 1E+15 "},
      {-2.5e-300, "-2.5E-300", "-2.5E-300 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GeneralText(c.v), c.general);
    EXPECT_EQ(PrintForm(c.v), c.print);
  }
  EXPECT_EQ(BoolText(true), "True");
  EXPECT_EQ(BoolText(false), "False");
}

// Zone always moves on, to (column / 14 + 1) * 14 with whole division: 3 goes to 14, but 28 goes
// to 42 and leaves a whole blank zone.
TEST(TextForms, ZoneAdvanceGoesToTheNextFourteenColumnZone) {
  LineWriter w;
  w.Item("abc").Zone();
  EXPECT_EQ(w.Column(), 14);
  w.Item("12345678901234").Zone();  // ends exactly at 28: next zone is 42
  EXPECT_EQ(w.Column(), 42);
  w.Item("x").EndLine();
  EXPECT_EQ(w.Text(),
            std::string("abc") + std::string(11, ' ') + "12345678901234" + std::string(14, ' ') + "x\r\n");

  LineWriter fourteen;
  fourteen.Item("12345678901234").Zone().Item("y");
  EXPECT_EQ(fourteen.Text().find('y'), 28u);

  // "T (°C)" is 6 columns but 7 bytes in UTF-8. Counting bytes would pad with 7 blanks instead of
  // 8 and shift what follows in the Latin-1 file.
  LineWriter degree;  // the degree sign is one column
  degree.Item("T (\u00B0C)").Zone();
  EXPECT_EQ(degree.Column(), 14);
  EXPECT_EQ(ToLatin1(degree.Text()), std::string("T (\xB0"
                                                 "C)") +
                                         std::string(8, ' '));
}

TEST(TextForms, Latin1RoundTrip) {
  const std::string latin1 =
      "T \xB0"
      "C \xE9";
  EXPECT_EQ(ToLatin1(FromLatin1(latin1)), latin1);
  EXPECT_EQ(ToLatin1("\u20AC"), "?");  // outside Latin-1
}

TEST(FieldReader, FieldsQuotesTabsBlankLinesAndLineEnds) {
  for (const std::string eol : {"\r\n", "\n"}) {
    // One text mixes the field kinds, and the reads below must follow its order because each one
    // moves the reader on.
    FieldReader r(" 1.5 , \"a, quoted\" tail,\tx y ,-2.5E-3" + eol + eol + "True,false,0,-1" + eol +
                  "Heading, with comma" + eol + "last");
    EXPECT_EQ(r.Number(), 1.5);
    // The comma inside the quotes does not end the field, and the text between the closing quote
    // and the next comma is dropped.
    EXPECT_EQ(r.Text(), "a, quoted");
    EXPECT_EQ(r.Text(), "x y ");  // starts at the first character after blanks and TABs
    EXPECT_EQ(r.Number(), -0.0025);
    EXPECT_EQ(r.Text(), "");  // a blank line is one empty field
    EXPECT_TRUE(r.Boolean());
    EXPECT_FALSE(r.Boolean());
    // Numbers serve as Booleans too: 0 is false and -1 is true.
    EXPECT_FALSE(r.Boolean());
    EXPECT_TRUE(r.Boolean());
    EXPECT_EQ(r.Line(), "Heading, with comma");
    EXPECT_EQ(r.Text(), "last");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_THROW(r.Text(), SysError);
  }
}

// The reader does not know a heading from data; the caller's choice of Line or Text decides
// whether the comma splits it.
TEST(FieldReader, HeadingAsLineOrAsFields) {
  FieldReader asLine("Partition, coefficients\r\n");
  EXPECT_EQ(asLine.Line(), "Partition, coefficients");
  FieldReader asFields("Partition, coefficients\r\n");
  EXPECT_EQ(asFields.Text(), "Partition");
  EXPECT_EQ(asFields.Text(), "coefficients");
}

TEST(FieldReader, FieldsOfOneLine) {
  FieldReader r(" 1 ,  2.5 ,x\r\n\r\na,\r\nlast, one");
  EXPECT_EQ(r.Fields(), (std::vector<std::string>{"1 ", "2.5 ", "x"}));
  EXPECT_EQ(r.Fields(), (std::vector<std::string>{""}));  // a blank line is one empty field
  // A comma at the end of a line opens one more field, which is empty.
  EXPECT_EQ(r.Fields(), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(r.Fields(), (std::vector<std::string>{"last", "one"}));
  EXPECT_THROW(r.Fields(), SysError);
  EXPECT_EQ(FieldNumber(" -.5 "), -0.5);
  // Blank text counts as 0 here, whereas ParseNumber gives no value for it.
  EXPECT_EQ(FieldNumber("  "), 0.0);
  EXPECT_THROW(FieldNumber("1x"), SysError);
}

// The line written is " .5 ,.50000,1.5E-05,-.00100", so the reader must take numbers without a
// leading zero and with blanks around them.
TEST(FieldReader, WrittenFormsReadBack) {
  LineWriter w;
  w.Item(PrintForm(0.5)).Item(",").Item(FormatNumber(0.5, "###.00000")).Item(",").Item(GeneralText(1.5e-5));
  w.Item(",").Item(FormatNumber(-0.001, "##.00000")).EndLine();
  FieldReader r(w.Text());
  EXPECT_EQ(r.Number(), 0.5);
  EXPECT_EQ(r.Number(), 0.5);
  EXPECT_EQ(r.Number(), 1.5e-5);
  EXPECT_EQ(r.Number(), -0.001);
}

TEST(FieldReader, FailuresAreReadFailures) {
  FieldReader r("1.2x3,abc,,\r\n");
  try {
    r.Number();
    // Reached only if Number did not throw; without it a missing error would pass unnoticed.
    FAIL();
  } catch (const SysError& e) {
    EXPECT_EQ(e.Kind(), SysErrorKind::TypeMismatch);
  }
  // A failed read still uses up its field: this one meets "abc", and the two zeros below are the
  // empty fields after it.
  EXPECT_THROW(r.Boolean(), SysError);
  EXPECT_EQ(r.Number(), 0.0);  // an empty field reads as 0
  EXPECT_EQ(r.Number(), 0.0);
  try {
    r.Number();
    FAIL();
  } catch (const SysError& e) {
    EXPECT_EQ(e.Kind(), SysErrorKind::InputPastEnd);
  }
}

TEST(ParseNumber, AcceptsDecimalTextOnly) {
  EXPECT_EQ(ParseNumber(" 12.5 "), 12.5);
  EXPECT_EQ(ParseNumber("-.5"), -0.5);
  EXPECT_EQ(ParseNumber("+3"), 3.0);
  EXPECT_EQ(ParseNumber("1E+15"), 1e15);
  EXPECT_EQ(ParseNumber("2.5D-3"), 0.0025);
  // Several of these, such as "inf", "nan" and "0x10", would be taken by strtod. A number too
  // large for a double, 1e999, is refused too.
  for (const char* bad : {"", " ", ".", "1,5", "1.2.3", "e5", "1e", "inf", "nan", "0x10", "12 3", "1e999"})
    EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
}

// The forms must not follow the C library's locale: a German locale writes
// a decimal comma.
TEST(TextForms, IndependentOfTheCLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
  const char* set = nullptr;
  // setlocale returns null for a locale that is not installed, so the spellings are tried until
  // one is accepted.
  for (const char* n : names)
    if ((set = std::setlocale(LC_ALL, n))) break;
  if (!set) GTEST_SKIP() << "no German locale on this machine";
  EXPECT_EQ(FormatNumber(1273.15, "fixed"), "1273.15");
  EXPECT_EQ(PrintForm(0.25), " .25 ");
  EXPECT_EQ(GeneralText(1.5e-5), "1.5E-05");
  EXPECT_EQ(ParseNumber("0.5"), 0.5);
  EXPECT_FALSE(ParseNumber("0,5").has_value());
  // The locale belongs to the whole process, so it is put back for later tests. The checks above
  // are EXPECT, which carry on after a failure and still reach this line.
  std::setlocale(LC_ALL, "C");
}

// TextValue takes the longest number at the start and ignores the rest: "3e" gives 3 because the
// exponent has no digits, "\t7,5" stops at the comma with 7, and "1e999" gives 0.
TEST(TextValue, LeadingNumberOrZero) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"", 0.0},        {"   ", 0.0},       {"0.0", 0.0},     {"  2.5", 2.5},
               {"2.5 cm", 2.5},  {"-10", -10.0},     {"1E-3", 1e-3},   {"1D2", 100.0},
               {"3e", 3.0},      {"abc", 0.0},       {".5x", 0.5},     {"+.", 0.0},
               {"1e999", 0.0},   {"\t7,5", 7.0}};
  for (const auto& c : cases) EXPECT_EQ(TextValue(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace zelvane
