// Damaging one key of an INDEXED file on disk, as a crash or a bad sector would.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace tq::testing {

// The page number and size of the b-tree root of index `index` in the database at `path`.
inline std::int64_t indexRoot(const std::string& path, const std::string& index, std::int64_t& pageSize) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  std::int64_t root = 0;
  std::string sql = "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name='" + index + "'";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    root = sqlite3_column_int64(s, 0);
    pageSize = sqlite3_column_int64(s, 1);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return root;
}

inline void overwritePage(const std::string& path, std::int64_t page, std::int64_t pageSize) {
  std::fstream fs(path, std::ios::in | std::ios::out | std::ios::binary);
  fs.seekp((page - 1) * pageSize);
  fs << std::string(static_cast<std::size_t>(pageSize), '\x7F');
}

// Overwrites the root page of the index: the file's open finds it (46).
inline void damageIndexRoot(const std::string& path, const std::string& index) {
  std::int64_t pageSize = 0;
  std::int64_t root = indexRoot(path, index, pageSize);
  ASSERT_GT(root, 0) << index;
  overwritePage(path, root, pageSize);
}

// Overwrites a leaf in the middle of the index (its root must be an interior page): the open's
// probes of both ends pass and a read through the key meets the damage.
inline void damageIndexMiddle(const std::string& path, const std::string& index) {
  std::int64_t pageSize = 0;
  std::int64_t root = indexRoot(path, index, pageSize);
  ASSERT_GT(root, 1) << index;
  std::string page(static_cast<std::size_t>(pageSize), '\0');
  {
    std::ifstream in(path, std::ios::binary);
    in.seekg((root - 1) * pageSize);
    in.read(page.data(), pageSize);
  }
  auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(page[at]); };
  ASSERT_EQ(u8(0), 0x02) << "the index needs more than one page";
  std::size_t cells = (u8(3) << 8) | u8(4);
  ASSERT_GE(cells, 2u);
  std::size_t cell = (u8(12 + cells / 2 * 2) << 8) | u8(13 + cells / 2 * 2);
  std::int64_t child = (static_cast<std::int64_t>(u8(cell)) << 24) | (u8(cell + 1) << 16) | (u8(cell + 2) << 8) | u8(cell + 3);
  overwritePage(path, child, pageSize);
}

}  // namespace tq::testing
