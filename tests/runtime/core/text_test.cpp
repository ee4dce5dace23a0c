#include "runtime/core/text.h"

#include <gtest/gtest.h>

#include "runtime/core/literal.h"

namespace tq {
namespace {

// Unsigned, so codes above 0x7F compare as positive numbers.
struct CasePair {
  unsigned char lower, upper;
};

TEST(Text, CaseOverTheWhole1252Alphabet) {
  const CasePair pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xF1, 0xD1}, {0xE9, 0xC9}, {0xFE, 0xDE}, {0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}};
  for (auto p : pairs) {
    EXPECT_EQ(static_cast<unsigned char>(upper1252(static_cast<char>(p.lower))), p.upper) << int(p.lower);
    EXPECT_EQ(static_cast<unsigned char>(lower1252(static_cast<char>(p.upper))), p.lower) << int(p.upper);
  }
  // No case partner: sharp s, micro, the multiplication and division signs, digits, the euro sign.
  for (int c : {0xDF, 0xB5, 0xD7, 0xF7, int('1'), 0x80, int(' ')}) {
    EXPECT_EQ(static_cast<unsigned char>(upper1252(static_cast<char>(c))), c) << c;
    EXPECT_EQ(static_cast<unsigned char>(lower1252(static_cast<char>(c))), c) << c;
  }
  EXPECT_EQ(upper("niño árbol"_t), "NIÑO ÁRBOL"_t);
  EXPECT_EQ(lower("PEÑA"_t), "peña"_t);
}

TEST(Text, ComparisonIgnoresTrailingBlanks) {
  struct Case {
    const char* a;
    const char* b;
    int text, nocase;
  } cases[] = {
      {"abc", "abc   ", 0, 0}, {"", "   ", 0, 0}, {"abc", "ABC", 1, 0}, {"ab", "abc", -1, -1}, {"ab ", "ab\t", 1, 1}, {"ñ"_t, "Ñ"_t, 1, 0}, {"a", "á"_t, -1, -1},  // bytes compare unsigned: 0xE1 sorts after 'a'
      {" a", "a", -1, -1},                                                                                                                                         // leading blanks count
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compareText(c.a, c.b)), c.text) << c.a << "|" << c.b;
    EXPECT_EQ(sign(compareText(c.b, c.a)), -c.text) << c.a << "|" << c.b;
    EXPECT_EQ(sign(compareNoCase(c.a, c.b)), c.nocase) << c.a << "|" << c.b;
  }
  String<6> s = "abc";
  EXPECT_TRUE(s == "abc");
  EXPECT_TRUE(s < "abd");
  EXPECT_TRUE(s == std::string("abc "));
  String<3> t = "abc";
  EXPECT_TRUE(s == t);
  EXPECT_TRUE(t == s);
  EXPECT_TRUE(s != String<3>("abd"));
  CString<8> z = "abc";
  EXPECT_TRUE(z == "abc  ");
}

TEST(Text, Utf8RoundTripOfEveryByte) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(fromUtf8(toUtf8(all)), all);
  EXPECT_EQ(toUtf8("€"_t), "\xE2\x82\xAC");        // euro sign; raw bytes: UTF-8, as it stands outside the program
  EXPECT_EQ(toUtf8("\x81"), "\xC2\x81");           // undefined byte: the C1 control; raw bytes: control or undefined bytes, not a text
  EXPECT_EQ(toUtf8("Ÿ"_t), "\xC5\xB8");            // Y with diaeresis; raw bytes: UTF-8, as it stands outside the program
  EXPECT_EQ(toUtf8("ñ"_t), "\xC3\xB1");            // raw bytes: UTF-8, as it stands outside the program
  EXPECT_EQ(fromUtf8("\xC3\xA1rbol"), "árbol"_t);  // raw bytes: UTF-8, as it stands outside the program
}

TEST(Text, FromUtf8ReplacesWhatIsNot1252) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\xE2\x82\xAC", "€"_t},      // raw bytes: UTF-8, as it stands outside the program
      {"\xE4\xB8\xAD", "?"},        // a CJK character; raw bytes: UTF-8, as it stands outside the program
      {"\xF0\x9F\x98\x80x", "?x"},  // an emoji; raw bytes: UTF-8, as it stands outside the program
      {"\xC2\x80", "?"},            // U+0080 is no 1252 character; raw bytes: UTF-8, as it stands outside the program
      {"\xC3", "?"},                // cut sequence; raw bytes: UTF-8, as it stands outside the program
      {"\xC0\xAF", "??"},           // overlong; raw bytes: UTF-8, as it stands outside the program
      {"\xED\xA0\x80", "???"},      // surrogate; raw bytes: UTF-8, as it stands outside the program
      {"\xFF\xFEz", "??z"},         // raw bytes: a UTF-16 byte-order mark
  };
  for (const auto& c : cases) EXPECT_EQ(fromUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tq
