#include "runtime/files/indexed.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "runtime/core/datetime.h"
#include "runtime/core/error.h"
#include "runtime/files/disk.h"
#include "runtime/files/share.h"
#include "runtime/os/path.h"
#include "damage.h"
#include "runtime/core/literal.h"

using namespace tq;
using namespace tq::files;

namespace {

// The members are ordinary objects in memory. The offsets and the size of 47 in ITEM_DECL belong
// to the packed image on disk, not to this struct's own layout.
struct ITEM_RECORD {
  Decimal<9, 0> NUM;
  String<12> NAME;
  Date DAY = 0;
  Time HOUR = 0;
  Decimal<7, 2> AMOUNT;
  SHORT SLOT = 0;
  Dim<LONG, 2> N;
  CString<8> TAG;
};
thread_local ITEM_RECORD ITM;

// Each offset is the sum of the packed sizes before it. A decimal takes a half-byte for the sign
// and one for each digit, so NUM needs 5 bytes and AMOUNT 4. With 12 for NAME, 4 each for DAY and
// HOUR, 2 for SLOT, 8 for N and 8 for TAG the record comes to 47. The keys mix DUP, NOCASE and OPT
// so that the effect of each can be told apart.
const RecordDecl ITEM_DECL = declare<ITEM_RECORD>(
    "ITEM", "ITM", 47,
    {F(0, "ITM:NUM", &ITEM_RECORD::NUM), F(5, "ITM:NAME", &ITEM_RECORD::NAME), F(17, "ITM:DAY", &ITEM_RECORD::DAY, DATE_),
     F(21, "ITM:HOUR", &ITEM_RECORD::HOUR, TIME_), F(25, "ITM:AMOUNT", &ITEM_RECORD::AMOUNT),
     F(29, "ITM:SLOT", &ITEM_RECORD::SLOT), F(31, "ITM:N", &ITEM_RECORD::N), F(39, "ITM:TAG", &ITEM_RECORD::TAG)},
    {K("ITM:KEYNUM", {"ITM:NUM"}, OPT | NOCASE), K("ITM:KEYNAME", {"ITM:NAME"}, DUP | NOCASE),
     K("ITM:KEYNAMEEXACT", {"ITM:NAME"}, DUP), K("ITM:KEYSLOTNUM", {"ITM:SLOT", "ITM:NUM"}, DUP | OPT)});

File ITEMS(
    ITEM_DECL, [] { return std::string("ITEMS"); }, [] { return static_cast<void*>(&ITM); });
const Key ITM_KEYNUM(ITEMS, "ITM:KEYNUM"), ITM_KEYNAME(ITEMS, "ITM:KEYNAME"), ITM_KEYNAMEEXACT(ITEMS, "KEYNAMEEXACT"),
    ITM_KEYSLOTNUM(ITEMS, "ITM:KEYSLOTNUM");

// The same file name under another layout (NAME one byte longer).
struct ITEM2_RECORD {
  Decimal<9, 0> NUM;
  String<13> NAME;
};
thread_local ITEM2_RECORD ITM2;
const RecordDecl ITEM2_DECL = declare<ITEM2_RECORD>(
    "ITEM", "ITM", 18, {F(0, "ITM:NUM", &ITEM2_RECORD::NUM), F(5, "ITM:OTHERLABEL", &ITEM2_RECORD::NAME)},
    {K("ITM:KEYNUM", {"ITM:NUM"}, OPT | NOCASE)});
File ITEMS2(
    ITEM2_DECL, [] { return std::string("ITEMS"); }, [] { return static_cast<void*>(&ITM2); });

// A trivial codec: the image xor-ed with its row id, to show the hook is used both ways.
struct XorCodec : RecordCodec {
  std::string hdr;
  bool create(std::string& header) override {
    header = "xor-header";
    return true;
  }
  bool open(std::string_view header) override {
    if (header != "xor-header") {
      setDriverError("bad header", "0");
      return false;
    }
    return true;
  }
  bool seal(std::int64_t id, std::string_view plain, std::string& out) const override {
    out.assign(plain);
    for (char& c : out) c = static_cast<char>(c ^ static_cast<char>(0x5A + id));
    out += "#";
    return true;
  }
  bool unseal(std::int64_t id, std::string_view sealed, std::string& out) const override {
    if (sealed.empty() || sealed.back() != '#') {
      setDriverError("sealed record failed its check", "0");
      return false;
    }
    out.assign(sealed.substr(0, sealed.size() - 1));
    for (char& c : out) c = static_cast<char>(c ^ static_cast<char>(0x5A + id));
    return true;
  }
  std::string kind() const override { return "xor"; }
};
File SEALED(
    ITEM_DECL, [] { return std::string("SEALED"); }, [] { return static_cast<void*>(&ITM); },
    [] { return std::make_unique<XorCodec>(); });
const Key SEALED_KEYNUM(SEALED, "ITM:KEYNUM");

// Starts each test with an empty ITEMS, open in mode 0x42, in a folder of its own.
class Indexed : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tq-indexed-XXXXXX";
    dir = mkdtemp(tmpl);
    setWorkingFolder(dir);
    // The file name has no folder, so the working folder has to be set before this call.
    CREATE(ITEMS);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR() << FILEERROR();
    OPEN(ITEMS, 0x42);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR() << FILEERROR();
  }
  void TearDown() override {
    // The File objects outlive a test, so one left open would still be open when the next test
    // starts. Closing comes before the folder is deleted.
    for (File* f : {&ITEMS, &ITEMS2, &SEALED})
      if (f->isOpen()) f->close();
    endThread();
    std::filesystem::remove_all(dir);
  }
  // Clears the whole buffer first, so that no field of an earlier read or add slips into the new
  // record. A failed ASSERT here ends only this helper and not the calling test.
  void add(long num, const char* name, SHORT slot = 1, Date day = 0) {
    ITM = ITEM_RECORD{};
    ITM.NUM = num;
    ITM.NAME = name;
    ITM.SLOT = slot;
    ITM.DAY = day;
    ADD(ITEMS);
    ASSERT_EQ(ERRORCODE(), 0) << num << " " << ERROR() << FILEERROR();
  }
  // Numbers read on from the current sequence, n at most.
  std::vector<long> read(bool forward, int n = 100) {
    // Stops at the first error and leaves its code for the caller, which is how KeyCases can check
    // for 33 after reading to an end. When n records are reached first, no further read is tried
    // and the sequence stays on the last one.
    std::vector<long> out;
    for (int i = 0; i < n; ++i) {
      forward ? NEXT(ITEMS) : PREVIOUS(ITEMS);
      if (ERRORCODE() != 0) break;
      out.push_back(static_cast<long>(ITM.NUM.raw()));
    }
    return out;
  }
  std::string path(const char* name) { return dir + "/" + name; }
  std::string dir;
};

}  // namespace

TEST(Encodings, StoredBytes) {
  unsigned char b[8];
  packDecimal(123456789, 9, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 5), std::string("\x01\x23\x45\x67\x89", 5));  // raw bytes: control or undefined bytes, not a text
  packDecimal(-1234, 7, b);                                                                       // sign half-byte first, then seven digits
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), std::string("\xF0\x00\x12\x34", 4));      // raw bytes: control or undefined bytes, not a text
  EXPECT_EQ(unpackDecimal(b, 7), -1234);
  packDecimal(7, 1, b);
  EXPECT_EQ(b[0], 0x07);
  packDecimal(-7, 1, b);
  EXPECT_EQ(b[0], 0xF7);
  EXPECT_EQ(unpackDecimal(b, 1), -7);

  putDate(DATE(1, 3, 2011), b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), std::string("\x03\x01\xDB\x07", 4));  // raw bytes: control or undefined bytes, not a text
  EXPECT_EQ(getDate(b), DATE(1, 3, 2011));
  putDate(0, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), std::string(4, '\0'));
  EXPECT_EQ(getDate(b), 0);

  putTime(makeTime(8, 30, 15, 25), b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), std::string("\x19\x0F\x1E\x08", 4));
  EXPECT_EQ(getTime(b), makeTime(8, 30, 15, 25));
  for (Time t : {Time(0), Time(1), Time(2), Time(360000), makeTime(23, 59, 59, 99), makeTime(200, 5)}) {
    putTime(t, b);
    EXPECT_EQ(getTime(b), t) << t;
  }
  putTime(0, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), std::string(4, '\0'));
}

TEST(Encodings, RecordRoundTripIsByteExact) {
  ASSERT_EQ(ITEM_DECL.problem(), "");
  ITEM_RECORD r;
  r.NUM = 987654321;
  r.NAME = "Peña  x"_t;
  r.DAY = DATE(12, 31, 2024);
  r.HOUR = 1;
  r.AMOUNT = Dec::parse("-12345.67");
  r.SLOT = -2;
  r.N[1] = -70000;
  r.N[2] = 70000;
  r.TAG = "abc";
  std::string img = ITEM_DECL.encode(&r);
  ASSERT_EQ(img.size(), 47u);
  EXPECT_EQ(img.substr(5, 12), "Peña  x     "_t);
  EXPECT_EQ(img.substr(39, 8), std::string("abc\0\0\0\0\0", 8));
  ITEM_RECORD back;
  ITEM_DECL.decode(reinterpret_cast<const unsigned char*>(img.data()), &back);
  EXPECT_EQ(ITEM_DECL.encode(&back), img);
  EXPECT_EQ(back.AMOUNT.raw(), -1234567);
  EXPECT_EQ(back.HOUR, 1);
  EXPECT_EQ(back.N[1], -70000);
}

// Every type, DIMs beside fields of their kind (which decode reads as one run), runs of times
// longer than four and not a multiple of it.
struct MIX_RECORD {
  Dim<Time, 6> T;
  Time T2 = 0;
  Dim<Decimal<1, 0>, 2> D1;
  Dim<Decimal<3, 0>, 2> D3;
  Decimal<5, 2> D5;
  Dim<Decimal<7, 2>, 2> D7;
  Decimal<9, 0> D9;
  Decimal<11, 0> D11;
  Dim<String<1>, 3> S1;
  String<4> S4;
  Dim<SHORT, 2> SH;
  Dim<LONG, 2> L;
  Date DAY = 0;
  BYTE B = 0;
  REAL R = 0;
  CString<5> C;
};
const RecordDecl MIX_DECL = declare<MIX_RECORD>(
    "MIX", "MIX", 93,
    {F(0, "MIX:T", &MIX_RECORD::T, TIME_), F(24, "MIX:T2", &MIX_RECORD::T2, TIME_), F(28, "MIX:D1", &MIX_RECORD::D1),
     F(30, "MIX:D3", &MIX_RECORD::D3), F(34, "MIX:D5", &MIX_RECORD::D5), F(37, "MIX:D7", &MIX_RECORD::D7),
     F(45, "MIX:D9", &MIX_RECORD::D9), F(50, "MIX:D11", &MIX_RECORD::D11), F(56, "MIX:S1", &MIX_RECORD::S1),
     F(59, "MIX:S4", &MIX_RECORD::S4), F(63, "MIX:SH", &MIX_RECORD::SH), F(67, "MIX:L", &MIX_RECORD::L),
     F(75, "MIX:DAY", &MIX_RECORD::DAY, DATE_), F(79, "MIX:B", &MIX_RECORD::B), F(80, "MIX:R", &MIX_RECORD::R),
     F(88, "MIX:C", &MIX_RECORD::C)},
    {});

// Decode reads whole runs of fields at once; whatever the stored bytes, it must fill the record
// exactly as each field's own reader does.
TEST(Encodings, DecodeReadsAnyBytesAsEachFieldsOwnReader) {
  ASSERT_EQ(MIX_DECL.problem(), "");
  auto byFields = [](const unsigned char* image, MIX_RECORD& r) {
    char* base = reinterpret_cast<char*>(&r);
    for (const Field& f : MIX_DECL.fields())
      for (std::size_t e = 0; e < f.dim; ++e) f.get(image + f.offset + e * f.size, base + f.member + e * f.memberStride);
  };
  std::vector<std::string> images;
  // The times' special forms in every slot of a run: none, midnight (24:00), an hour alone,
  // the largest span; and bytes no writer makes.
  for (std::uint32_t t : {0u, 24u << 24, 5u << 24, 0x01000000u, 0x00000001u, 0xFF3B3B63u, 0xFFFFFFFFu}) {
    std::string img(93, '\0');
    for (int k = 0; k < 7; ++k) std::memcpy(img.data() + 4 * k, &t, 4);
    images.push_back(img);
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string img(93, '\0');
    for (char& c : img) c = static_cast<char>(rng() & (i % 2 ? 0xFF : 0x99));  // odd: anything; even: digits
    images.push_back(img);
  }
  for (const std::string& img : images) {
    auto* in = reinterpret_cast<const unsigned char*>(img.data());
    MIX_RECORD got, want;
    std::memset(static_cast<void*>(&got), 0, sizeof got);
    std::memset(static_cast<void*>(&want), 0, sizeof want);
    MIX_DECL.decode(in, &got);
    byFields(in, want);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "image " << (&img - images.data());
  }
}

// problem() is empty for a sound declaration and otherwise describes what is wrong. NAME must
// start at 5 and not 6, the fields add up to 18 and not 19, and a key may not name a field that is
// not declared.
TEST(Encodings, DeclarationChecksOffsetsAndSize) {
  RecordDecl wrongOffset = declare<ITEM2_RECORD>("X", "X", 18, {F(0, "X:NUM", &ITEM2_RECORD::NUM), F(6, "X:NAME", &ITEM2_RECORD::NAME)}, {});
  EXPECT_NE(wrongOffset.problem().find("X:NAME"), std::string::npos);
  RecordDecl wrongSize = declare<ITEM2_RECORD>("X", "X", 19, {F(0, "X:NUM", &ITEM2_RECORD::NUM), F(5, "X:NAME", &ITEM2_RECORD::NAME)}, {});
  EXPECT_FALSE(wrongSize.problem().empty());
  RecordDecl badKey = declare<ITEM2_RECORD>("X", "X", 18, {F(0, "X:NUM", &ITEM2_RECORD::NUM), F(5, "X:NAME", &ITEM2_RECORD::NAME)},
                                            {K("X:K", {"X:NOPE"}, 0)});
  EXPECT_FALSE(badKey.problem().empty());
}

// Opening an open file gives 52, opening a missing one gives 2, and reading from a file that is
// not open gives 37.
TEST_F(Indexed, OpenErrors) {
  OPEN(ITEMS, 0x42);
  EXPECT_EQ(ERRORCODE(), 52);
  CLOSE(ITEMS);
  SEND(ITEMS, "QUICKSCAN=on");
  ::unlink(path("ITEMS.DB").c_str());
  OPEN(ITEMS, 0x42);
  EXPECT_EQ(ERRORCODE(), 2);
  NEXT(ITEMS);
  EXPECT_EQ(ERRORCODE(), 37);
}

// PUT and DELETE act on the record last read, not on the one that the buffer's key value names.
// That is how changing NUM from 1 to 2 and calling PUT runs into the other record's number.
TEST_F(Indexed, AddGetPutDeleteAndCounts) {
  add(1, "Uno");
  add(2, "Dos");
  EXPECT_EQ(RECORDS(ITEMS), 2);
  EXPECT_EQ(BYTES(ITEMS), 2 * 47);
  ITM = ITEM_RECORD{};
  ITM.NUM = 2;
  GET(ITEMS, ITM_KEYNUM);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(ITM.NAME.clip(), "Dos");
  ITM.NAME = "Zwei";
  PUT(ITEMS);
  ASSERT_EQ(ERRORCODE(), 0);
  ITM.NUM = 1;
  GET(ITEMS, ITM_KEYNUM);
  ITM.NUM = 2;
  PUT(ITEMS);  // would repeat the unique number
  EXPECT_EQ(ERRORCODE(), 40);
  ITM.NUM = 2;
  GET(ITEMS, ITM_KEYNUM);
  // Still "Zwei", so the refused PUT left the record with number 2 alone.
  EXPECT_EQ(ITM.NAME.clip(), "Zwei");
  DELETE(ITEMS);
  ASSERT_EQ(ERRORCODE(), 0);
  // ITM still holds number 2 after the DELETE, so this looks for the record just removed.
  GET(ITEMS, ITM_KEYNUM);
  EXPECT_EQ(ERRORCODE(), 35);
  EXPECT_EQ(RECORDS(ITEMS), 1);
  EXPECT_EQ(SEND(ITEMS, "QUICKSCAN=on"), "on");
  EXPECT_EQ(SEND(ITEMS, "Recover=10"), "10");
  EXPECT_EQ(ERRORCODE(), 0);
  EMPTY(ITEMS);
  EXPECT_EQ(RECORDS(ITEMS), 0);
}

TEST_F(Indexed, KeyCases) {
  add(5, "beta", 2);
  add(0, "blank");  // number 0: not in KEYNUM (OPT)
  add(3, "Álvaro", 1);
  add(9, "ÁLVARO", 1);  // same NOCASE value: after the first, in write order
  add(4, "alpha   ", 2);
  add(7, "alpha", 0);  // slot 0 and number 7: still in KEYSLOTNUM (not all zero)
  add(8, "Beta", 2);
  ITM = ITEM_RECORD{};
  ITM.NUM = 0;
  ITM.SLOT = 0;
  ADD(ITEMS);  // all of KEYSLOTNUM zero: left out of it

  struct Case {
    const char* what;
    const Key* key;
    bool forward;
    long fromNum;  // -1: from the start / end
    const char* fromName;
    std::vector<long> want;
  };
  const std::vector<Case> cases = {
      {"OPT leaves out number 0", &ITM_KEYNUM, true, -1, nullptr, {3, 4, 5, 7, 8, 9}},
      {"backward from the end", &ITM_KEYNUM, false, -1, nullptr, {9, 8, 7, 5, 4, 3}},
      {"forward from a value", &ITM_KEYNUM, true, 6, nullptr, {7, 8, 9}},
      {"backward from a value", &ITM_KEYNUM, false, 6, nullptr, {5, 4, 3}},
      {"forward from an exact value", &ITM_KEYNUM, true, 7, nullptr, {7, 8, 9}},
      {"backward from an exact value", &ITM_KEYNUM, false, 7, nullptr, {7, 5, 4, 3}},
      {"past the end", &ITM_KEYNUM, true, 10, nullptr, {}},
      {"before the start", &ITM_KEYNUM, false, 1, nullptr, {}},
      {"NOCASE, accents, trailing blanks, DUP in write order", &ITM_KEYNAME, true, -1, nullptr, {0, 4, 7, 5, 8, 0, 3, 9}},
      {"DUP backward in reverse write order", &ITM_KEYNAME, false, -1, nullptr, {9, 3, 0, 8, 5, 7, 4, 0}},
      {"NOCASE from a lower-case value", &ITM_KEYNAME, true, -1, "BETA", {5, 8, 0, 3, 9}},
      {"case kept without NOCASE", &ITM_KEYNAMEEXACT, true, -1, "a", {4, 7, 5, 0, 9, 3}},
      {"OPT over two parts", &ITM_KEYSLOTNUM, true, -1, nullptr, {7, 0, 3, 9, 4, 5, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fromNum < 0 && !c.fromName) {
      SET(*c.key);
    } else {
      ITM = ITEM_RECORD{};
      if (c.fromNum >= 0) ITM.NUM = c.fromNum;
      if (c.fromName) ITM.NAME = c.fromName;
      SET(*c.key, *c.key);
    }
    EXPECT_EQ(read(c.forward), c.want);
    EXPECT_EQ(ERRORCODE(), 33);
  }
  // Employee-0 style: a record whose only key part is 0 is not found by that key.
  ITM = ITEM_RECORD{};
  ITM.NUM = 0;
  GET(ITEMS, ITM_KEYNUM);
  EXPECT_EQ(ERRORCODE(), 35);
  // File order is write order.
  SET(ITEMS);
  EXPECT_EQ(read(true), (std::vector<long>{5, 0, 3, 9, 4, 7, 8, 0}));
}

// Turning round steps off the record just read: after 1 to 4, PREVIOUS gives 3 and not 4 again.
// RESET is different, for the next read in either direction returns the record at that position
// itself.
TEST_F(Indexed, NextThenPreviousAndPositions) {
  for (long n = 1; n <= 10; ++n) add(n, "x");
  SET(ITM_KEYNUM);
  EXPECT_EQ(read(true, 4), (std::vector<long>{1, 2, 3, 4}));
  EXPECT_EQ(read(false, 2), (std::vector<long>{3, 2}));
  // A position comes back to its record; a deleted record's position resets beside it.
  SET(ITM_KEYNUM);
  read(true, 5);
  std::string pos5 = POSITION(ITEMS);
  ASSERT_EQ(ERRORCODE(), 0);
  read(true, 2);
  RESET(ITM_KEYNUM, pos5);
  EXPECT_EQ(read(true, 2), (std::vector<long>{5, 6}));
  RESET(ITM_KEYNUM, pos5);
  EXPECT_EQ(read(false, 2), (std::vector<long>{5, 4}));
  GET(ITEMS, pos5);
  EXPECT_EQ(ITM.NUM.raw(), 5);
  // With 5 gone its position still marks a place between 4 and 6, so a sequence can start there,
  // but GET by that position has no record to return and gives 35.
  DELETE(ITEMS);
  RESET(ITM_KEYNUM, pos5);
  EXPECT_EQ(read(true, 1), (std::vector<long>{6}));
  RESET(ITM_KEYNUM, pos5);
  EXPECT_EQ(read(false, 1), (std::vector<long>{4}));
  GET(ITEMS, pos5);
  EXPECT_EQ(ERRORCODE(), 35);
  // A position padded with blanks to 512 bytes (as a list keeps it) still works.
  GET(ITEMS, POSITION(ITEMS));
  // Record 4 was the last one read, so this is its position in KEYNUM.
  String<512> kept(POSITION(ITM_KEYNUM));
  RESET(ITM_KEYNUM, kept.view());
  EXPECT_EQ(read(true, 1), (std::vector<long>{4}));
  // Writes between reads: the sequence goes on from the last record read.
  SET(ITM_KEYNUM);
  read(true, 1);
  // NAME is no part of KEYNUM, so these writes do not move records 2, 3 and 4 in the order being
  // read. Record 5 was deleted above, so 6 comes next.
  for (int i = 0; i < 3; ++i) {
    NEXT(ITEMS);
    ITM.NAME = "changed";
    PUT(ITEMS);
  }
  EXPECT_EQ(read(true), (std::vector<long>{6, 7, 8, 9, 10}));
  // Both ends.
  SET(ITM_KEYNUM);
  // Straight after SET, PREVIOUS begins at the last record. NEXT from there finds nothing more.
  PREVIOUS(ITEMS);
  EXPECT_EQ(ITM.NUM.raw(), 10);
  NEXT(ITEMS);
  EXPECT_EQ(ERRORCODE(), 33);
}

// Repeats are refused as they are added, inside a STREAM batch as well as outside it, and APPEND
// is no way round the check.
TEST_F(Indexed, UniqueKeyInNormalAndStreamingMode) {
  add(1, "a");
  ITM.NUM = 1;
  ADD(ITEMS);
  EXPECT_EQ(ERRORCODE(), 40);
  STREAM(ITEMS);
  ASSERT_EQ(ERRORCODE(), 0);
  for (long n = 2; n < 3000; ++n) add(n, "s");
  ITM = ITEM_RECORD{};
  ITM.NUM = 1500;
  ADD(ITEMS);
  EXPECT_EQ(ERRORCODE(), 40);
  APPEND(ITEMS);
  EXPECT_EQ(ERRORCODE(), 40);
  ITM.NUM = 2999;  // added in this batch, found by key at once
  GET(ITEMS, ITM_KEYNUM);
  EXPECT_EQ(ERRORCODE(), 0);
  FLUSH(ITEMS);
  ASSERT_EQ(ERRORCODE(), 0);
  // Number 1 and the 2998 numbers from 2 to 2999. The refused repeats neither counted nor undid
  // the rest of the batch.
  EXPECT_EQ(RECORDS(ITEMS), 2999);
  CLOSE(ITEMS);
  OPEN(ITEMS, 0x42);
  EXPECT_EQ(RECORDS(ITEMS), 2999);
}

// ITEMS2 names the same file with a record of 18 bytes in place of 47 and is refused with 47. The
// refused open leaves nothing behind, as ITEMS opens again at the end.
TEST_F(Indexed, LayoutCheck) {
  CLOSE(ITEMS);
  OPEN(ITEMS2, 0x42);
  EXPECT_EQ(ERRORCODE(), 47);
  EXPECT_FALSE(ITEMS2.isOpen());
  // Labels alone do not change the layout.
  RecordDecl relabelled = declare<ITEM2_RECORD>("ITEM", "ZZZ", 18, {F(0, "ZZZ:A", &ITEM2_RECORD::NUM), F(5, "ZZZ:B", &ITEM2_RECORD::NAME)},
                                                {K("ZZZ:K", {"ZZZ:A"}, OPT | NOCASE)});
  EXPECT_EQ(relabelled.signature(), ITEM2_DECL.signature());
  OPEN(ITEMS, 0x42);
  EXPECT_EQ(ERRORCODE(), 0);
}

TEST_F(Indexed, DamagedFilesGive90) {
  add(1, "a");
  CLOSE(ITEMS);
  {  // not a database at all
    std::ofstream(path("ITEMS.DB"), std::ios::binary | std::ios::trunc) << std::string(5000, 'x');
  }
  OPEN(ITEMS, 0x42);
  EXPECT_EQ(ERRORCODE(), 90);
  EXPECT_FALSE(FILEERROR().empty());
  CREATE(ITEMS);
  OPEN(ITEMS, 0x42);
  STREAM(ITEMS);
  for (long n = 1; n < 3000; ++n) add(n, "some name");
  FLUSH(ITEMS);
  CLOSE(ITEMS);
  auto size = std::filesystem::file_size(path("ITEMS.DB"));
  std::filesystem::resize_file(path("ITEMS.DB"), size / 2);
  OPEN(ITEMS, 0x42);
  EXPECT_EQ(ERRORCODE(), 90);
  EXPECT_EQ(ERROR(), "File System Error (damaged)");
  EXPECT_NE(FILEERROR(), "");
  std::filesystem::resize_file(path("ITEMS.DB"), 0);
  OPEN(ITEMS, 0x42);
  EXPECT_EQ(ERRORCODE(), 90);
}

TEST_F(Indexed, DamagedIndexGives46AndBuildRepairs) {
  STREAM(ITEMS);
  for (long n = 1; n < 2000; ++n) add(n, "name");
  FLUSH(ITEMS);
  CLOSE(ITEMS);
  tq::testing::damageIndexRoot(path("ITEMS.DB"), "KEYNAME");
  OPEN(ITEMS, 0x42);
  EXPECT_EQ(ERRORCODE(), 46);
  BUILD(ITEMS);
  EXPECT_EQ(ERRORCODE(), 0) << FILEERROR();
  OPEN(ITEMS, 0x42);
  ASSERT_EQ(ERRORCODE(), 0);
  SET(ITM_KEYNAME);
  EXPECT_EQ(read(true, 5000).size(), 1999u);
}

// The schema's version: every rebuild of the keys changes it.
std::int64_t schemaVersion(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  std::int64_t v = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    v = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return v;
}

TEST_F(Indexed, BuildOfAnOpenFileRebuildsOnlyOnceDamageWasMet) {
  const std::int64_t made = schemaVersion(path("ITEMS.DB"));
  STREAM(ITEMS);
  for (long n = 1; n < 2000; ++n) add(n, "name");
  BUILD(ITEMS);  // nothing met: the batch is committed and the keys are left as they are
  EXPECT_EQ(ERRORCODE(), 0) << FILEERROR();
  EXPECT_EQ(schemaVersion(path("ITEMS.DB")), made);
  std::size_t seen = 0;
  ASSERT_TRUE(scanImages(ITEM_DECL, path("ITEMS.DB"), -1, [&](std::int64_t, const std::string&) { ++seen; }));
  EXPECT_EQ(seen, 1999u);
  add(2000, "name");  // still streaming
  CLOSE(ITEMS);

  // Damage in the middle of a key passes the open and is met by a read through the key.
  tq::testing::damageIndexMiddle(path("ITEMS.DB"), "KEYNAME");
  OPEN(ITEMS, 0x42);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  SET(ITM_KEYNAME);
  EXPECT_LT(read(true, 5000).size(), 2000u);
  EXPECT_EQ(ERRORCODE(), 46);
  BUILD(ITEMS);
  EXPECT_EQ(ERRORCODE(), 0) << FILEERROR();
  EXPECT_NE(schemaVersion(path("ITEMS.DB")), made);
  SET(ITM_KEYNAME);
  EXPECT_EQ(read(true, 5000).size(), 2000u);
  BUILD(ITEMS);  // repaired: the next one has nothing to do again
  EXPECT_EQ(ERRORCODE(), 0);
}

TEST_F(Indexed, ABuildMeetingAFullDiskAtAnyWriteLeavesTheFileAsItWasOrRebuilt) {
  STREAM(ITEMS);
  for (long n = 1; n < 700; ++n) add(n, n % 2 ? "odd" : "even");
  FLUSH(ITEMS);
  CLOSE(ITEMS);
  endThread();
  tq::testing::damageIndexRoot(path("ITEMS.DB"), "KEYNAME");
  std::ifstream in(path("ITEMS.DB"), std::ios::binary);
  const std::string damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto restore = [&] {
    std::filesystem::remove(path("ITEMS.DB-journal"));
    std::ofstream(path("ITEMS.DB"), std::ios::binary | std::ios::trunc) << damaged;
  };
  useFailingDiskForSqlite();
  healDisk();
  BUILD(ITEMS);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  const std::int64_t writes = diskWrites();
  ASSERT_GT(writes, 10);
  int before = 0, rebuilt = 0;
  for (std::int64_t at = 0; at <= writes; ++at) {
    SCOPED_TRACE(at);
    restore();
    failDiskAtWrite(at);
    BUILD(ITEMS);
    const int code = ERRORCODE();
    healDisk();
    EXPECT_TRUE(code == 0 || (code == 90 && ERROR().find("no space") != std::string::npos)) << code << ERROR();
    OPEN(ITEMS, 0x42);
    ASSERT_TRUE(ERRORCODE() == 0 || ERRORCODE() == 46) << ERRORCODE() << " " << FILEERROR();
    if (ERRORCODE() == 46) {
      EXPECT_NE(code, 0);  // a rebuild that reported success did the work
      ++before;
      BUILD(ITEMS);
      ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
      OPEN(ITEMS, 0x42);
      ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
    } else {
      ++rebuilt;
    }
    SET(ITM_KEYNAME);
    ASSERT_EQ(read(true, 5000).size(), 699u);
    EXPECT_EQ(RECORDS(ITEMS), 699);
    CLOSE(ITEMS);
    endThread();
  }
  EXPECT_GT(before, 0);
  EXPECT_GT(rebuilt, 0);
}

TEST_F(Indexed, FullDiskGivesAnErrorAndLeavesTheFileReadable) {
  add(1, "a");
  setMaxPagesForTests(ITEMS, 8);
  int err = 0;
  for (long n = 2; n < 5000 && err == 0; ++n) {
    ITM = ITEM_RECORD{};
    ITM.NUM = n;
    ITM.NAME = "filling";
    ADD(ITEMS);
    err = ERRORCODE();
  }
  EXPECT_EQ(err, 90);
  EXPECT_NE(FILEERROR().find("full"), std::string::npos);
  EXPECT_EQ(ERROR(), "File System Error (no space)");
  std::int64_t have = RECORDS(ITEMS);
  CLOSE(ITEMS);
  OPEN(ITEMS, 0x42);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(RECORDS(ITEMS), have);
  SET(ITM_KEYNUM);
  EXPECT_EQ(static_cast<std::int64_t>(read(true, 10000).size()), have);
}

// The code tells who has the file: 52 when this File object has it open itself, 32 when another
// opener holds it.
TEST_F(Indexed, CreateAndRemoveRefusedWhileHeld) {
  CREATE(ITEMS);
  EXPECT_EQ(ERRORCODE(), 52);
  CLOSE(ITEMS);
  auto hold = ShareLock::acquire(path("ITEMS.DB"), SharedAll);  // another station's open
  ASSERT_TRUE(hold);
  CREATE(ITEMS);
  EXPECT_EQ(ERRORCODE(), 32);
  REMOVE(ITEMS);
  EXPECT_EQ(ERRORCODE(), 32);
  OPEN(ITEMS, 0x12);
  EXPECT_EQ(ERRORCODE(), 32);
  // Releases the hold, after which the same REMOVE goes through.
  hold.reset();
  REMOVE(ITEMS);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_FALSE(std::filesystem::exists(path("ITEMS.DB")));
}

// The main thread opened ITEMS, and the workers use it without an OPEN of their own. Each has its
// own ITM and its own place in the sequence.
TEST_F(Indexed, ThreadsHaveTheirOwnBuffersAndPositions) {
  for (long n = 1; n <= 200; ++n) add(n, "t");
  std::vector<long> sums(4, 0);
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([t, &sums] {
      SET(ITM_KEYNUM);
      for (;;) {
        NEXT(ITEMS);
        if (ERRORCODE() != 0) break;
        sums[t] += static_cast<long>(ITM.NUM.raw());
        // Writes at 50, 100, 150 and 200. Only NAME changes, so neither the order in KEYNUM nor
        // the sums are affected.
        if (t == 0 && ITM.NUM.raw() % 50 == 0) {  // one writer among the readers
          ITM.NAME = "w";
          PUT(ITEMS);
        }
      }
      endThread();
    });
  for (auto& th : ts) th.join();
  // Each thread must have read 1 to 200 once, which adds up to 20100. A skipped or repeated
  // record, or a read ended early by an error, would change the sum.
  for (long s : sums) EXPECT_EQ(s, 200 * 201 / 2);
}

TEST_F(Indexed, FilesBeyondTheAttachLimitGetTheirOwnConnection) {
  EXPECT_GE(attachLimit(), 10);
  CLOSE(ITEMS);
  // The file is closed and this thread's state ended before the limit changes, so the open below
  // is made afresh under a limit of 0.
  endThread();
  setAttachLimitForTests(0);
  OPEN(ITEMS, 0x42);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_TRUE(ITEMS.info().ownConnection);
  add(1, "own");
  // A batch is run here too, to show that STREAM and FLUSH also work on a connection of the file's
  // own.
  STREAM(ITEMS);
  add(2, "own");
  FLUSH(ITEMS);
  SET(ITM_KEYNUM);
  EXPECT_EQ(read(true), (std::vector<long>{1, 2}));
  CLOSE(ITEMS);
  endThread();
  setAttachLimitForTests(-1);
}

TEST_F(Indexed, CodecSealsRecordsAndKeepsKeysInClear) {
  CREATE(SEALED);
  OPEN(SEALED, 0x42);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  for (long n : {3, 1, 2}) {
    ITM = ITEM_RECORD{};
    ITM.NUM = n;
    ITM.NAME = "Secreto";
    ADD(SEALED);
    ASSERT_EQ(ERRORCODE(), 0);
  }
  ITM = ITEM_RECORD{};
  ITM.NUM = 2;
  GET(SEALED, SEALED_KEYNUM);
  ASSERT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(ITM.NAME.clip(), "Secreto");
  CLOSE(SEALED);
  // On disk the image is not in clear; the key columns are.
  sqlite3* db;
  sqlite3_open(path("SEALED.DB").c_str(), &db);
  sqlite3_stmt* s;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM ITEM WHERE instr(rec, 'Secreto') > 0", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 0);
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "SELECT group_concat(NUM) FROM (SELECT NUM FROM ITEM ORDER BY NUM)", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "1,2,3");
  sqlite3_finalize(s);
  sqlite3_close(db);
  // Without the codec the file does not open.
  File plain(
      ITEM_DECL, [] { return std::string("SEALED"); }, [] { return static_cast<void*>(&ITM); });
  plain.open(0x42);
  EXPECT_EQ(ERRORCODE(), 47);
}

TEST_F(Indexed, ScanImagesInFileAndKeyOrder) {
  add(2, "b");
  add(1, "a");
  CLOSE(ITEMS);
  EXPECT_EQ(storedDeclaration(path("ITEMS.DB")), "ITEM");
  std::vector<long> order;
  auto each = [&](std::int64_t, const std::string& img) {
    order.push_back(static_cast<long>(ITEM_DECL.value(reinterpret_cast<const unsigned char*>(img.data()), 0).i));
  };
  ASSERT_TRUE(scanImages(ITEM_DECL, path("ITEMS.DB"), -1, each));
  ASSERT_TRUE(scanImages(ITEM_DECL, path("ITEMS.DB"), ITEM_DECL.key("KEYNUM"), each));
  EXPECT_EQ(order, (std::vector<long>{2, 1, 1, 2}));
  EXPECT_FALSE(scanImages(ITEM2_DECL, path("ITEMS.DB"), -1, each));
  EXPECT_EQ(ERRORCODE(), 47);

  // A scan never stands in the way of an exclusive open and its writes, during it or held by
  // another opener before it, and shows the last committed state.
  order.clear();
  OPEN(ITEMS, Exclusive);
  ASSERT_EQ(ERRORCODE(), 0);
  ASSERT_TRUE(scanImages(ITEM_DECL, path("ITEMS.DB"), -1, [&](std::int64_t id, const std::string& img) {
    each(id, img);
    if (order.size() > 1) return;
    add(3, "c");
    CLOSE(ITEMS);
    OPEN(ITEMS, Exclusive);
    EXPECT_EQ(ERRORCODE(), 0) << ERROR();
    add(4, "d");
  })) << ERROR()
      << FILEERROR();
  EXPECT_EQ(order, (std::vector<long>{2, 1}));
  EXPECT_EQ(RECORDS(ITEMS), 4);
}

// A PUT in the middle of a sequence: the sequence goes on from where it was, each record read
// once, the moved record where its new key puts it, and every key finds the record's new values.
TEST_F(Indexed, PutDuringASequence) {
  struct Case {
    const char* what;
    long target;  // the record changed
    bool byGet;   // got by GET while the sequence stands on record 2
    void (*change)(ITEM_RECORD&);
    std::vector<long> expect;  // numbers read by KEYNUM, 1 and 2 then the rest
    const char* nameAfter;     // KEYNAME finds the target under this name
    long numAfter;             // with this number
  };
  const std::vector<Case> cases = {
      {"no key column", 2, false, [](ITEM_RECORD& r) { r.AMOUNT = Dec::parse("9.50"); }, {1, 2, 3, 4, 5, 6}, "n", 2},
      {"another key's column", 2, false, [](ITEM_RECORD& r) { r.NAME = "zz"; }, {1, 2, 3, 4, 5, 6}, "zz", 2},
      {"the order's key: moves ahead", 2, false, [](ITEM_RECORD& r) { r.NUM = 102; }, {1, 2, 3, 4, 5, 6, 102}, "n", 102},
      {"a record ahead, got by GET", 5, true, [](ITEM_RECORD& r) { r.AMOUNT = Dec::parse("9.50"); }, {1, 2, 3, 4, 5, 6}, "n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EMPTY(ITEMS);
    for (long n = 1; n <= 6; ++n) add(n, "n");
    SET(ITM_KEYNUM);
    std::vector<long> got = read(true, 2);
    if (c.byGet) {
      ITM.NUM = c.target;
      GET(ITEMS, ITM_KEYNUM);
      ASSERT_EQ(ERRORCODE(), 0);
    }
    c.change(ITM);
    PUT(ITEMS);
    ASSERT_EQ(ERRORCODE(), 0) << ERROR() << FILEERROR();
    std::int64_t amountSeen = 0;
    for (;;) {
      NEXT(ITEMS);
      if (ERRORCODE() != 0) break;
      got.push_back(static_cast<long>(ITM.NUM.raw()));
      if (got.back() == c.target) amountSeen = ITM.AMOUNT.raw();
    }
    EXPECT_EQ(got, c.expect);
    if (c.byGet) {
      EXPECT_EQ(amountSeen, 950) << "the page kept the record's old image";
    }
    ITM = ITEM_RECORD{};
    ITM.NAME = c.nameAfter;
    SET(ITM_KEYNAME, ITM_KEYNAME);
    std::vector<long> named = read(true);
    EXPECT_NE(std::find(named.begin(), named.end(), c.numAfter), named.end());
  }
}

// A long sequence by a text key that ignores case, over many pages: every record once and in
// order, the same backwards, and turning back in the middle of a page; sealed or not.
TEST_F(Indexed, ALongSequenceByATextKeyCrossesPagesBothWays) {
  CREATE(SEALED);
  OPEN(SEALED, 0x42);
  ASSERT_EQ(ERRORCODE(), 0) << FILEERROR();
  for (File* f : {&ITEMS, &SEALED}) {
    SCOPED_TRACE(f->name());
    const Key byName(*f, "ITM:KEYNAME");
    const int n = 1500;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    STREAM(*f);
    for (int k : order) {  // two records a name, told apart only by case
      ITM = ITEM_RECORD{};
      ITM.NUM = k + 1;
      char name[13];
      std::snprintf(name, sizeof name, "%s%04d", k % 2 ? "\xD1" : "\xF1", k / 2);  // Ñ, ñ
      ITM.NAME = name;
      ADD(*f);
      ASSERT_EQ(ERRORCODE(), 0) << ERROR() << FILEERROR();
    }
    FLUSH(*f);
    auto readOn = [&](bool forward, int most) {
      std::vector<int> out;
      for (int i = 0; i < most; ++i) {
        forward ? NEXT(*f) : PREVIOUS(*f);
        if (ERRORCODE() != 0) break;
        out.push_back(static_cast<int>(ITM.NUM.raw()));
      }
      return out;
    };
    SET(byName);
    std::vector<int> all = readOn(true, n + 1);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LE((all[i - 1] - 1) / 2, (all[i] - 1) / 2) << i;
    SET(byName);
    std::vector<int> back = readOn(false, n + 1);
    EXPECT_EQ(back, std::vector<int>(all.rbegin(), all.rend()));
    // Turn back and forth away from any page's end.
    SET(byName);
    readOn(true, 700);
    EXPECT_EQ(readOn(false, 3), (std::vector<int>{all[698], all[697], all[696]}));
    EXPECT_EQ(readOn(true, 2), (std::vector<int>{all[697], all[698]}));
    // A write in the middle of a page: the sequence goes on from the record read last.
    ITM.AMOUNT = Dec::parse("1.25");
    PUT(*f);
    ASSERT_EQ(ERRORCODE(), 0);
    ITM = ITEM_RECORD{};
    ADD(*f);  // a record no key of this order shows (the name is blank)
    EXPECT_EQ(readOn(true, 2), (std::vector<int>{all[699], all[700]}));
  }
}

// A PUT that changes no key column still watches the stored record.
TEST_F(Indexed, PutWithoutKeyChangeSeesAnotherStationsChange) {
  add(1, "Uno");
  ITM.NUM = 1;
  GET(ITEMS, ITM_KEYNUM);
  ASSERT_EQ(ERRORCODE(), 0);
  sqlite3* db;
  ASSERT_EQ(sqlite3_open(path("ITEMS.DB").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE ITEM SET rec=zeroblob(length(rec))", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ITM.AMOUNT = Dec::parse("1.25");
  PUT(ITEMS);
  EXPECT_EQ(ERRORCODE(), RecordChangedErr);
}

// A stored record of the wrong size is reported as damaged where a sequence meets it, and the
// sequence goes on past it either way.
TEST_F(Indexed, ASequenceGoesOnPastADamagedRecord) {
  for (long n = 1; n <= 5; ++n) add(n, "x");
  sqlite3* db;
  ASSERT_EQ(sqlite3_open(path("ITEMS.DB").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE ITEM SET rec=x'0102' WHERE NUM=3", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // '+' reads on, '-' back; the damaged record reads as -90.
  auto walk = [](const char* steps) {
    std::vector<long> out;
    SET(ITM_KEYNUM);
    for (const char* c = steps; *c; ++c) {
      *c == '+' ? NEXT(ITEMS) : PREVIOUS(ITEMS);
      if (ERRORCODE() == RecordNotAvailableErr) break;
      out.push_back(ERRORCODE() == 0 ? static_cast<long>(ITM.NUM.raw()) : -ERRORCODE());
    }
    return out;
  };
  EXPECT_EQ(walk("++++++"), (std::vector<long>{1, 2, -90, 4, 5}));
  EXPECT_EQ(walk("------"), (std::vector<long>{5, 4, -90, 2, 1}));
  // Turning on the damaged record: the next page starts from where it is stored.
  EXPECT_EQ(walk("+++-++"), (std::vector<long>{1, 2, -90, 2, -90, 4}));
}

// A repeated GET by the same key values sees every write made since, in an exclusive open
// (where it may reuse the last result) as in a shared one.
TEST_F(Indexed, RepeatedGetSeesWritesSinceTheLast) {
  for (unsigned mode : {0x12u, 0x42u}) {
    SCOPED_TRACE(mode);
    CLOSE(ITEMS);
    OPEN(ITEMS, mode);
    ASSERT_EQ(ERRORCODE(), 0);
    EMPTY(ITEMS);
    add(1, "Uno");
    auto getName = [](long num) {
      ITM = ITEM_RECORD{};
      ITM.NUM = num;
      GET(ITEMS, ITM_KEYNUM);
      return ERRORCODE() == 0 ? ITM.NAME.clip() : "#" + std::to_string(ERRORCODE());
    };
    EXPECT_EQ(getName(1), "Uno");
    ITM.NAME = "Changed";  // the buffer changed, not the file
    EXPECT_EQ(getName(1), "Uno");
    ITM.NAME = "Eins";
    PUT(ITEMS);
    EXPECT_EQ(getName(1), "Eins");
    EXPECT_EQ(getName(2), "#35");
    add(2, "Dos");
    EXPECT_EQ(getName(2), "Dos");
    std::thread([] {  // another thread of this process writes too
      ITM = ITEM_RECORD{};
      ITM.NUM = 2;
      GET(ITEMS, ITM_KEYNUM);
      DELETE(ITEMS);
      endThread();
    })
        .join();
    EXPECT_EQ(getName(2), "#35");
  }
}

// Reads between beginReads() and endReads() share one read transaction; whatever writes in the
// middle of it ends it first, so the write is kept at once, and endReads() lets the file go.
TEST_F(Indexed, ReadsInOneTransaction) {
  auto otherStationWrites = [this] {
    sqlite3* db;
    sqlite3_open(path("ITEMS.DB").c_str(), &db);
    int rc = sqlite3_exec(db, "UPDATE ITEM SET \"NAME\"=\"NAME\" WHERE 0", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
  };
  struct Case {
    const char* what;
    void (*write)();
    long records;  // seen by another station right after
  };
  const std::vector<Case> cases = {
      {"PUT", [] { ITM.NAME = "w"; PUT(ITEMS); }, 3},
      {"ADD", [] { ITM.NUM = 9; ADD(ITEMS); }, 4},
      {"DELETE", [] { DELETE(ITEMS); }, 2},
      {"BUILD", [] { BUILD(ITEMS); }, 3},
      {"CLOSE", [] { CLOSE(ITEMS); }, 3},
      {"LOGOUT", [] {
         LOGOUT(1, ITEMS);
         ITM.NAME = "t";
         PUT(ITEMS);
         COMMIT();
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!ITEMS.isOpen()) OPEN(ITEMS, 0x42);
    EMPTY(ITEMS);
    for (long n = 1; n <= 3; ++n) add(n, "r");
    beginReads();
    SET(ITM_KEYNUM);
    NEXT(ITEMS);
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(otherStationWrites(), SQLITE_BUSY) << "the slice holds its shared lock";
    c.write();
    EXPECT_EQ(ERRORCODE(), 0) << ERROR() << FILEERROR();
    EXPECT_EQ(otherStationWrites(), SQLITE_OK);
    sqlite3* db;
    sqlite3_open(path("ITEMS.DB").c_str(), &db);
    sqlite3_stmt* s;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM ITEM", -1, &s, nullptr);
    sqlite3_step(s);
    EXPECT_EQ(sqlite3_column_int(s, 0), c.records);
    sqlite3_finalize(s);
    sqlite3_close(db);
    endReads();
  }
  if (!ITEMS.isOpen()) OPEN(ITEMS, 0x42);
  beginReads();
  SET(ITM_KEYNUM);
  NEXT(ITEMS);
  endReads();
  EXPECT_EQ(otherStationWrites(), SQLITE_OK);
}
