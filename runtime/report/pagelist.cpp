// Finished pages: the first in memory, the others in a temporary file.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "runtime/report/report.h"

namespace tq {

namespace {

// Keeps a growing list of pages while holding few of them in memory: the first pages stay as
// objects, and later ones are encoded to bytes and appended to an unlinked temporary file.
// push_back() writes a page and records its offset and length; load() reads those bytes back
// through a small cache that belongs to the calling thread. Copies of a list share the file, so
// its writes are locked and its offsets only grow. encodePage() and decodePage() must name the
// same fields in the same order, since the bytes carry no tags.
void put(std::string& out, std::int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}
void put(std::string& out, const std::string& s) {
  put(out, static_cast<std::int32_t>(s.size()));
  out += s;
}

// Walks the encoded bytes without passing the end. With fewer than four bytes left, i32() gives 0
// and moves to the end, so further reads give zeros and empty strings.
struct Reader {
  const char* p;
  const char* end;
  std::int32_t i32() {
    std::int32_t v = 0;
    if (end - p >= 4) std::memcpy(&v, p, 4);
    p += end - p >= 4 ? 4 : end - p;
    return v;
  }
  std::string str() {
    // A negative length counts as 0, and a length beyond the remaining bytes is cut to what is
    // there.
    auto n = static_cast<std::size_t>(std::max(0, i32()));
    n = std::min(n, static_cast<std::size_t>(end - p));
    std::string s(p, n);
    p += n;
    return s;
  }
};

// Integers go out in the machine's own byte order, which is enough for a file that only this
// process reads. Each list is preceded by its count and each string by its length.
std::string encodePage(const PageImage& pg) {
  std::string o;
  o.reserve(64 + pg.texts.size() * 48);
  for (int v : {pg.number, pg.width, pg.height}) put(o, v);
  put(o, static_cast<std::int32_t>(pg.boxes.size()));
  for (const PageBox& b : pg.boxes)
    for (int v : {b.at.x, b.at.y, b.at.w, b.at.h, b.lineWidth, b.fill}) put(o, v);
  put(o, static_cast<std::int32_t>(pg.pictures.size()));
  for (const PagePicture& pic : pg.pictures) {
    for (int v : {pic.at.x, pic.at.y, pic.at.w, pic.at.h}) put(o, v);
    put(o, pic.name);
    put(o, pic.itemName);
  }
  put(o, static_cast<std::int32_t>(pg.lines.size()));
  for (const PageLine& l : pg.lines)
    for (int v : {l.x1, l.y1, l.x2, l.y2, l.width}) put(o, v);
  put(o, static_cast<std::int32_t>(pg.texts.size()));
  for (const PageText& t : pg.texts) {
    // The style packs into one integer: bold is 1, italic 2, both together 3.
    for (int v : {t.x, t.y, t.w, t.h, t.baseline, static_cast<int>(t.font.family), t.font.size,
                  (t.font.bold ? 1 : 0) | (t.font.italic ? 2 : 0)})
      put(o, v);
    put(o, t.text);
    put(o, t.name);
  }
  return o;
}

PageImage decodePage(const std::string& s) {
  Reader r{s.data(), s.data() + s.size()};
  PageImage pg;
  pg.number = r.i32();
  pg.width = r.i32();
  pg.height = r.i32();
  auto count = [&r] { return static_cast<std::size_t>(std::max(0, r.i32())); };
  pg.boxes.resize(count());
  for (PageBox& b : pg.boxes) {
    // A braced list evaluates its calls from left to right, so x, y, w and h are read in the order
    // they were written.
    b.at = {r.i32(), r.i32(), r.i32(), r.i32()};
    b.lineWidth = r.i32();
    b.fill = r.i32();
  }
  pg.pictures.resize(count());
  for (PagePicture& pic : pg.pictures) {
    pic.at = {r.i32(), r.i32(), r.i32(), r.i32()};
    pic.name = r.str();
    pic.itemName = r.str();
  }
  pg.lines.resize(count());
  for (PageLine& l : pg.lines) {
    l.x1 = r.i32();
    l.y1 = r.i32();
    l.x2 = r.i32();
    l.y2 = r.i32();
    l.width = r.i32();
  }
  pg.texts.resize(count());
  for (PageText& t : pg.texts) {
    t.x = r.i32();
    t.y = r.i32();
    t.w = r.i32();
    t.h = r.i32();
    t.baseline = r.i32();
    t.font.family = static_cast<FontFamily>(r.i32());
    t.font.size = r.i32();
    int style = r.i32();
    t.font.bold = style & 1;
    t.font.italic = style & 2;
    t.text = r.str();
    t.name = r.str();
  }
  return pg;
}

}  // namespace

// The temporary file: gone from the folder at once, closed with the last list that uses it.
struct PageList::Spill {
  std::mutex m;
  int fd = -1;
  std::uint64_t end = 0;
  // Serials start at 1 and are not reused, unlike the address of a freed Spill, so a cached page
  // can't be taken for one from a later file.
  std::uint64_t serial = nextSerial();  // names the file in the threads' caches
  static std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> n{0};
    return ++n;
  }
  Spill() {
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/tq-pages-XXXXXX";
    // mkstemp() replaces the X's in place, so it needs the string's writable buffer. A failure
    // shows only later, when write() finds fd negative.
    fd = ::mkstemp(tmpl.data());
    if (fd >= 0) ::unlink(tmpl.c_str());
  }
  ~Spill() {
    if (fd >= 0) ::close(fd);
  }
  bool write(const std::string& bytes, std::uint64_t& at) {
    std::lock_guard lk(m);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      // pwrite() may take only part of the bytes, so the loop goes on from what is done. end moves
      // only after the last byte, so the next write covers whatever a failed one left.
      ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(end + done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    at = end;
    end += bytes.size();
    return true;
  }
  bool read(std::uint64_t at, std::uint32_t bytes, std::string& out) const {
    out.resize(bytes);
    std::size_t done = 0;
    while (done < bytes) {
      // pread() carries its own offset and moves no shared file position, so readers need no lock.
      // Reaching the end of the file early counts as failure.
      ssize_t n = ::pread(fd, out.data() + done, bytes - done, static_cast<off_t>(at + done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
};

// The pages this thread read back last: a page stays while the thread reads fewer than kPages
// others, whatever other threads read.
struct PageList::Cache {
  static constexpr std::size_t kPages = 8;
  struct Entry {
    std::uint64_t serial = 0, at = 0;
    std::shared_ptr<PageImage> page;
  };
  Entry pages[kPages];
  // The slot the next page read from the file will take. Slots are reused in turn, and a hit in
  // load() does not change that turn.
  std::size_t next = 0;
};

PageList::PageList(std::initializer_list<PageImage> pages) {
  for (const PageImage& p : pages) push_back(p);
}
PageList::PageList(const PageList& o) = default;
PageList& PageList::operator=(const PageList& o) = default;
PageList::PageList(PageList&&) noexcept = default;
PageList& PageList::operator=(PageList&&) noexcept = default;
PageList::~PageList() = default;

void PageList::push_back(PageImage page) {
  // Once one page is in the file, all later ones must follow it there, because an index below
  // held_.size() means memory and the rest count on into spilled_.
  if (held_.size() < kHeld && spilled_.empty()) {
    held_.push_back(std::move(page));
    return;
  }
  if (!spill_) spill_ = std::make_shared<Spill>();
  std::string bytes = encodePage(page);
  Extent e{0, static_cast<std::uint32_t>(bytes.size())};
  // The length is kept in 32 bits, so a larger page is refused before anything is written, and the
  // cut-off value in e is never stored.
  if (bytes.size() > UINT32_MAX || !spill_->write(bytes, e.at))
    throw std::runtime_error("the report's pages could not be written to a temporary file");
  spilled_.push_back(e);
}

std::shared_ptr<PageImage> PageList::load(std::size_t i) const {
  thread_local Cache cache;
  // With 8 pages held, index 10 is spilled_[2]. The index is not checked here; at() does that.
  const Extent& e = spilled_[i - held_.size()];
  for (auto& entry : cache.pages)
    if (entry.page && entry.serial == spill_->serial && entry.at == e.at) return entry.page;
  std::string bytes;
  if (!spill_->read(e.at, e.bytes, bytes))
    throw std::runtime_error("the report's pages could not be read back from their temporary file");
  auto p = std::make_shared<PageImage>(decodePage(bytes));
  cache.pages[cache.next] = {spill_->serial, e.at, p};
  cache.next = (cache.next + 1) % Cache::kPages;
  return p;
}

const PageImage& PageList::operator[](std::size_t i) const {
  if (i < held_.size()) return held_[i];
  // The reference points into this thread's cache, which keeps the page alive after the returned
  // pointer is gone. It ends when the slot is reused, at the eighth later read from the file on
  // this thread; share() gives a page that outlasts that.
  return *load(i);
}
PageImage& PageList::operator[](std::size_t i) {
  if (i < held_.size()) return held_[i];
  return *load(i);
}
const PageImage& PageList::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("page out of range");
  return (*this)[i];
}

std::shared_ptr<const PageImage> PageList::share(std::size_t i) const {
  // Null means that the page is held in the list's own memory and can be reached by index; a
  // failed read throws instead.
  if (i < held_.size()) return nullptr;
  return load(i);
}

}  // namespace tq
