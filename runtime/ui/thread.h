// Procedure threads: START, the per-thread request codes, BEEP and POST across threads.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/core/types.h"
#include "runtime/ui/event.h"

namespace tq {

// Per procedure thread, as the program's procedures hand requests to each other. constinit lets
// every user reach them directly, without the lazy-initialisation wrapper of thread_local.
extern constinit thread_local LONG GlobalRequest;
extern constinit thread_local LONG GlobalResponse;
extern constinit thread_local LONG VCRRequest;

// Request and response codes.
enum : LONG { InsertRecord = 1,
              ChangeRecord = 2,
              DeleteRecord = 3,
              SelectRecord = 4 };
enum : LONG { RequestCompleted = 1,
              RequestCancelled = 2 };

// START(procedure, stack): runs the procedure on a new procedure thread and returns its number
// at once. The stack size is a hint: the thread gets at least the platform's default.
int START(std::function<void()> procedure, std::size_t stackBytes = 0, std::string_view name = {});
// The number of the calling procedure thread (1 = the first, MAIN's); 0 on a thread that is none.
int THREAD();
// Waits until the procedure thread has ended (tests; the program never joins).
void joinThread(int thread);
// Waits until every procedure thread has ended.
void joinAllThreads();
int threadCount();

// POST(event, control, thread): to the top window of that procedure thread (0 = this thread).
void POST(Event e, int control = 0, int thread = 0);
// BEEP: the standard sound, through the backend.
void BEEP();

}  // namespace tq
