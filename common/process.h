// Process procedures: one pass over all records of one file under the progress window, the work
// cut into slices (1000 bytes of records, or 25 records in a keyed member) between two looks at
// the window's events, so the window stays responsive and "Cancel" is seen between slices.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/core/types.h"
#include "runtime/ui/window.h"

namespace tq {

// The file a pass walks: a data file through a view in record or key order, or a text file read
// line by line. Every call runs on the procedure's thread.
class ProcessSource {
 public:
  virtual ~ProcessSource() = default;
  // The file's name, as the warnings show it.
  virtual std::string name() const = 0;
  // The size of the file in bytes; in a keyed member its number of records. 0 when unknown.
  virtual std::int64_t total() = 0;
  // Positions at the first record and opens the view; false when either fails (error state set).
  virtual bool start() = 0;
  // Reads the next record into the record buffer: 0 and its size in bytes, 33 at the end of the
  // file, or another error code (error state set).
  virtual int next(std::int64_t* size) = 0;
  // A driver option ("QUICKSCAN=on"); the answer is ignored.
  virtual void send(std::string_view option) { (void)option; }
};

// The state of one run, reset on entry. Counters are 64-bit: a file past 2 GB still counts.
struct ProcessRun {
  LONG LOCALREQUEST = 0;
  LONG LOCALRESPONSE = 2;
  BYTE FILESOPENED = 0;
  std::int64_t RECORDSTOPROCESS = 0;
  std::int64_t RECORDSPROCESSED = 0;
  std::int64_t RECORDSPERCYCLE = 1000;
  std::int64_t RECORDSTHISCYCLE = 0;
  BYTE PERCENTPROGRESS = 0;
  BYTE RECORDSTATUS = 0;
  BYTE PROGRESS_THERMOMETER = 0;
  bool readError = false;    // the pass stopped at a record that could not be read
  Window* window = nullptr;  // the progress window while it is open
};

// What a member supplies; every hook may be empty.
struct ProcessMember {
  std::string title = "Processing Records";
  bool keyed = false;  // reads in a key's order: counts records, 25 a slice
  // Bytes (records when keyed) of one slice; 0 is the family's. A pass whose records cost little
  // takes more of them between two looks at the window, or it waits on the timer most of the time.
  std::int64_t slice = 0;
  ProcessSource* source = nullptr;
  // Preparation (log lines, settings, file dialogs, output files). false: the procedure returns
  // at once with response 2, without the window and without the closing.
  std::function<bool(ProcessRun&)> prepare;
  // OPENFILES beyond what the source opens (the use counters, output files).
  std::function<void(ProcessRun&)> openFiles;
  // The work for the record in the buffer.
  std::function<void(ProcessRun&)> takeRecord;
  // PROCEDURERETURN: releases what openFiles opened (only when it ran), then the member's own
  // closing (output files, log lines), which always runs once the preparation succeeded.
  std::function<void(ProcessRun&)> closeFiles;
  std::function<void(ProcessRun&)> closing;
};

// Runs the pass on the calling thread; returns the response (1 completed, 2 cancelled), which is
// also left in GlobalResponse.
LONG PROCESS(ProcessMember& member);

// The progress window.
enum : int {
  PROGRESS_THERMOMETER = 1,
  PROGRESS_USERSTRING = 2,
  PROGRESS_PCTTEXT = 3,
  PROGRESS_CANCEL = 4,
};
WindowDef PROGRESSWINDOW();
// "  7% Completed": the percentage right-aligned in three positions.
std::string percentText(int percent);

}  // namespace tq
