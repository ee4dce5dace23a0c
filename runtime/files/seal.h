// Record sealing for encrypted data files: a key derived from the owner password (Argon2id),
// each record sealed with XChaCha20-Poly1305 and bound to its file and row id, so a record that
// was altered, or moved to another row or file, fails to open instead of reading as garbage.
//
// A driver keeps one crypto header per file (bytes it stores beside the records): the salt, the
// derivation's limits, a file id and a key-check value. Derived keys are cached once per process
// in locked memory, so opening the file again costs no second derivation.
//
// Failures set error 90 with fixed driver texts; no text ever holds the password.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tq::files {

// A password held only as long as needed and wiped when dropped. It has no stream output on
// purpose: it is never logged or shown.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}
  ~Secret();
  Secret(Secret&& o) noexcept;
  Secret& operator=(Secret&& o) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  std::string_view view() const { return value_; }

 private:
  void wipe();
  std::string value_;
};

// The owner password of the installation: the environment variable TQ_OWNER_PASSWORD when set
// and not empty (removed from the environment at its first reading and remembered), else the
// first line of the key file when it exists and is not empty, else the installation default.
// A key file that others than its owner may read is refused: an empty secret and error 90.
Secret ownerPassword();
// The key file's program path (default "tq-owner.key" in the working folder).
void setOwnerPasswordFile(std::string programPath);
std::string ownerPasswordFile();

// The cost of the derivation written into new headers. Defaults to libsodium's interactive
// limits; tests lower them (to crypto_pwhash_OPSLIMIT_MIN / MEMLIMIT_MIN, or by setting the
// environment variable TQ_PWHASH_LIMITS=min). Existing files keep the limits they were made with.
void setNewFileLimits(std::uint64_t opsLimit, std::size_t memLimit);
void resetNewFileLimits();

class SealKey;  // a cached derived key (opaque, in locked memory)

// What a driver holds for one open encrypted file. Copies share the key.
class Sealer {
 public:
  Sealer() = default;
  bool valid() const { return key_ != nullptr; }

  // Seals `plain` for row `rowid` into `sealed`: a random nonce, then the ciphertext and its
  // tag. False (error 90) only on a sealer that holds no key.
  bool seal(std::int64_t rowid, std::string_view plain, std::string& sealed) const;
  // Opens what seal() made for the same file and row. False with error 90 ("sealed record
  // failed its check") when the bytes were altered, cut, or belong to another row or file.
  bool open(std::int64_t rowid, std::string_view sealed, std::string& plain) const;

  // Bytes a sealed record takes beyond its plain text.
  static constexpr std::size_t kOverhead = 24 + 16;

 private:
  friend bool newCryptoHeader(std::string_view, std::string&, Sealer&);
  friend bool readCryptoHeader(std::string_view, std::string_view, Sealer&);
  std::shared_ptr<const SealKey> key_;
  std::string fileId_;
};

// A new file's crypto header for `password` (fresh salt and file id, the current limits), and
// its sealer. False with error 90 when libsodium cannot start or the memory cannot be had.
bool newCryptoHeader(std::string_view password, std::string& header, Sealer& sealer);
// The sealer of a file whose header is `header`. False with error 90 and the fixed text
// "Invalid password for the encrypted file" when the password is not the file's, or
// "Invalid crypto header" when the header is damaged.
bool readCryptoHeader(std::string_view header, std::string_view password, Sealer& sealer);

// The fixed driver texts (for tests and callers that tell the cases apart).
extern const char* const kWrongPasswordText;
extern const char* const kBadHeaderText;
extern const char* const kBadRecordText;

// How many key derivations this process has run (each costs the header's limits).
std::uint64_t keyDerivations();

// The INDEXED driver's record codec for a file sealed under the owner password: it reads
// ownerPassword() when the file is created or opened and keeps nothing of it afterwards.
class RecordCodec;
std::unique_ptr<RecordCodec> makeOwnerSealCodec();

}  // namespace tq::files
