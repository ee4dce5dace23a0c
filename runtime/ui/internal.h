// Between the parts of the window runtime; not for the program.
#pragma once
#include "runtime/ui/dialogs.h"
#include "runtime/ui/event.h"

namespace tq::uiinternal {

// True on a procedure thread while a backend is installed.
bool onProcedureThread();
// Shows a box, popup or dialog modal to the calling thread and waits for its answer. During
// close-down (or without a backend) the answer is the default at once.
Input ask(const Request& r);

}  // namespace tq::uiinternal
