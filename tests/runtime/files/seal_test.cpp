/*
 * Tests the sealing of stored records: a header made from a password yields a Sealer, and reading
 * that header later with the same password must yield one that opens the same records. Damaged
 * headers, wrong passwords and altered or moved records must fail with fixed texts, read back
 * through the tq error calls. The last tests vary where the password comes from and reach the
 * sealing through RecordCodec. Cost limits, the remembered password, the key file name and the
 * working folder are shared by the whole process, so the fixture resets them after each test.
 */
#include "runtime/files/seal.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/files/indexed.h"
#include "runtime/os/path.h"
#include "runtime/core/literal.h"

using namespace tq::text_literals;

namespace fs = std::filesystem;
using namespace tq::files;

namespace {

// Gives each test its own temporary working folder, so the relative name tq-owner.key points to a
// file that only the running test writes.
class SealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The smallest cost libsodium accepts keeps each key derivation quick; it stays in force until
    // resetNewFileLimits.
    setNewFileLimits(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    char tmpl[] = "/tmp/tq_seal_XXXXXX";
    dir_ = mkdtemp(tmpl);
    savedFolder_ = tq::workingFolder();
    tq::setWorkingFolder(dir_);
  }
  void TearDown() override {
    resetNewFileLimits();
    setOwnerPasswordFile("tq-owner.key");
    // Empty rather than unset: an absent variable leaves a remembered password in force, while an
    // empty one drops it at the next ownerPassword call. Without both steps, from-env would carry
    // over into later tests.
    setenv("TQ_OWNER_PASSWORD", "", 1);  // forgets a password taken from the environment
    (void)ownerPassword();
    tq::setWorkingFolder(savedFolder_);
    fs::remove_all(dir_);
  }

  // A company record as the program stores it: fixed-width Windows-1252 text.
  static std::string companyRecord() {
    std::string r(410, ' ');
    r.replace(37, 30, "Compañía Ejemplar de León SA"_t);
    // Bytes 1 and 0 at the front make the record binary, so code that stopped at a zero byte would
    // fail the comparisons.
    r[0] = 1;
    r[1] = 0;
    return r;
  }

  std::string dir_;
  std::string savedFolder_;
};

TEST_F(SealTest, RecordRoundTripsAndIsNotReadableWithoutTheKey) {
  std::string header;
  Sealer made;
  ASSERT_TRUE(newCryptoHeader("tox7", header, made));
  // The length is fixed: DamagedHeaderIsRefused expects 87 and 89 bytes to be turned away.
  EXPECT_EQ(header.size(), 88u);
  ASSERT_TRUE(made.valid());

  const std::string plain = companyRecord();
  std::string sealed;
  ASSERT_TRUE(made.seal(1, plain, sealed));
  EXPECT_EQ(sealed.size(), plain.size() + Sealer::kOverhead);
  // The word is plain ASCII, with the same bytes in Windows-1252 as in this source, so the search
  // would find it if it were left in clear.
  EXPECT_EQ(sealed.find("Ejemplar"), std::string::npos);
  EXPECT_EQ(header.find("tox7"), std::string::npos);

  // The same record sealed twice differs (random nonce), and both open.
  std::string again;
  ASSERT_TRUE(made.seal(1, plain, again));
  EXPECT_NE(again, sealed);

  // A later open of the file, through its header only.
  Sealer opened;
  ASSERT_TRUE(readCryptoHeader(header, "tox7", opened));
  for (const std::string* s : {&sealed, &again}) {
    std::string out;
    ASSERT_TRUE(opened.open(1, *s, out));
    EXPECT_EQ(out, plain);
  }
  std::string empty;
  ASSERT_TRUE(opened.seal(9, "", empty));
  // The preset text shows that opening an empty record clears the output instead of leaving it
  // alone.
  std::string out = "junk";
  ASSERT_TRUE(opened.open(9, empty, out));
  EXPECT_EQ(out, "");
}

TEST_F(SealTest, WrongPasswordFailsTheOpenWithAFixedText) {
  std::string header;
  Sealer made;
  ASSERT_TRUE(newCryptoHeader("owner-secret-1", header, made));
  // One unrelated password, one that differs in its last character, an empty one, and one that
  // differs only in case.
  for (const char* wrong : {"tox7", "owner-secret-2", "", "OWNER-SECRET-1"}) {
    Sealer s;
    EXPECT_FALSE(readCryptoHeader(header, wrong, s)) << wrong;
    EXPECT_FALSE(s.valid());
    EXPECT_EQ(tq::ERRORCODE(), tq::FileSystemErr);
    EXPECT_EQ(tq::FILEERROR(), kWrongPasswordText);
    for (const std::string& text : {tq::ERROR(), tq::FILEERROR(), tq::FILEERRORCODE()}) {
      EXPECT_EQ(text.find("owner-secret"), std::string::npos);
      // Searching for an empty string returns 0 and not npos, so the empty password has to skip
      // this check.
      if (*wrong) {
        EXPECT_EQ(text.find(wrong), std::string::npos);
      }
    }
  }
}

TEST_F(SealTest, AlteredOrMovedRecordsFailToOpen) {
  std::string header, otherHeader;
  Sealer a, b;
  ASSERT_TRUE(newCryptoHeader("tox7", header, a));
  ASSERT_TRUE(newCryptoHeader("tox7", otherHeader, b));  // another file, same password
  const std::string plain = companyRecord();
  std::string sealed;
  ASSERT_TRUE(a.seal(5, plain, sealed));

  // True only when open fails with the expected code and text. The check on out reports separately
  // if a refused open wrote to it.
  auto failsWithRecordText = [&](const Sealer& s, std::int64_t rowid, const std::string& bytes) {
    std::string out = "untouched";
    bool ok = s.open(rowid, bytes, out);
    EXPECT_EQ(out, "untouched");  // nothing half-decrypted reaches the caller
    return !ok && tq::ERRORCODE() == tq::FileSystemErr && tq::FILEERROR() == kBadRecordText;
  };

  // One flipped bit anywhere: in the nonce, the ciphertext and the tag.
  for (std::size_t at : {std::size_t(0), std::size_t(23), std::size_t(24), std::size_t(200), sealed.size() - 1}) {
    std::string bad = sealed;
    // Exclusive or with 0x01 changes the byte whatever random value it holds, and each pass starts
    // from an intact copy, so exactly one bit differs.
    bad[at] = static_cast<char>(bad[at] ^ 0x01);
    EXPECT_TRUE(failsWithRecordText(a, 5, bad)) << "flip at " << at;
  }
  // Cut by one byte, then down to ten bytes, which end inside the nonce.
  EXPECT_TRUE(failsWithRecordText(a, 5, sealed.substr(0, sealed.size() - 1)));
  EXPECT_TRUE(failsWithRecordText(a, 5, sealed.substr(0, 10)));
  EXPECT_TRUE(failsWithRecordText(a, 6, sealed));  // moved to another row
  EXPECT_TRUE(failsWithRecordText(a, -5, sealed));
  EXPECT_TRUE(failsWithRecordText(b, 5, sealed));  // copied into another file
  std::string out;
  // The unchanged bytes still open under row 5, so the refusals came from the changes and not from
  // a spoilt sealer.
  EXPECT_TRUE(a.open(5, sealed, out));
  EXPECT_EQ(out, plain);

  // A Sealer that no header call has filled holds no key, so sealing must fail with an error.
  Sealer none;
  EXPECT_FALSE(none.seal(1, plain, out));
  EXPECT_EQ(tq::ERRORCODE(), tq::FileSystemErr);
}

TEST_F(SealTest, DamagedHeaderIsRefused) {
  std::string header;
  Sealer s;
  ASSERT_TRUE(newCryptoHeader("tox7", header, s));
  auto withByte = [&](std::size_t at, unsigned char v) {
    std::string h = header;
    h[at] = static_cast<char>(v);
    return h;
  };
  // Each entry breaks the length, a leading byte or a stored limit. Setting byte 8 to 0 makes the
  // whole opslimit 0, since the fixture's minimum of 1 occupies only its low byte; 0x7F in byte 15
  // fills its top byte and gives at least 0x7F00000000000000.
  const std::string damaged[] = {
      "", header.substr(0, 87), header + "x", withByte(0, 'X'), withByte(4, 9), withByte(5, 1),
      withByte(8, 0),      // opslimit 0
      withByte(15, 0x7F),  // opslimit beyond any sane cost
      withByte(23, 0x7F),  // memlimit beyond any sane cost
  };
  for (const std::string& h : damaged) {
    Sealer t;
    EXPECT_FALSE(readCryptoHeader(h, "tox7", t));
    EXPECT_EQ(tq::FILEERROR(), kBadHeaderText);
  }
  // A damaged salt or check value reads as a wrong password.
  for (std::size_t at : {std::size_t(30), std::size_t(70)}) {
    Sealer t;
    // Inverting all bits surely changes the byte. A changed salt leads to another key, which fails
    // the check value just as a wrong password does, so both cases share one text.
    EXPECT_FALSE(readCryptoHeader(withByte(at, static_cast<unsigned char>(header[at] ^ 0xFF)), "tox7", t));
    EXPECT_EQ(tq::FILEERROR(), kWrongPasswordText);
  }
}

TEST_F(SealTest, KeyIsDerivedOncePerProcessForManyOpens) {
  // The counter covers the whole process, earlier tests included, so only differences from this
  // value mean anything.
  const std::uint64_t before = keyDerivations();
  std::string header;
  Sealer made;
  ASSERT_TRUE(newCryptoHeader("tox7", header, made));
  EXPECT_EQ(keyDerivations(), before + 1);
  std::string sealed;
  ASSERT_TRUE(made.seal(1, "GENERALES", sealed));

  for (int i = 0; i < 20; ++i) {
    Sealer s;
    ASSERT_TRUE(readCryptoHeader(header, "tox7", s));
  }
  // Threads opening at once share the one key, and read through it together.
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        Sealer s;
        std::string out, mine;
        // A pass counts only if reading, opening, comparing and sealing all succeed, so 8 threads
        // of 10 passes must give exactly 80.
        if (readCryptoHeader(header, "tox7", s) && s.open(1, sealed, out) && out == "GENERALES" &&
            s.seal(i, out, mine))
          ++good;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(good, 80);
  EXPECT_EQ(keyDerivations(), before + 1);

  // A wrong password is never cached: each guess pays a derivation.
  Sealer s;
  EXPECT_FALSE(readCryptoHeader(header, "guess", s));
  EXPECT_FALSE(readCryptoHeader(header, "guess", s));
  // One derivation for the new header plus one for each of the two failed guesses.
  EXPECT_EQ(keyDerivations(), before + 3);
}

TEST_F(SealTest, HeaderKeepsTheLimitsItWasMadeWith) {
  setNewFileLimits(crypto_pwhash_OPSLIMIT_MIN + 1, crypto_pwhash_MEMLIMIT_MIN * 2);
  std::string header;
  Sealer made;
  ASSERT_TRUE(newCryptoHeader("tox7", header, made));
  std::string sealed;
  ASSERT_TRUE(made.seal(3, "x", sealed));
  resetNewFileLimits();  // the defaults for new files now; this file keeps its own
  const std::uint64_t before = keyDerivations();
  Sealer opened;
  ASSERT_TRUE(readCryptoHeader(header, "tox7", opened));
  // The limits come from the header, so the key kept from creation still fits; a rise here would
  // mean it was derived again.
  EXPECT_EQ(keyDerivations(), before);
  std::string out;
  EXPECT_TRUE(opened.open(3, sealed, out));
}

// A key file as the owner would keep it: for the owner only.
void writeKeyFile(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is written before the
  // mode is set.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  // The mode is replaced, not added to, which also strips extra bits left on an existing file.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SealTest, OwnerPasswordComesFromEnvironmentThenFileThenDefault) {
  unsetenv("TQ_OWNER_PASSWORD");
  EXPECT_EQ(ownerPassword().view(), "tox7");

  // Only the first line counts, without its CR LF.
  writeKeyFile(dir_ + "/tq-owner.key", "from-file\r\nsecond line\r\n");
  EXPECT_EQ(ownerPassword().view(), "from-file");

  // Taken out of the environment at its first reading, and still the password after it.
  setenv("TQ_OWNER_PASSWORD", "from-env", 1);
  EXPECT_EQ(ownerPassword().view(), "from-env");
  EXPECT_EQ(std::getenv("TQ_OWNER_PASSWORD"), nullptr);
  EXPECT_EQ(ownerPassword().view(), "from-env");
  setenv("TQ_OWNER_PASSWORD", "", 1);  // set but empty: not a password
  EXPECT_EQ(ownerPassword().view(), "from-file");
  unsetenv("TQ_OWNER_PASSWORD");

  // Another key file, named the program's way; an empty one leaves the default.
  fs::create_directory(dir_ + "/Conf");
  writeKeyFile(dir_ + "/Conf/owner.key", "elsewhere");
  // The backslash path is resolved against the working folder, yet ownerPasswordFile returns it
  // exactly as given.
  setOwnerPasswordFile(".\\Conf\\owner.key");
  EXPECT_EQ(ownerPasswordFile(), ".\\Conf\\owner.key");
  EXPECT_EQ(ownerPassword().view(), "elsewhere");
  writeKeyFile(dir_ + "/Conf/owner.key", "\n");
  EXPECT_EQ(ownerPassword().view(), "tox7");
  setOwnerPasswordFile(".\\Conf\\missing.key");
  EXPECT_EQ(ownerPassword().view(), "tox7");

  // A moved-from secret is empty and the moved one keeps the value.
  Secret a = ownerPassword();
  Secret b = std::move(a);
  EXPECT_EQ(a.view(), "");
  EXPECT_EQ(b.view(), "tox7");
}

TEST_F(SealTest, AKeyFileOthersMayReadIsRefusedAndOpensNothing) {
  unsetenv("TQ_OWNER_PASSWORD");
  std::unique_ptr<RecordCodec> made = makeOwnerSealCodec();
  std::string header;
  // The key file below holds the same value as the default used here. Falling back to the default
  // would therefore open this header, so a refusal proves that a rejected key file ends the
  // search.
  ASSERT_TRUE(made->create(header));  // under the default: no key file yet

  const std::string key = dir_ + "/tq-owner.key";
  for (fs::perms extra : {fs::perms::group_read, fs::perms::others_read, fs::perms::others_write}) {
    // Rewriting the file resets its mode, so each pass tests one extra permission alone.
    writeKeyFile(key, "tox7");
    fs::permissions(key, extra, fs::perm_options::add);
    EXPECT_EQ(ownerPassword().view(), "");
    EXPECT_EQ(tq::ERRORCODE(), tq::FileSystemErr);
    EXPECT_NE(tq::FILEERROR().find("tq-owner.key"), std::string::npos) << tq::FILEERROR();
    EXPECT_EQ(tq::ERROR(), "File System Error (others may read tq-owner.key)");
    EXPECT_EQ(tq::FILEERROR().find("tox7"), std::string::npos);
    std::unique_ptr<RecordCodec> other = makeOwnerSealCodec();
    EXPECT_FALSE(other->open(header));
    EXPECT_NE(tq::FILEERROR().find("key file"), std::string::npos) << tq::FILEERROR();
  }
}

TEST_F(SealTest, DriverCodecUsesTheOwnerPasswordSetting) {
  unsetenv("TQ_OWNER_PASSWORD");  // the installation default
  std::unique_ptr<RecordCodec> made = makeOwnerSealCodec();
  std::string header, sealed;
  ASSERT_TRUE(made->create(header));
  ASSERT_TRUE(made->seal(1, companyRecord(), sealed));

  std::unique_ptr<RecordCodec> again = makeOwnerSealCodec();
  ASSERT_TRUE(again->open(header));
  std::string out;
  ASSERT_TRUE(again->unseal(1, sealed, out));
  EXPECT_EQ(out, companyRecord());
  EXPECT_EQ(again->kind(), made->kind());
  // The record was sealed for row 1, so the codec must pass the row number on to the seal for this
  // to fail.
  EXPECT_FALSE(again->unseal(2, sealed, out));

  // A codec made after this must pick up the new password within the same process; TearDown makes
  // the process forget it.
  setenv("TQ_OWNER_PASSWORD", "not-the-owner", 1);
  std::unique_ptr<RecordCodec> other = makeOwnerSealCodec();
  EXPECT_FALSE(other->open(header));
  EXPECT_EQ(tq::ERRORCODE(), tq::FileSystemErr);
  EXPECT_EQ(tq::FILEERROR(), kWrongPasswordText);
}

}  // namespace
