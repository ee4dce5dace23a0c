/*
 * Turns the owner password into record keys and uses them to seal and open single records of a
 * data file. A codec call fetches the password, then creates or reads the file's 88-byte header,
 * which leaves a shared key and a file id in a Sealer; only then can records be sealed or opened.
 * Derivation is slow by design, so keys sit in one process-wide cache under a mutex, found by a
 * keyed hash of salt, limits and password. Failures return false, or an empty Secret, with the
 * driver error set.
 */
#include "runtime/files/seal.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "runtime/core/error.h"
#include "runtime/files/indexed.h"
#include "runtime/os/path.h"

namespace tq::files {

const char* const kWrongPasswordText = "Invalid password for the encrypted file";
const char* const kBadHeaderText = "Invalid crypto header";
const char* const kBadRecordText = "Sealed record failed its check";
const std::string kKeyFileOpenText = "Other users may read the key file ";

namespace {

// The installation default of the owner password.
constexpr char kDefaultOwnerPassword[] = "tox7";
constexpr char kDefaultPasswordFile[] = "tq-owner.key";

// Crypto header, 88 bytes, integers little-endian:
//   0 "TQSL"  4 version  5 algorithm  6..7 zero  8 opslimit (8)  16 memlimit (8)
//   24 salt (16)  40 file id (16)  56 key-check value (32)
constexpr char kMagic[4] = {'T', 'Q', 'S', 'L'};
constexpr unsigned char kVersion = 1;
constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr std::size_t kFileIdBytes = 16;
constexpr std::size_t kCheckBytes = 32;
// The fixed fields take 24 bytes, then salt at 24, file id at 40 and key-check value at 56: 24 +
// 16 + 16 + 32 = 88. The layout is stored in files, so moving a field makes existing headers
// unreadable.
constexpr std::size_t kHeaderBytes = 24 + kSaltBytes + kFileIdBytes + kCheckBytes;
static_assert(kSaltBytes == 16);
static_assert(kHeaderBytes == 88);
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
// Ties the literal 24 + 16 of the public class to libsodium's own sizes, since callers may size
// buffers by kOverhead without including sodium.h.
static_assert(Sealer::kOverhead == kNonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES);
// Limits a header may ask for: a damaged header must not make the open hang or eat the memory.
constexpr std::uint64_t kMaxOps = 64;
// 1 GiB. It also keeps a header's 64-bit value small enough for the narrowing to size_t in
// derive().
constexpr std::uint64_t kMaxMem = std::uint64_t(1) << 30;
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "tqseal01";

// Writes the low byte first whatever the machine's byte order, so 0x0102 becomes 02 01 followed by
// six zeros. Headers and the additional data of records both depend on this order.
void putU64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint64_t getU64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t(p[i]) << (8 * i);
  return v;
}
const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

bool sodiumReady() {
  // The static runs sodium_init() once, even when threads race here. A failure is remembered, and
  // each later call sets the error again.
  static const bool ok = sodium_init() >= 0;
  if (!ok) setDriverError("Cannot start the crypto library", "SEAL-INIT");
  return ok;
}

std::atomic<std::uint64_t> derivations{0};
std::atomic<std::uint64_t> newOps{0};  // 0: not set, use the environment or the default
std::atomic<std::size_t> newMem{0};

std::mutex fileMutex;
// Returns a reference to shared state, so callers hold fileMutex for as long as they use it.
std::string& passwordFileSlot() {
  static std::string path = kDefaultPasswordFile;
  return path;
}

}  // namespace

// ---- Secret ----

Secret::~Secret() { wipe(); }
Secret::Secret(Secret&& o) noexcept : value_(std::move(o.value_)) { o.wipe(); }
Secret& Secret::operator=(Secret&& o) noexcept {
  // Without this test, assigning a secret to itself would wipe the value it is meant to keep.
  if (this != &o) {
    wipe();
    value_ = std::move(o.value_);
    o.wipe();
  }
  return *this;
}
void Secret::wipe() {
  // Growing to the capacity does not reallocate, so the wipe also reaches bytes beyond the current
  // size. This matters after a move: a short string may have size 0 and still have its old
  // characters in the inline buffer.
  value_.resize(value_.capacity());
  sodium_memzero(value_.data(), value_.size());
  value_.clear();
}

// ---- the password setting ----

void setOwnerPasswordFile(std::string programPath) {
  std::lock_guard<std::mutex> g(fileMutex);
  passwordFileSlot() = std::move(programPath);
}

std::string ownerPasswordFile() {
  std::lock_guard<std::mutex> g(fileMutex);
  return passwordFileSlot();
}

namespace {

// A password given in the environment is taken out of it at its first reading (programs started
// later never inherit it, /proc/PID/environ never shows it) and kept here for later opens.
std::mutex envMutex;
// Use only with envMutex held; the reference is to the one remembered copy.
Secret& envPassword() {
  static Secret s;
  return s;
}

}  // namespace

Secret ownerPassword() {
  {
    std::lock_guard<std::mutex> g(envMutex);
    if (const char* env = std::getenv("TQ_OWNER_PASSWORD"); env != nullptr) {
      std::string value = env;  // set but empty: not a password, and forgets an earlier one
      envPassword() = Secret(value);
      sodium_memzero(value.data(), value.size());
      ::unsetenv("TQ_OWNER_PASSWORD");
    }
    // Hands out a copy, because the caller's Secret is wiped when dropped while the remembered one
    // must serve later opens. It is made under the lock so that another thread cannot replace the
    // value midway.
    if (!envPassword().view().empty()) return Secret(std::string(envPassword().view()));
  }

  // The path and the file are read again on each call, so a changed key file counts from the next
  // create or open on.
  const std::string path = mapPath(ownerPasswordFile());
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    // Any group or other permission bit is enough to refuse: mode 0640 leaves 040 after the mask,
    // while 0600 leaves 0.
    if (::fstat(fd, &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      // Whoever may read it has the company file's key: refused rather than used.
      ::close(fd);
      setDriverError(kKeyFileOpenText + ownerPasswordFile() + ": allow its owner only (chmod 600)",
                     "SEAL-KEYFILE", "others may read " + ownerPasswordFile());
      return Secret();
    }
    // The first line, without its line end; read into a buffer that is wiped afterwards.
    std::string buf(4096, '\0');
    ssize_t n = ::read(fd, buf.data(), buf.size());
    ::close(fd);
    std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
    // Stops at either line-end character, so "abc\r\n" and "abc\n" both give length 3, and a file
    // without a line end is used up to the last byte read.
    std::size_t end = 0;
    while (end < len && buf[end] != '\n' && buf[end] != '\r') ++end;
    Secret s(buf.substr(0, end));
    // Must follow the construction of the Secret, which takes its characters from this buffer.
    sodium_memzero(buf.data(), buf.size());
    if (!s.view().empty()) return s;
  }
  return Secret(kDefaultOwnerPassword);
}

// ---- limits ----

void setNewFileLimits(std::uint64_t opsLimit, std::size_t memLimit) {
  newOps = opsLimit;
  newMem = memLimit;
}

void resetNewFileLimits() {
  newOps = 0;
  newMem = 0;
}

namespace {

void currentLimits(std::uint64_t& ops, std::size_t& mem) {
  ops = newOps;
  mem = newMem;
  // The pair set by setNewFileLimits() counts only when both are nonzero. With (3, 0) both values
  // are replaced below, by the minimum or the interactive limits.
  if (ops != 0 && mem != 0) return;
  const char* env = std::getenv("TQ_PWHASH_LIMITS");
  if (env != nullptr && std::strcmp(env, "min") == 0) {
    ops = crypto_pwhash_OPSLIMIT_MIN;
    mem = crypto_pwhash_MEMLIMIT_MIN;
  } else {
    ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  }
}

}  // namespace

// ---- the key cache ----

// A derived record key in guarded, locked memory, read-only once made.
class SealKey {
 public:
  // Gives null when guarded memory cannot be had. The key starts writable: derive() fills it
  // through writable() and then calls seal(), after which a write to it ends the process.
  static std::shared_ptr<SealKey> make() {
    void* p = sodium_malloc(kKeyBytes);
    if (p == nullptr) return nullptr;
    return std::shared_ptr<SealKey>(new SealKey(static_cast<unsigned char*>(p)));
  }
  // sodium_free() zeroes the memory before releasing it and accepts a region that was made
  // read-only.
  ~SealKey() { sodium_free(key_); }
  SealKey(const SealKey&) = delete;
  SealKey& operator=(const SealKey&) = delete;
  unsigned char* writable() { return key_; }
  void seal() { sodium_mprotect_readonly(key_); }
  const unsigned char* key() const { return key_; }

 private:
  explicit SealKey(unsigned char* k) : key_(k) {}
  unsigned char* key_;
};

namespace {

// The check value is kept beside the key so that a later open can test its header without a new
// derivation. Entries are not erased while the process runs; sealers share the key through the
// pointer.
struct CacheEntry {
  std::shared_ptr<const SealKey> key;
  std::array<unsigned char, kCheckBytes> check;
};

// Keyed by a hash of salt, limits and password under a random per-process key, so the table
// holds nothing a dictionary attack could start from.
struct KeyCache {
  std::mutex mutex;
  std::map<std::array<unsigned char, 32>, CacheEntry> entries;
  std::array<unsigned char, crypto_generichash_KEYBYTES> processKey;
  // Both users of the cache call sodiumReady() before the first cache(), so the library is started
  // by the time this draws random bytes.
  KeyCache() { randombytes_buf(processKey.data(), processKey.size()); }
};

KeyCache& cache() {
  static KeyCache c;
  return c;
}

std::array<unsigned char, 32> cacheId(const unsigned char* salt, std::uint64_t ops, std::uint64_t mem,
                                      std::string_view password) {
  KeyCache& c = cache();
  crypto_generichash_state st;
  // processKey does not change once the cache is built, so it is read here without the mutex.
  crypto_generichash_init(&st, c.processKey.data(), c.processKey.size(), 32);
  unsigned char limits[16];
  putU64(limits, ops);
  putU64(limits + 8, mem);
  // The fixed-size parts, 16 bytes of salt and 16 of limits, go in before the password of variable
  // length. Two different sets of inputs therefore cannot run together into the same bytes.
  crypto_generichash_update(&st, salt, kSaltBytes);
  crypto_generichash_update(&st, limits, sizeof limits);
  crypto_generichash_update(&st, bytes(password), password.size());
  std::array<unsigned char, 32> id;
  crypto_generichash_final(&st, id.data(), id.size());
  sodium_memzero(&st, sizeof st);
  return id;
}

// Derives the record key and the key-check value. Called with the cache's mutex held, so that
// threads opening the same file at once share one derivation.
bool derive(const unsigned char* salt, std::uint64_t ops, std::uint64_t mem, std::string_view password,
            CacheEntry& out) {
  std::shared_ptr<SealKey> key = SealKey::make();
  // The master key is a raw pointer, so each way out of this function has to free it.
  auto* master = static_cast<unsigned char*>(sodium_malloc(crypto_kdf_KEYBYTES));
  if (!key || master == nullptr) {
    if (master) sodium_free(master);
    setDriverError("Cannot reserve locked memory for the key", "SEAL-MEMORY");
    return false;
  }
  // Counted before the run, so a derivation that fails is counted too.
  ++derivations;
  int r = crypto_pwhash(master, crypto_kdf_KEYBYTES, password.data(), password.size(), salt, ops,
                        static_cast<std::size_t>(mem), crypto_pwhash_ALG_ARGON2ID13);
  if (r != 0) {
    sodium_free(master);
    setDriverError("Key derivation failed", "SEAL-DERIVE");
    return false;
  }
  // Subkey 1 seals records and subkey 2 is the check value stored in the header. They are derived
  // separately, so publishing the check does not give away the record key. Changing a number or
  // the context would make existing files fail their password check.
  crypto_kdf_derive_from_key(key->writable(), kKeyBytes, 1, kKdfContext, master);
  crypto_kdf_derive_from_key(out.check.data(), kCheckBytes, 2, kKdfContext, master);
  sodium_free(master);
  key->seal();
  out.key = std::move(key);
  return true;
}

}  // namespace

std::uint64_t keyDerivations() { return derivations; }

// ---- headers ----

bool newCryptoHeader(std::string_view password, std::string& header, Sealer& sealer) {
  if (!sodiumReady()) return false;
  std::uint64_t ops;
  std::size_t mem;
  currentLimits(ops, mem);

  // Starting from zeros also fills bytes 6 and 7, which no line below sets.
  unsigned char h[kHeaderBytes] = {};
  std::memcpy(h, kMagic, 4);
  h[4] = kVersion;
  h[5] = static_cast<unsigned char>(crypto_pwhash_ALG_ARGON2ID13);
  putU64(h + 8, ops);
  putU64(h + 16, mem);
  unsigned char* salt = h + 24;
  unsigned char* fileId = salt + kSaltBytes;
  randombytes_buf(salt, kSaltBytes);
  randombytes_buf(fileId, kFileIdBytes);

  KeyCache& c = cache();
  auto id = cacheId(salt, ops, mem, password);
  CacheEntry entry;
  {
    std::lock_guard<std::mutex> g(c.mutex);
    if (!derive(salt, ops, mem, password, entry)) return false;
    // Stored without comparing anything, as this key defines the new file. Opening the file later
    // in this process finds it here and derives nothing.
    c.entries[id] = entry;
  }
  // Can only be filled in after derive(), which produces the value. It lands at offset 40 + 16 =
  // 56.
  std::memcpy(fileId + kFileIdBytes, entry.check.data(), kCheckBytes);

  // The caller's header and sealer are written only once everything has succeeded, so a failure
  // leaves both as they were.
  header.assign(reinterpret_cast<const char*>(h), kHeaderBytes);
  sealer.key_ = entry.key;
  sealer.fileId_.assign(reinterpret_cast<const char*>(fileId), kFileIdBytes);
  clearError();
  return true;
}

bool readCryptoHeader(std::string_view header, std::string_view password, Sealer& sealer) {
  if (!sodiumReady()) return false;
  const unsigned char* h = bytes(header);
  // The size is tested first, so a short or empty header is rejected before any of its bytes are
  // read.
  if (header.size() != kHeaderBytes || std::memcmp(h, kMagic, 4) != 0 || h[4] != kVersion ||
      h[5] != crypto_pwhash_ALG_ARGON2ID13) {
    setDriverError(kBadHeaderText, "SEAL-HEADER", "damaged");
    return false;
  }
  const std::uint64_t ops = getU64(h + 8);
  const std::uint64_t mem = getU64(h + 16);
  // Checked before the limits reach the derivation: a header asking for 2 GiB is refused here at
  // no cost.
  if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > kMaxOps || mem < crypto_pwhash_MEMLIMIT_MIN || mem > kMaxMem) {
    setDriverError(kBadHeaderText, "SEAL-HEADER", "damaged");
    return false;
  }
  const unsigned char* salt = h + 24;
  const unsigned char* fileId = salt + kSaltBytes;
  const unsigned char* check = fileId + kFileIdBytes;

  KeyCache& c = cache();
  auto id = cacheId(salt, ops, mem, password);
  std::shared_ptr<const SealKey> key;
  {
    // Held through a derivation as well, so a second thread opening the same file waits and then
    // finds the entry. Opens of other files wait too.
    std::lock_guard<std::mutex> g(c.mutex);
    auto it = c.entries.find(id);
    if (it != c.entries.end()) {
      // Same salt, limits and password give the same check value, so a mismatch on a cached entry
      // comes from the header's own check bytes. The key then stays null and the open fails as a
      // wrong password.
      if (sodium_memcmp(it->second.check.data(), check, kCheckBytes) == 0) key = it->second.key;
    } else {
      CacheEntry entry;
      if (!derive(salt, ops, mem, password, entry)) return false;
      // Only a key that passes the check is kept: every wrong guess pays a full derivation.
      if (sodium_memcmp(entry.check.data(), check, kCheckBytes) == 0) {
        key = entry.key;
        c.entries.emplace(id, std::move(entry));
      }
    }
  }
  // Null here means the check value did not match; a derivation that failed has already returned
  // with its own error.
  if (!key) {
    setDriverError(kWrongPasswordText, "SEAL-PASSWORD");
    return false;
  }
  sealer.key_ = std::move(key);
  sealer.fileId_.assign(reinterpret_cast<const char*>(fileId), kFileIdBytes);
  clearError();
  return true;
}

// ---- records ----

namespace {
// The additional data: the file id and the row id, so a record only opens where it was sealed.
std::array<unsigned char, kFileIdBytes + 8> boundTo(const std::string& fileId, std::int64_t rowid) {
  std::array<unsigned char, kFileIdBytes + 8> ad{};
  std::memcpy(ad.data(), fileId.data(), std::min(fileId.size(), kFileIdBytes));
  // The cast keeps the bit pattern, so negative row ids work as well: -1 is bound as eight 0xFF
  // bytes.
  putU64(ad.data() + kFileIdBytes, static_cast<std::uint64_t>(rowid));
  return ad;
}
}  // namespace

bool Sealer::seal(std::int64_t rowid, std::string_view plain, std::string& sealed) const {
  if (!key_) {
    setDriverError("No key for the encrypted file", "SEAL-KEY");
    return false;
  }
  // The output is overwritten before the plain text is read, so `plain` must not be a view into
  // `sealed`. Ten plain bytes give 50: a 24-byte nonce, 10 of ciphertext and a 16-byte tag.
  sealed.assign(kOverhead + plain.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // A fresh 24-byte random nonce for each call is long enough that repeats under one key are not a
  // practical concern, so no counter has to be stored. Sealing the same row twice gives different
  // bytes.
  randombytes_buf(out, kNonceBytes);
  auto ad = boundTo(fileId_, rowid);
  unsigned long long clen = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonceBytes, &clen, bytes(plain), plain.size(), ad.data(),
                                             ad.size(), nullptr, out, key_->key());
  sealed.resize(kNonceBytes + static_cast<std::size_t>(clen));
  clearError();
  return true;
}

bool Sealer::open(std::int64_t rowid, std::string_view sealed, std::string& plain) const {
  if (!key_) {
    setDriverError("No key for the encrypted file", "SEAL-KEY");
    return false;
  }
  // Keeps the subtractions below from wrapping around. 39 bytes are refused here, while 40 can be
  // a valid record with an empty plain text.
  if (sealed.size() < kOverhead) {
    setDriverError(kBadRecordText, "SEAL-RECORD", "damaged");
    return false;
  }
  const unsigned char* in = bytes(sealed);
  auto ad = boundTo(fileId_, rowid);
  std::string out(sealed.size() - kOverhead, '\0');
  unsigned long long mlen = 0;
  // The nonce is read from the front of the record, and the length passed covers ciphertext and
  // tag. The tag also covers the file id and row id, so a record copied from row 5 to row 6 fails
  // here.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out.data()), &mlen, nullptr,
                                                 in + kNonceBytes, sealed.size() - kNonceBytes, ad.data(),
                                                 ad.size(), in, key_->key()) != 0) {
    setDriverError(kBadRecordText, "SEAL-RECORD", "damaged");
    return false;
  }
  out.resize(static_cast<std::size_t>(mlen));
  // Decrypting into a local string leaves the caller's `plain` unchanged when the check fails.
  plain = std::move(out);
  clearError();
  return true;
}

// ---- the codec of the INDEXED driver ----

namespace {

// create() or open() must succeed before records are handled; until then sealer_ has no key, and
// seal() and unseal() fail with SEAL-KEY.
class OwnerSealCodec final : public RecordCodec {
 public:
  // An empty password is a refused key file (the error is set).
  bool create(std::string& header) override {
    Secret pw = ownerPassword();
    // The short circuit keeps the error set by ownerPassword(), which the header call would
    // otherwise replace or clear. The password itself is wiped when pw goes out of scope.
    return !pw.view().empty() && newCryptoHeader(pw.view(), header, sealer_);
  }
  bool open(std::string_view header) override {
    Secret pw = ownerPassword();
    return !pw.view().empty() && readCryptoHeader(header, pw.view(), sealer_);
  }
  bool seal(std::int64_t rowid, std::string_view plain, std::string& sealed) const override {
    return sealer_.seal(rowid, plain, sealed);
  }
  bool unseal(std::int64_t rowid, std::string_view sealed, std::string& plain) const override {
    return sealer_.open(rowid, sealed, plain);
  }
  std::string kind() const override { return "sealed:argon2id+xchacha20poly1305/1"; }

 private:
  Sealer sealer_;
};

}  // namespace

std::unique_ptr<RecordCodec> makeOwnerSealCodec() { return std::make_unique<OwnerSealCodec>(); }

}  // namespace tq::files
