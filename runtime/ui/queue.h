// QUEUE: an in-memory list of rows that lives on the procedure thread (a list box's page, a
// drop list's choices). Positions are 1-based, as the program counts them.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace tq {

template <class T>
class Queue {
 public:
  using value_type = T;
  // RECORDS(queue)
  std::size_t records() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // ADD(queue): at the end; ADD(queue, pos): before row pos (1-based; beyond the end appends).
  void add(T row) { rows_.push_back(std::move(row)); }
  void add(T row, std::size_t pos) {
    if (pos < 1) pos = 1;
    if (pos > rows_.size() + 1) pos = rows_.size() + 1;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(pos - 1), std::move(row));
  }
  // GET(queue, pos): row pos (1-based); no bound check beyond an assertion of the caller.
  T& get(std::size_t pos) { return rows_.at(pos - 1); }
  const T& get(std::size_t pos) const { return rows_.at(pos - 1); }
  // PUT: replace row pos.
  void put(std::size_t pos, T row) { rows_.at(pos - 1) = std::move(row); }
  // DELETE(queue) of row pos.
  void del(std::size_t pos) {
    if (pos >= 1 && pos <= rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos - 1));
  }
  // FREE(queue)
  void free() { rows_.clear(); }
  T& front() { return rows_.front(); }
  T& back() { return rows_.back(); }
  auto begin() { return rows_.begin(); }
  auto end() { return rows_.end(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

 private:
  std::vector<T> rows_;
};

}  // namespace tq
