/*
 * Runs a step's next and work functions in turn until the input ends. With a window backend,
 * PROCESS drives them through StepSource; otherwise a plain loop does.
 */
#include "attendance/steppass.h"

#include "common/process.h"
#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/ui/backend.h"

namespace tq {
namespace {

class StepSource : public ProcessSource {
 public:
  StepSource(StepPass& p, ProcessRun*& run) : p_(p), run_(run) {}
  std::string name() const override { return p_.sourceName; }
  std::int64_t total() override { return p_.RECORDSTOPROCESS; }
  bool start() override {
    // Some steps open their window with a text of their own.
    if (run_ && run_->window && p_.firstPercent != "0% Completed")
      run_->window->setText(PROGRESS_PCTTEXT, p_.firstPercent);
    return true;
  }
  int next(std::int64_t* size) override { return p_.next(*size); }

 private:
  StepPass& p_;
  // A reference to the caller's pointer, because the run does not exist until PROCESS calls
  // openFiles.
  ProcessRun*& run_;
};

}  // namespace

LONG runStepPass(StepPass& p) {
  if (!backend()) {
    std::int64_t size = 0;
    for (bool any = false;; any = true) {
      int rc = p.next(size);
      // An end on the very first read means empty input and gives 2; after at least one record it
      // gives 1.
      if (rc == RecordNotAvailableErr) return any ? 1 : 2;
      if (rc != 0) {
        STANDARDWARNING(35, p.sourceName);
        return 2;
      }
      p.work();
    }
  }
  ProcessRun* run = nullptr;
  StepSource source(p, run);
  ProcessMember m;
  m.title = p.title;
  m.keyed = p.keyed;
  m.source = &source;
  m.openFiles = [&run](ProcessRun& r) { run = &r; };
  m.takeRecord = [&p](ProcessRun&) { p.work(); };
  return PROCESS(m);
}

}  // namespace tq
