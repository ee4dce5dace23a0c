// The pass of a batch step over its input, under the process family's progress window with the
// step's title. Without a window backend the pass runs straight through.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/core/types.h"

namespace tq {

struct StepPass {
  std::string title;
  std::string firstPercent = "0% Completed";
  std::string sourceName = "csv";  // as the record-retrieval warning names it
  std::int64_t RECORDSTOPROCESS = 0;
  bool keyed = false;  // counts records, 25 a slice (else bytes, 1000 a slice)
  // Reads the next record into the step's buffer: 0 and its size, 33 at the end of the input,
  // or another error code (the family shows the record-retrieval warning).
  std::function<int(std::int64_t& size)> next;
  // The step's work on the record just read.
  std::function<void()> work;
};

// LOCALRESPONSE: 1 when the pass reached the end of the input, 2 when it was cancelled, the input
// was empty or a record could not be read.
LONG runStepPass(StepPass& pass);

}  // namespace tq
