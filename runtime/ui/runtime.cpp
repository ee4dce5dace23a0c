// The core of the window runtime: procedure threads, their event queues and window stacks,
// idle detection, timers, and the procedure side of a window (accept loop, USE variables).
//
// One lock guards the registry and every queue. The backend is never called with it held, so a
// backend may call deliver() from inside its own callbacks.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>

#include "runtime/files/indexed.h"
#include "runtime/ui/app.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/internal.h"
#include "runtime/ui/thread.h"

namespace tq {

// Each thread has its own copy, so a request set on one procedure thread is not seen by another.
// constinit makes the compiler check that the starting 0 is a constant.
constinit thread_local LONG GlobalRequest = 0;
constinit thread_local LONG GlobalResponse = 0;
constinit thread_local LONG VCRRequest = 0;

namespace {

// One entry in a thread's stack of open things: a window, or a box, popup or dialog when request
// is true. A timer of 0 or less never fires, and nextDue then has no meaning.
struct Frame {
  WindowHandle handle = 0;
  bool request = false;
  int timer = 0;          // hundredths
  long long nextDue = 0;  // on the backend's clock, hundredths
};

// What the runtime knows of one thread. All fields are read and changed under Global::m, apart
// from the setup START does before it registers the context. waiting means the thread is parked in
// waitInput. idle drops as soon as an input is queued, while waiting stays true until the thread
// has woken and taken it.
struct ThreadCtx {
  int number = 0;
  std::string name;
  bool started = false;  // by START: counted from start to end
  std::condition_variable cv;
  std::deque<Input> queue;
  std::vector<Frame> stack;
  bool waiting = false;
  bool idle = false;
  bool ended = false;
};

// State shared by all threads, guarded by m. windows maps an open handle to the thread that owns
// it. handles holds the running threads made by START, and an ending thread moves its entry to
// finished. Handles and thread numbers only count up from 1, so 0 can mean none.
struct Global {
  std::mutex m;
  std::condition_variable changed;
  std::map<int, std::shared_ptr<ThreadCtx>> threads;
  std::map<WindowHandle, std::shared_ptr<ThreadCtx>> windows;
  std::vector<pthread_t> finished;  // ended threads not yet joined
  std::map<int, pthread_t> handles;
  WindowHandle nextHandle = 1;
  int nextThread = 1;
  long long vnow = 0;
  bool timersHeld = false;
  bool closing = false;
  std::shared_ptr<Backend> backend;
  unsigned long long generation = 0;  // bumped at every change a driver may wait for
};

// The function-local static makes the first call create the object, even if several threads arrive
// together. Callers take g.m themselves.
Global& G() {
  static Global* g = new Global;  // never destroyed: threads may outlive main's statics
  return *g;
}

// Empty until START's thread body sets it or ctxLocked makes one. The registry shares ownership,
// so another thread can use the context while it holds the lock.
thread_local std::shared_ptr<ThreadCtx> tlsCtx;

// A thread that START did not make counts only while it has a window or request open. Otherwise a
// main thread that never waits for input would keep allIdle false for good.
bool counted(const ThreadCtx& c) { return c.started || !c.stack.empty(); }

// Call with g.m held. The generation lets waitForChange tell a real change from a spurious wakeup.
void bump(Global& g) {
  ++g.generation;
  g.changed.notify_all();
}

// Bumps only on a real change, so a thread that wakes and parks again without having gone busy
// does not disturb drivers waiting on changed.
void setIdle(Global& g, ThreadCtx& c, bool idle) {
  if (c.idle != idle) {
    c.idle = idle;
    bump(g);
  }
}

// The calling thread's context, made on first use for a thread that START did not make.
std::shared_ptr<ThreadCtx> ctxLocked(Global& g) {
  if (!tlsCtx) {
    tlsCtx = std::make_shared<ThreadCtx>();
    tlsCtx->number = g.nextThread++;
    g.threads[tlsCtx->number] = tlsCtx;
  }
  return tlsCtx;
}

// Hundredths of a second since the first call: 1234 ms gives 123. The steady clock keeps timers
// unaffected by changes to the system time.
long long realNow() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration_cast<milliseconds>(steady_clock::now() - start).count() / 10;
}

// With virtual time the clock is vnow, which moves only in advanceToNextTimer. Both helpers read
// the backend pointer, so the lock must be held.
bool isVirtual(const Global& g) { return g.backend && g.backend->virtualTime(); }
long long nowLocked(const Global& g) { return isVirtual(g) ? g.vnow : realNow(); }

WindowHandle topHandle(const ThreadCtx& c) { return c.stack.empty() ? 0 : c.stack.back().handle; }

// Looks past requests to the window beneath them. With a stack of window 3, window 5 and request
// 7, topHandle gives 7 and this gives 5.
WindowHandle topWindow(const ThreadCtx& c) {
  for (auto it = c.stack.rbegin(); it != c.stack.rend(); ++it)
    if (!it->request) return it->handle;
  return 0;
}

// The pointer goes into the stack's vector, so it is valid only while the lock is held and no
// frame is pushed or popped.
Frame* frameOf(ThreadCtx& c, WindowHandle h) {
  for (auto& f : c.stack)
    if (f.handle == h) return &f;
  return nullptr;
}

// Pushes a frame for the calling thread; returns the handle, the owner (previous top).
WindowHandle pushFrame(bool request, int timer, WindowHandle* owner, int* thread) {
  Global& g = G();
  std::lock_guard lk(g.m);
  auto c = ctxLocked(g);
  Frame f;
  f.handle = g.nextHandle++;
  f.request = request;
  f.timer = timer;
  // The first tick comes one full period after opening: a timer of 100 opened at clock 250 is due
  // at 350.
  f.nextDue = nowLocked(g) + timer;
  *owner = topHandle(*c);
  *thread = c->number;
  c->stack.push_back(f);
  g.windows[f.handle] = c;
  bump(g);
  return f.handle;
}

// Pops a frame; returns the new top (0 none) and whether it is a window (not a request).
WindowHandle popFrame(WindowHandle h, bool* newTopIsWindow) {
  Global& g = G();
  std::lock_guard lk(g.m);
  *newTopIsWindow = false;
  auto it = g.windows.find(h);
  // A handle that is unknown or already popped changes nothing, and 0 tells the caller there is no
  // window to release.
  if (it == g.windows.end()) return 0;
  auto c = it->second;
  g.windows.erase(it);
  WindowHandle oldTop = topHandle(*c);
  c->stack.erase(std::remove_if(c->stack.begin(), c->stack.end(),
                                [h](const Frame& f) { return f.handle == h; }),
                 c->stack.end());
  // Inputs still queued for the closed handle go too. No later waitInput would ask for that
  // handle, so they would stay in the queue for the life of the thread.
  c->queue.erase(std::remove_if(c->queue.begin(), c->queue.end(),
                                [h](const Input& in) { return in.window == h; }),
                 c->queue.end());
  WindowHandle top = topHandle(*c);
  // Focus returns to the frame below only if the popped one was on top. Popping 5 from the stack
  // 3, 5, 7 leaves 7 on top, so no GainFocus is queued and 0 is returned.
  if (top && oldTop == h) {
    *newTopIsWindow = !c->stack.back().request;
    if (*newTopIsWindow) {
      Input gain;
      gain.window = top;
      gain.event = Event::GainFocus;
      c->queue.push_back(gain);
    }
  } else {
    top = 0;  // the top did not change
  }
  bump(g);
  return top;
}

// Waits on the calling thread for the next input of window `h`; handles its timer. Returns
// false when the runtime is closing down.
bool waitInput(WindowHandle h, Input* out) {
  // Done before the lock is taken, so no work on files happens while other threads need the
  // queues.
  files::endReads();  // a read transaction never waits for the user
  Global& g = G();
  std::unique_lock lk(g.m);
  auto c = ctxLocked(g);
  for (;;) {
    // Checked before the queue, so closing down wins over inputs that are still waiting: they are
    // not handed out.
    if (g.closing) {
      setIdle(g, *c, false);
      c->waiting = false;
      return false;
    }
    // Takes the oldest input for h and leaves those for other windows in place. An event posted to
    // a window beneath a message box therefore waits until that window accepts again.
    for (auto it = c->queue.begin(); it != c->queue.end(); ++it) {
      if (it->window == h) {
        *out = std::move(*it);
        c->queue.erase(it);
        c->waiting = false;
        setIdle(g, *c, false);
        return true;
      }
    }
    Frame* f = frameOf(*c, h);
    bool top = topHandle(*c) == h;
    long long due = -1;
    // Timers run only for the thread's top frame. A window beneath another keeps its nextDue, so
    // if that passes meanwhile, its timer fires once it is on top again and its queue is empty.
    if (f && top && f->timer > 0 && !g.timersHeld) {
      long long now = nowLocked(g);
      // Reached only when no input is queued, so real inputs come before ticks. A timer of 1 does
      // not wait for its due time: it fires on each pass that finds the queue empty.
      if (f->timer <= 1 || now >= f->nextDue) {
        // Counted from now, not from the missed due time, so late ticks are not made up. With a
        // timer of 100 due at 300 but checked at 350, one event is given and the next is due at
        // 450.
        f->nextDue = now + f->timer;
        out->window = h;
        out->event = Event::Timer;
        out->control = 0;
        c->waiting = false;
        setIdle(g, *c, false);
        return true;
      }
      due = f->nextDue;
    }
    // Set while the lock is held, and the wait below releases it atomically. An input pushed by
    // another thread is thus either seen by the scan above or wakes this wait.
    c->waiting = true;
    setIdle(g, *c, true);
    if (due >= 0 && !isVirtual(g)) {
      // Hundredths to milliseconds: due 150 at clock 123 waits 270 ms. The clock is read again
      // here and may already have passed due, hence the floor of 1 ms.
      auto wait = std::chrono::milliseconds((due - realNow()) * 10);
      c->cv.wait_for(lk, std::max(wait, std::chrono::milliseconds(1)));
    } else {
      // No timeout: either no timer is running or time is virtual, where advanceToNextTimer does
      // the waking. Inputs, holdTimers and closeDown also notify cv.
      c->cv.wait(lk);
    }
  }
}

// Call with the lock held. Idle is cleared here, not when the thread wakes, so a driver that
// delivers an input and then calls waitAllIdle cannot be fooled by the old idle state.
void pushInput(ThreadCtx& c, Input in) {
  Global& g = G();
  c.queue.push_back(std::move(in));
  setIdle(g, c, false);
  c.cv.notify_all();
  bump(g);
}

// Must be called without the lock, since backend() takes it and the mutex is not recursive. An
// owner of 0 means there is nothing to hold or release.
void holdAndShow(WindowHandle owner, bool held) {
  auto be = backend();
  if (be && owner) be->holdWindow(owner, held);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Backend installation and services.

namespace {
// Routes message and stop boxes to the window backend when the caller is a procedure thread, and
// to the earlier box backend otherwise. With no fallback, message gives the default button and
// stop gives false.
class UiBoxes : public BoxBackend {
 public:
  explicit UiBoxes(std::shared_ptr<BoxBackend> fallback) : fallback_(std::move(fallback)) {}
  unsigned message(const BoxRequest& box) override {
    if (!uiinternal::onProcedureThread()) return fallback_ ? fallback_->message(box) : box.defaultButton;
    Request r;
    r.kind = RequestKind::Message;
    r.box = box;
    Input a = uiinternal::ask(r);
    // A number of 0 means no button was chosen, so the box's default stands in.
    return a.number ? static_cast<unsigned>(a.number) : box.defaultButton;
  }
  bool stop(std::string_view text) override {
    if (!uiinternal::onProcedureThread()) return fallback_ ? fallback_->stop(text) : false;
    Request r;
    r.kind = RequestKind::Stop;
    r.box.text = text;
    r.box.caption = "Stop";
    r.box.icon = BoxIcon::Hand;
    r.box.buttons = BUTTON_ABORT | BUTTON_IGNORE;
    r.box.defaultButton = BUTTON_IGNORE;
    return uiinternal::ask(r).number == 1;
  }

 private:
  std::shared_ptr<BoxBackend> fallback_;
};
}  // namespace

void setBackend(std::shared_ptr<Backend> be) {
  Global& g = G();
  {
    std::lock_guard lk(g.m);
    g.backend = be;
    // Installing a backend ends an earlier closeDown. Until then closing stays set and waitInput
    // returns false at once.
    g.closing = false;
  }
  // Captured on the first call only, before any UiBoxes is installed from here. Later calls wrap
  // this same fallback, so UiBoxes objects never nest, and a null backend brings it back.
  static std::shared_ptr<BoxBackend> original = boxBackend();
  if (be) setBoxBackend(std::make_shared<UiBoxes>(original));
  else setBoxBackend(original);
}

// Returns a shared pointer, so the backend stays alive for the caller after the lock is released,
// even if setBackend replaces it meanwhile.
std::shared_ptr<Backend> backend() {
  Global& g = G();
  std::lock_guard lk(g.m);
  return g.backend;
}

// True means the input was queued for the window's own thread, not that it has been handled. An
// unknown or closed handle gives false.
bool deliver(Input in) {
  Global& g = G();
  std::lock_guard lk(g.m);
  auto it = g.windows.find(in.window);
  if (it == g.windows.end()) return false;
  ThreadCtx& c = *it->second;
  if (topHandle(c) != in.window) return false;  // held by a modal window, box or dialog
  Frame* f = frameOf(c, in.window);
  // A request takes nothing but an Answer, and a window takes anything else. A late answer
  // therefore cannot reach a window's accept loop, nor a window event end a box.
  if (f && f->request != (in.event == Event::Answer)) return false;
  pushInput(c, std::move(in));
  return true;
}

std::vector<ThreadInfo> procedureThreads() {
  Global& g = G();
  std::lock_guard lk(g.m);
  std::vector<ThreadInfo> out;
  for (auto& [n, c] : g.threads) {
    if (!counted(*c) || c->ended) continue;
    ThreadInfo t;
    t.number = n;
    t.name = c->name;
    t.idle = c->idle;
    for (auto& f : c->stack) t.windows.push_back(f.handle);
    out.push_back(std::move(t));
  }
  return out;
}

namespace {
// Also true when no thread counts, for example before the first window is open.
bool allIdleLocked(Global& g) {
  for (auto& [n, c] : g.threads)
    if (counted(*c) && !c->ended && !c->idle) return false;
  return true;
}
}  // namespace

bool allIdle() {
  Global& g = G();
  std::lock_guard lk(g.m);
  return allIdleLocked(g);
}

// True once all counted threads are idle, false if the timeout passes first. The condition is
// tested before waiting, so it returns at once when that already holds.
bool waitAllIdle(std::chrono::milliseconds timeout) {
  Global& g = G();
  std::unique_lock lk(g.m);
  return g.changed.wait_for(lk, timeout, [&] { return allIdleLocked(g); });
}

void waitForChange(std::chrono::milliseconds timeout) {
  Global& g = G();
  std::unique_lock lk(g.m);
  // Read after entry, so only changes from now on end the wait. One that happened just before the
  // call is not noticed, and the timeout then limits the delay.
  auto gen = g.generation;
  g.changed.wait_for(lk, timeout, [&] { return g.generation != gen; });
}

long long virtualNow() {
  Global& g = G();
  std::lock_guard lk(g.m);
  return g.vnow;
}

bool advanceToNextTimer() {
  Global& g = G();
  std::lock_guard lk(g.m);
  if (g.timersHeld) return false;
  ThreadCtx* best = nullptr;
  long long due = 0;
  for (auto& [n, c] : g.threads) {
    // Uses waiting, not idle: only a thread parked in waitInput can act on a wakeup.
    if (!c->waiting || c->stack.empty()) continue;
    const Frame& f = c->stack.back();
    // A thread with a box or dialog on top is passed over, even if the window beneath has a timer,
    // as waitInput would not fire it.
    if (f.request || f.timer <= 0) continue;
    // Keeps the earliest due time. On a tie the lower thread number wins, because the map runs in
    // number order and the comparison is strict.
    if (!best || f.nextDue < due) {
      best = c.get();
      due = f.nextDue;
    }
  }
  if (!best) return false;
  // The virtual clock never goes back: at 500 with a timer due at 480 it stays 500. With real time
  // the clock is left alone and the woken thread checks its own due time.
  if (isVirtual(g)) g.vnow = std::max(g.vnow, due);
  // Marked busy before it wakes, so a waitAllIdle right after this call waits until the tick has
  // been taken.
  setIdle(g, *best, false);
  best->cv.notify_all();
  bump(g);
  return true;
}

void holdTimers(bool held) {
  Global& g = G();
  std::lock_guard lk(g.m);
  g.timersHeld = held;
  // Each waiting thread must look again: on hold, a timed wait turns into an open-ended one; on
  // release, a timer whose due time has passed fires at once.
  for (auto& [n, c] : g.threads) c->cv.notify_all();
  bump(g);
}

// Queues a Timer event whatever the window's timer setting, and even while timers are held. The
// regular nextDue is not changed. False if the window is closed or not on top of its thread.
bool fireTimer(WindowHandle window) {
  Global& g = G();
  std::lock_guard lk(g.m);
  auto it = g.windows.find(window);
  if (it == g.windows.end() || topHandle(*it->second) != window) return false;
  Input in;
  in.window = window;
  in.event = Event::Timer;
  pushInput(*it->second, std::move(in));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Threads.

namespace {
// Carries the procedure and its context through pthread_create's void pointer. The new thread
// takes ownership; if creation fails, START deletes it.
struct StartArg {
  std::function<void()> fn;
  std::shared_ptr<ThreadCtx> ctx;
};

void* threadMain(void* p) {
  std::unique_ptr<StartArg> arg(static_cast<StartArg*>(p));
  tlsCtx = arg->ctx;
  // An exception leaving a thread's start function would end the whole process, so it is reported
  // here and only this thread ends.
  try {
    arg->fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tq: procedure thread %d ended by an exception: %s\n", arg->ctx->number, e.what());
  } catch (...) {
    std::fprintf(stderr, "tq: procedure thread %d ended by an exception\n", arg->ctx->number);
  }
  // Windows a procedure left open go with it.
  std::vector<WindowHandle> left;
  {
    Global& g = G();
    std::lock_guard lk(g.m);
    // Handles are copied first because popFrame changes the stack and takes the lock itself, and
    // the backend must be called without it.
    for (auto& f : arg->ctx->stack) left.push_back(f.handle);
  }
  // Topmost first, the order in which nested windows would normally close.
  for (auto it = left.rbegin(); it != left.rend(); ++it) {
    bool w = false;
    popFrame(*it, &w);
    if (auto be = backend()) be->closeWindow(*it);
  }
  Global& g = G();
  std::lock_guard lk(g.m);
  arg->ctx->ended = true;
  arg->ctx->idle = true;
  // From here joinThread and closeDown see the thread as gone. Its pthread handle moves to
  // finished in the same locked step, so a waiter that then calls reapFinished finds it there.
  g.threads.erase(arg->ctx->number);
  auto h = g.handles.find(arg->ctx->number);
  if (h != g.handles.end()) {
    g.finished.push_back(h->second);
    g.handles.erase(h);
  }
  tlsCtx.reset();
  bump(g);
  return nullptr;
}

// The list is taken under the lock but joined outside it. An ending thread destroys its procedure
// object after leaving the lock, and that may need the lock again.
void reapFinished() {
  std::vector<pthread_t> done;
  {
    Global& g = G();
    std::lock_guard lk(g.m);
    done.swap(g.finished);
  }
  for (auto t : done) pthread_join(t, nullptr);
}
}  // namespace

int START(std::function<void()> procedure, std::size_t stackBytes, std::string_view name) {
  reapFinished();
  Global& g = G();
  auto ctx = std::make_shared<ThreadCtx>();
  ctx->started = true;
  ctx->name = name;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  std::size_t def = 0;
  pthread_attr_getstacksize(&attr, &def);
  // A hint only: never below the platform's default.
  if (stackBytes > def) pthread_attr_setstacksize(&attr, stackBytes);
  auto* arg = new StartArg{std::move(procedure), ctx};
  // Held across pthread_create, so the new thread cannot reach its final locked step before its
  // handle is stored in handles. Otherwise the handle would not be found there and never be
  // joined.
  std::unique_lock lk(g.m);
  ctx->number = g.nextThread++;
  g.threads[ctx->number] = ctx;
  pthread_t t;
  int rc = pthread_create(&t, &attr, threadMain, arg);
  pthread_attr_destroy(&attr);
  // On failure the registration is undone and 0 is returned. The number is used up, so the next
  // thread gets the following one.
  if (rc != 0) {
    g.threads.erase(ctx->number);
    delete arg;
    return 0;
  }
  g.handles[ctx->number] = t;
  bump(g);
  return ctx->number;
}

// Gives 0 for a thread that has no context yet, and does not create one, unlike POST with thread
// 0.
int THREAD() {
  Global& g = G();
  std::lock_guard lk(g.m);
  return tlsCtx ? tlsCtx->number : 0;
}

void joinThread(int thread) {
  Global& g = G();
  {
    std::unique_lock lk(g.m);
    // Returns at once for an unknown or ended number and for a thread START did not make. A
    // started thread must not pass its own number: its entry goes only when it ends.
    g.changed.wait(lk, [&] { return !g.threads.count(thread) || !g.threads[thread]->started; });
  }
  reapFinished();
}

void joinAllThreads() {
  Global& g = G();
  {
    std::unique_lock lk(g.m);
    // Waits for threads made by START. Call it from another thread, since a started caller's own
    // handle stays in the map until it ends.
    g.changed.wait(lk, [&] { return g.handles.empty(); });
  }
  reapFinished();
}

int threadCount() {
  Global& g = G();
  std::lock_guard lk(g.m);
  int n = 0;
  for (auto& [k, c] : g.threads)
    if (counted(*c)) ++n;
  return n;
}

void POST(Event e, int control, int thread) {
  Global& g = G();
  std::lock_guard lk(g.m);
  std::shared_ptr<ThreadCtx> c;
  // Thread 0 means the caller. An unknown number leaves c empty and the event is dropped, as it is
  // when the thread has no open window.
  if (thread == 0) c = ctxLocked(g);
  else if (auto it = g.threads.find(thread); it != g.threads.end()) c = it->second;
  if (!c) return;
  // Unlike deliver, this goes to the topmost window even when a box covers it; the event stays
  // queued until that window accepts.
  WindowHandle h = topWindow(*c);
  if (!h) return;
  Input in;
  in.window = h;
  in.event = e;
  in.control = control;
  pushInput(*c, std::move(in));
}

void BEEP() {
  int t = THREAD();
  if (auto be = backend()) be->beep(t);
}

bool closeDown(std::chrono::milliseconds grace) {
  Global& g = G();
  std::unique_lock lk(g.m);
  g.closing = true;
  for (auto& [n, c] : g.threads) c->cv.notify_all();
  bump(g);
  bool ok = g.changed.wait_for(lk, grace, [&] {
    for (auto& [n, c] : g.threads)
      if (c->started && c.get() != tlsCtx.get()) return false;
    return true;
  });
  lk.unlock();
  reapFinished();
  return ok;
}

bool closingDown() {
  Global& g = G();
  std::lock_guard lk(g.m);
  return g.closing;
}

// ---------------------------------------------------------------------------------------------
// Requests: boxes, popups and dialogs, modal to the calling thread.

namespace uiinternal {

bool onProcedureThread() {
  Global& g = G();
  std::lock_guard lk(g.m);
  // A started thread counts even before it opens a window, so it can show a box first. Any other
  // thread needs an open frame, and without a backend the answer is false.
  return g.backend && tlsCtx && (tlsCtx->started || !tlsCtx->stack.empty());
}

Input ask(const Request& r) {
  Input answer;
  answer.event = Event::Answer;
  auto be = backend();
  // Without a backend, or while closing, nothing is shown: a message box answers with its default
  // button and other kinds get an otherwise blank answer.
  if (!be || closingDown()) {
    if (r.kind == RequestKind::Message) answer.number = static_cast<int>(r.box.defaultButton);
    return answer;
  }
  WindowHandle owner = 0;
  int thread = 0;
  WindowHandle h = pushFrame(true, 0, &owner, &thread);
  // The owner is held before the request appears and released only after it has closed. The same
  // be is used throughout, so closeRequest reaches the backend that showed it.
  holdAndShow(owner, true);
  be->showRequest(h, thread, owner, r);
  if (!waitInput(h, &answer)) {
    answer = Input{};
    answer.event = Event::Answer;
    if (r.kind == RequestKind::Message) answer.number = static_cast<int>(r.box.defaultButton);
  }
  bool topIsWindow = false;
  WindowHandle top = popFrame(h, &topIsWindow);
  be->closeRequest(h);
  if (top) holdAndShow(top, false);
  return answer;
}

}  // namespace uiinternal

// ---------------------------------------------------------------------------------------------
// The procedure side of a window.

struct Window::Impl {
  WindowState state;
  std::vector<int> alertKeys;
  std::map<int, Binding> use;
  std::map<int, ListSource> sources;
  // Ids changed since the last flush. A set, so a control changed several times is listed once in
  // the update.
  std::set<int> dirty;
  bool captionDirty = false, menuDirty = false, timerDirty = false;
  WindowHandle handle = 0;
  bool open = false;
  // Set by accept when it returns a close event. The next accept then closes the window, unless
  // cycle() has cleared it in between.
  bool closePending = false;
  Event event = Event::None;
  int field = 0;
  int key = 0;
  int thumb = 0;
  int designH = 0;                // the window's designed height (dialog units)
  // The fixed base for growLists, so repeated resizing does not add up.
  std::map<int, int> designRows;  // lists: the rows they show at the designed size

  ControlState* ctl(int id) { return state.find(id); }
  const ControlState* ctl(int id) const { return state.find(id); }
  void mark(int id) { dirty.insert(id); }

  // Kinds whose variable is shown and stored as formatted text. The others work with the control's
  // number, or with the chosen radio's value for a textual Option.
  static bool textKind(ControlKind k) {
    return k == ControlKind::String || k == ControlKind::Entry || k == ControlKind::Spin ||
           k == ControlKind::DropList || k == ControlKind::Prompt || k == ControlKind::Button;
  }

  // Formats one control's variable (or list source) into its state.
  void refresh(ControlState& c) {
    auto u = use.find(c.id);
    Picture pic = Picture::parse(c.picture);
    if (u != use.end() && u->second) {
      const Binding& b = u->second;
      if (textKind(c.kind)) {
        std::string t = b.show(pic);
        // Marked only when the shown text differs, so displaying unchanged variables sends nothing
        // to the backend.
        if (t != c.text) {
          c.text = t;
          mark(c.id);
        }
        if (c.kind == ControlKind::DropList) {
          int n = 0;
          // The 1-based position of the item matching the text, 0 if none does. For items Red and
          // Green, the text Green gives 2. If equal items occur, the last one wins.
          for (std::size_t i = 0; i < c.items.size(); ++i)
            if (sameText(c.items[i], t)) n = static_cast<int>(i) + 1;
          c.number = n;
        }
      } else if (c.kind == ControlKind::Option && b.textual) {
        std::string v = b.show(Picture::parse(""));
        int n = 0, i = 0;
        for (auto& r : state.controls) {
          if (r.kind != ControlKind::Radio || r.parent != c.id) continue;
          ++i;
          // An Option's number is the position among its own radios: with values A, B and C, a
          // variable holding B gives 2. No match gives 0.
          if (sameText(radioValue(r), v)) n = i;
        }
        if (n != c.number) {
          c.number = n;
          mark(c.id);
        }
      } else {
        int n = b.number();
        if (n != c.number) {
          c.number = n;
          mark(c.id);
        }
      }
    }
    auto s = sources.find(c.id);
    if (s != sources.end() && c.kind == ControlKind::List) {
      std::vector<std::vector<std::string>> rows;
      std::size_t n = s->second.rows();
      std::vector<Picture> pics;
      for (auto& col : c.columns) pics.push_back(Picture::parse(col.picture));
      // Rows and columns are asked for 1-based, while pics counts from 0. Every row is read on
      // each refresh, but the control is marked only if some cell differs.
      for (std::size_t r = 1; r <= n; ++r) {
        std::vector<std::string> row;
        for (std::size_t k = 1; k <= c.columns.size(); ++k) row.push_back(s->second.cell(r, k, pics[k - 1]));
        rows.push_back(std::move(row));
      }
      if (rows != c.rows) {
        c.rows = std::move(rows);
        mark(c.id);
      }
    }
  }

  static std::string radioValue(const ControlState& r) {
    // Without an explicit value the label serves, minus its ampersands: "&Yes" gives "Yes".
    if (!r.value.empty()) return r.value;
    std::string t;
    for (char ch : r.text)
      if (ch != '&') t += ch;
    return t;
  }

  // Stores a control's shown text into its variable; false when it does not fit the picture.
  bool store(ControlState& c) {
    auto u = use.find(c.id);
    // A control without a variable has nothing that can fail, so it counts as stored.
    if (u == use.end() || !u->second) return true;
    if (textKind(c.kind)) return u->second.store(c.text, Picture::parse(c.picture));
    if (c.kind == ControlKind::Option && u->second.textual) {
      int i = 0;
      for (auto& r : state.controls) {
        if (r.kind != ControlKind::Radio || r.parent != c.id) continue;
        // The reverse of refresh: number 2 stores the second radio's value. A number of 0 or past
        // the last radio leaves the variable alone and still returns true.
        if (++i == c.number) return u->second.store(radioValue(r), Picture::parse(""));
      }
      return true;
    }
    u->second.setNumber(c.number);
    return true;
  }

  // A list that follows the window's top and bottom shows as many more rows as its new height
  // holds; the program pages by that count.
  void growLists(int windowH) {
    // Never below 0, so a window smaller than designed keeps the designed row count. Designed at
    // 200 and now 260 high, dy is 60; if 60 more units hold 6 more rows, a list of 10 shows 16.
    int dy = std::max(0, windowH - designH);
    for (auto& [id, rows] : designRows) {
      ControlState* c = ctl(id);
      if (!c || (c->anchor & (AnchorTop | AnchorBottom)) != (AnchorTop | AnchorBottom)) continue;
      int n = rows + rowsForHeight(c->at.h + dy) - rowsForHeight(c->at.h);
      if (n != c->visibleRows) {
        c->visibleRows = n;
        mark(id);
      }
    }
  }

  void flush() {
    // Before opening, changes just gather in the state: open() hands the backend the whole state
    // anyway.
    if (!open) return;
    if (dirty.empty() && !captionDirty && !menuDirty && !timerDirty) return;
    WindowUpdate u;
    // The update carries a full copy of the state, with changed naming the controls that differ,
    // so the backend need not read this object from another thread.
    u.state = state;
    u.changed.assign(dirty.begin(), dirty.end());
    u.captionChanged = captionDirty;
    u.menuChanged = menuDirty;
    u.timerChanged = timerDirty;
    dirty.clear();
    captionDirty = menuDirty = timerDirty = false;
    if (auto be = backend()) be->updateWindow(handle, u);
  }

  // What the user changed travels with the input; it is stored here, on the procedure thread.
  void apply(Input& in) {
    for (auto& v : in.values) {
      ControlState* c = ctl(v.id);
      if (!c) continue;
      switch (c->kind) {
        case ControlKind::Entry:
        case ControlKind::Spin:
          c->text = v.text;
          // Only the Accepted event of this very control turns into Rejected. The typed text stays
          // in the state, so the user can correct it.
          if (!store(*c) && in.event == Event::Accepted && in.control == c->id) in.event = Event::Rejected;
          break;
        case ControlKind::DropList:
          c->text = v.text;
          c->number = v.number;
          store(*c);
          break;
        default:
          c->number = v.number;
          store(*c);
          break;
      }
    }
    if (in.event == Event::ScrollDrag) thumb = in.number;
    if (in.event == Event::AlertKey) key = in.key;
    if (in.event == Event::Moved || in.event == Event::Sized) {
      state.at.x = in.x;
      state.at.y = in.y;
      if (in.event == Event::Sized) {
        state.at.w = in.w;
        state.at.h = in.h;
        growLists(in.h);
      }
    }
  }
};

Window::Window(WindowDef def) : impl_(std::make_unique<Impl>()) {
  impl_->state = std::move(def.state);
  impl_->alertKeys = std::move(def.alertKeys);
  impl_->designH = impl_->state.at.h;
  for (auto& c : def.controls) {
    // A row count of 0 means it was not given and is worked out from the list's height. This must
    // come before designRows is filled, as growLists builds on that number.
    if (c.state.kind == ControlKind::List && c.state.visibleRows == 0)
      c.state.visibleRows = rowsForHeight(c.state.at.h);
    if (c.state.kind == ControlKind::List) impl_->designRows[c.state.id] = c.state.visibleRows;
    if (c.binding) impl_->use[c.state.id] = std::move(c.binding);
    impl_->state.controls.push_back(std::move(c.state));
  }
}

Window::~Window() {
  if (impl_->open) close();
}

void Window::open() {
  if (impl_->open) return;
  for (auto& c : impl_->state.controls) impl_->refresh(c);
  // The refresh above marks controls, but openWindow sends the complete state, so those marks
  // would only cause a needless update at the first accept.
  impl_->dirty.clear();
  impl_->captionDirty = impl_->menuDirty = impl_->timerDirty = false;
  WindowHandle owner = 0;
  int thread = 0;
  impl_->handle = pushFrame(false, impl_->state.timer, &owner, &thread);
  impl_->open = true;
  impl_->closePending = false;
  {
    Global& g = G();
    std::lock_guard lk(g.m);
    Input in;
    in.window = impl_->handle;
    in.event = Event::OpenWindow;
    // Queued before the backend learns the handle, so OpenWindow comes ahead of any input the
    // backend delivers for this window.
    pushInput(*ctxLocked(g), std::move(in));
  }
  auto be = backend();
  if (be) {
    if (owner) be->holdWindow(owner, true);
    be->openWindow(impl_->handle, thread, owner, impl_->state);
  }
}

void Window::close() {
  if (!impl_->open) return;
  // Cleared first, so a second close(), or the destructor after it, does nothing.
  impl_->open = false;
  impl_->closePending = false;
  bool topIsWindow = false;
  WindowHandle top = popFrame(impl_->handle, &topIsWindow);
  if (auto be = backend()) {
    be->closeWindow(impl_->handle);
    // top is 0 when no frame is left or when another frame was above this one; then no window is
    // released.
    if (top) be->holdWindow(top, false);
  }
}

bool Window::isOpen() const { return impl_->open; }
WindowHandle Window::handle() const { return impl_->handle; }

bool Window::accept() {
  Impl& m = *impl_;
  if (!m.open) return false;
  // The program gets one pass with the close event, and this call then ends the loop. In that pass
  // cycle() keeps the window open.
  if (m.closePending) {
    close();
    return false;
  }
  // Sends what the program changed while handling the last event, so the screen is up to date
  // before the thread waits.
  m.flush();
  Input in;
  if (!waitInput(m.handle, &in)) {
    close();
    return false;
  }
  // Comes before the event is copied, because storing the values may turn Accepted into Rejected.
  m.apply(in);
  m.event = in.event;
  m.field = in.control;
  if (in.event == Event::CloseWindow || in.event == Event::CloseDown) m.closePending = true;
  if (in.event == Event::Selected) m.state.focus = in.control;
  return true;
}

Event Window::event() const { return impl_->event; }
int Window::field() const { return impl_->field; }
int Window::keyCode() const { return impl_->key; }
int Window::thumb() const { return impl_->thumb; }
void Window::cycle() { impl_->closePending = false; }

// Like the other setters, this only records a change; the backend hears of it at the next accept()
// or display(). Setting an equal value marks nothing.
void Window::setCaption(std::string_view text) {
  if (impl_->state.caption != text) {
    impl_->state.caption = text;
    impl_->captionDirty = true;
  }
}
std::string Window::caption() const { return impl_->state.caption; }

void Window::setText(int id, std::string_view text) {
  if (auto* c = impl_->ctl(id); c && c->text != text) {
    c->text = text;
    impl_->mark(id);
  }
}
std::string Window::text(int id) const {
  auto* c = impl_->ctl(id);
  return c ? c->text : std::string();
}
void Window::hide(int id, bool h) {
  if (auto* c = impl_->ctl(id); c && c->hidden != h) {
    c->hidden = h;
    impl_->mark(id);
  }
}
bool Window::hidden(int id) const {
  auto* c = impl_->ctl(id);
  return c && c->hidden;
}
void Window::disable(int id, bool d) {
  if (auto* c = impl_->ctl(id); c && c->disabled != d) {
    c->disabled = d;
    impl_->mark(id);
  }
}
bool Window::disabled(int id) const {
  auto* c = impl_->ctl(id);
  return c && c->disabled;
}
void Window::setValue(int id, int n) {
  if (auto* c = impl_->ctl(id); c && c->number != n) {
    c->number = n;
    // Keeps a drop list's text in step with its number: with items Red and Green, 2 gives Green. A
    // number outside the list changes the number but leaves the text.
    if (c->kind == ControlKind::DropList && n >= 1 && n <= static_cast<int>(c->items.size()))
      c->text = c->items[static_cast<std::size_t>(n - 1)];
    impl_->mark(id);
  }
}
int Window::value(int id) const {
  auto* c = impl_->ctl(id);
  return c ? c->number : 0;
}
void Window::setSelected(int id, int row) { setValue(id, row); }
int Window::selected(int id) const { return value(id); }
void Window::setThumb(int id, int pos) {
  // Limited to 0 through 100: 150 becomes 100.
  pos = std::clamp(pos, 0, 100);
  if (auto* c = impl_->ctl(id); c && c->thumb != pos) {
    c->thumb = pos;
    impl_->mark(id);
  }
}
int Window::thumbOf(int id) const {
  auto* c = impl_->ctl(id);
  return c ? c->thumb : 0;
}
void Window::setScrollBar(int id, bool shown) {
  if (auto* c = impl_->ctl(id); c && c->scrollBar != shown) {
    c->scrollBar = shown;
    impl_->mark(id);
  }
}
int Window::visibleRows(int id) const {
  auto* c = impl_->ctl(id);
  return c ? c->visibleRows : 0;
}
void Window::setItems(int id, std::vector<std::string> items) {
  if (auto* c = impl_->ctl(id)) {
    c->items = std::move(items);
    impl_->mark(id);
  }
}
void Window::setColors(int id, int text, int back) {
  if (auto* c = impl_->ctl(id); c && (c->textColor != text || c->backColor != back)) {
    c->textColor = text;
    c->backColor = back;
    impl_->mark(id);
  }
}
void Window::setIcon(int id, std::string_view file) {
  if (auto* c = impl_->ctl(id); c && c->icon != file) {
    c->icon = file;
    impl_->mark(id);
  }
}
void Window::setAt(int id, Rect at) {
  if (auto* c = impl_->ctl(id); c && !(c->at == at)) {
    c->at = at;
    impl_->mark(id);
  }
}
// Before opening, only the state changes, and open() passes it to the frame. On an open window the
// period restarts from now.
void Window::setTimer(int hundredths) {
  impl_->state.timer = hundredths;
  impl_->timerDirty = true;
  if (!impl_->open) return;
  Global& g = G();
  std::lock_guard lk(g.m);
  auto it = g.windows.find(impl_->handle);
  if (it == g.windows.end()) return;
  if (Frame* f = frameOf(*it->second, impl_->handle)) {
    f->timer = hundredths;
    f->nextDue = nowLocked(g) + hundredths;
  }
}

namespace {
// Searches depth first and stops at the first item with this id; false if there is none.
bool setMenu(std::vector<MenuItem>& items, int id, bool d) {
  for (auto& m : items) {
    if (m.id == id) {
      m.disabled = d;
      return true;
    }
    if (setMenu(m.items, id, d)) return true;
  }
  return false;
}
}  // namespace

void Window::setMenuDisabled(int itemId, bool d) {
  if (setMenu(impl_->state.menu, itemId, d)) impl_->menuDirty = true;
}
void Window::setStatus(std::size_t index, std::string_view text) {
  auto& s = impl_->state.status;
  // Grows the list as needed: index 2 on an empty one makes three entries, the first two blank.
  if (s.size() <= index) s.resize(index + 1);
  s[index] = text;
  // Status texts have no flag of their own, so they travel with the caption's.
  impl_->captionDirty = true;
}
Rect Window::position() const { return impl_->state.at; }
void Window::setPosition(int x, int y) {
  impl_->state.at.x = x;
  impl_->state.at.y = y;
  impl_->state.centered = false;
  impl_->captionDirty = true;
}
const WindowState& Window::state() const { return impl_->state; }

// Neither call reads the variable or list yet. The control shows it after open() or display().
void Window::setBinding(int id, Binding b) { impl_->use[id] = std::move(b); }
void Window::setSource(int id, ListSource src) { impl_->sources[id] = std::move(src); }

void Window::display(int id) {
  for (auto& c : impl_->state.controls)
    if (id == 0 || c.id == id) impl_->refresh(c);
  impl_->flush();
}

bool Window::update(int id) {
  // Goes on after a failure, so every other matching control is still stored; false means at least
  // one did not fit. acceptAll, in contrast, stops at the first.
  bool ok = true;
  for (auto& c : impl_->state.controls)
    if ((id == 0 || c.id == id) && !impl_->store(c)) ok = false;
  return ok;
}

void Window::select(int id) {
  impl_->state.focus = id;
  impl_->captionDirty = true;
  if (impl_->open) {
    if (auto be = backend()) be->focus(impl_->handle, id);
    // Posted as an input, so the program sees Selected in its accept loop, just as when the user
    // moves the focus.
    post(Event::Selected, id);
  }
}

// Goes straight to this window's queue without deliver's test for the top frame, so it also works
// while a box or another window is above.
void Window::post(Event e, int id) {
  if (!impl_->open) return;
  Global& g = G();
  std::lock_guard lk(g.m);
  auto it = g.windows.find(impl_->handle);
  if (it == g.windows.end()) return;
  Input in;
  in.window = impl_->handle;
  in.event = e;
  in.control = id;
  pushInput(*it->second, std::move(in));
}

int Window::acceptAll() {
  for (auto& c : impl_->state.controls) {
    if (c.kind != ControlKind::Entry && c.kind != ControlKind::Spin && c.kind != ControlKind::DropList) continue;
    // Controls the user cannot change are skipped, so a hidden required entry does not block
    // completion.
    if (c.hidden || c.disabled || c.readOnly) continue;
    bool blank = c.text.find_first_not_of(' ') == std::string::npos;
    // Empty text or only spaces counts as blank. The first control that fails gets the focus and
    // its id is returned; those before it are already stored. 0 means all passed.
    if ((c.required && blank) || !impl_->store(c)) {
      impl_->state.focus = c.id;
      if (impl_->open)
        if (auto be = backend()) be->focus(impl_->handle, c.id);
      return c.id;
    }
  }
  return 0;
}

}  // namespace tq
