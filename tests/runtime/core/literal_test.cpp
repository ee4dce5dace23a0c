#include "runtime/core/literal.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/text.h"

namespace tq {
namespace {

// Every Windows-1252 character, 0x01 to 0xFF in byte order, as the source shows it.
#define EVERY_CHARACTER                                                                                                          \
  "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F" \
  " !\"#$%&'()*+,-./0123456789:;<=>?"                                                                                            \
  "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"                                                                                            \
  "`abcdefghijklmnopqrstuvwxyz{|}~\x7F"                                                                                          \
  "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ"                        \
  "\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿"                                                     \
  "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"                                                             \
  "àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"

TEST(TextLiteral, EveryCharacterIsTheRuntimesOwnByte) {
  std::string bytes;
  for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
  const std::string literal = operator""_t<EVERY_CHARACTER>();
  ASSERT_EQ(literal.size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    EXPECT_EQ(literal[i], bytes[i]) << "byte " << std::hex << i + 1;
  EXPECT_EQ(fromUtf8(EVERY_CHARACTER), literal);
  EXPECT_EQ(toUtf8(literal), EVERY_CHARACTER);
}

TEST(TextLiteral, IsAnArrayOfBytesLikeAStringLiteral) {
  static_assert(sizeof("Año"_t) == 4);
  static_assert("¿Qué?"_t[0] == '\xBF' && "¿Qué?"_t[3] == '\xE9' && "¿Qué?"_t[5] == 0);  // raw byte: the bytes expected
  static_assert(sizeof(""_t) == 1);
  // Pieces on several lines join before the conversion, as plain literals do.
  const std::string joined =
      "Excepción;"_t
      "NDías"_t;
  EXPECT_EQ(joined, "Excepci\363n;ND\355as");  // raw bytes: the expected ones, spelled out
  EXPECT_EQ(std::string("Núñez"_t), fromUtf8("Núñez"));
}

}  // namespace
}  // namespace tq
