// Test helpers of the program's tests: a box backend that records what was shown and answers
// as told, and a temporary folder per test.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/ui/boxes.h"

namespace tq::testing {

struct ShownBox {
  bool stop = false;  // a stop box (else a message box)
  BoxRequest box;
};

class BoxRecorder : public BoxBackend {
 public:
  unsigned message(const BoxRequest& box) override {
    std::lock_guard<std::mutex> g(m_);
    shown_.push_back({false, box});
    return answer_ ? answer_ : box.defaultButton;
  }
  bool stop(std::string_view text) override {
    std::lock_guard<std::mutex> g(m_);
    ShownBox s;
    s.stop = true;
    s.box.text = std::string(text);
    shown_.push_back(s);
    return false;  // the user goes on
  }
  // 0 answers every box with its default button.
  void answerWith(unsigned button) {
    std::lock_guard<std::mutex> g(m_);
    answer_ = button;
  }
  std::vector<ShownBox> shown() const {
    std::lock_guard<std::mutex> g(m_);
    return shown_;
  }
  void clear() {
    std::lock_guard<std::mutex> g(m_);
    shown_.clear();
  }

 private:
  mutable std::mutex m_;
  std::vector<ShownBox> shown_;
  unsigned answer_ = 0;
};

// Installs a fresh recorder for the life of the object.
struct RecordBoxes {
  std::shared_ptr<BoxRecorder> rec = std::make_shared<BoxRecorder>();
  RecordBoxes() { setBoxBackend(rec); }
  ~RecordBoxes() { setBoxBackend(nullptr); }
};

// A folder of its own, removed with everything in it.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tqtest-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path = ::mkdtemp(buf.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string readAll(const std::string& posixPath) {
  std::ifstream in(posixPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines of a file written with CR LF; false in `ok` when a line lacks its CR.
inline std::vector<std::string> crlfLines(const std::string& bytes, bool* ok = nullptr) {
  std::vector<std::string> lines;
  bool good = true;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t nl = bytes.find('\n', start);
    if (nl == std::string::npos) {
      good = false;
      lines.push_back(bytes.substr(start));
      break;
    }
    std::string line = bytes.substr(start, nl - start);
    if (line.empty() || line.back() != '\r')
      good = false;
    else
      line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  if (ok) *ok = good;
  return lines;
}

}  // namespace tq::testing
