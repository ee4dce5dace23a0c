// An interface file that a run replaces: the new contents go to "<name>.tmp" beside it and take
// the old file's place only once complete, so a run that fails anywhere leaves the previous
// contents whole. The old file is held (all other access denied) for the whole run: nobody reads
// it half replaced, and one that is read-only or held elsewhere fails before anything is written.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/files/ascii.h"

namespace tq::payroll {

class InterfaceFile {
 public:
  explicit InterfaceFile(std::size_t recordLength) : nuevo_("", recordLength), viejo_("", recordLength) {}
  ~InterfaceFile() { discard(); }

  // `name` is the program path of the file to replace. false: the error is set, nothing changed.
  bool open(const std::string& name);
  bool isOpen() const { return nuevo_.isOpen(); }
  const std::string& name() const { return name_; }
  // Appends to the new contents (see AsciiFile::append).
  bool append(std::string_view record) { return nuevo_.append(record); }
  // Puts the new contents in place. false: the error is set, the old file is kept and the new
  // contents dropped.
  bool commit();
  // Drops the new contents; the old file stays as it was.
  void discard();

  // A failure of this file: logged under (proceso, rutina) as text & detail, the run's status
  // "BAD", and, the first time only, a stop box with the text; both say that the file keeps the
  // earlier contents. After it, failed() is true and finish() drops the new contents.
  void fail(std::string_view proceso, std::string_view rutina, const std::string& text,
            const std::string& detail = "");
  bool failed() const { return failed_; }
  // The end of the run: the new contents put in place, or dropped after a failure. A failed
  // replacement is reported as fail(proceso, rutina, closeText & error).
  void finish(std::string_view proceso, std::string_view rutina, const std::string& closeText);

  // The text added to a failure: the file still holds what an earlier run wrote.
  static std::string keptText(std::string_view fileName);

 private:
  std::string name_;
  bool failed_ = false;
  files::AsciiFile nuevo_;
  files::AsciiFile viejo_;
};

}  // namespace tq::payroll
