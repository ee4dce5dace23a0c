/*
 * Adds, changes or deletes the one record in the calling thread's buffer, asking the user through
 * a window or, for a delete, through warnings. FORM checks the member and builds a Form, whose
 * run() saves the buffers of the forms already running on the thread and puts them back at the
 * end. Between the two, runHere() takes GlobalRequest, opens the file, keeps a copy of the record
 * and goes to deleteRecord() or runWindow(). There OK passes through ok() to complete(), which
 * writes. FormMemory outlasts the call and can be reached from several threads, so its methods
 * lock.
 */
#include "common/form.h"

#include <cstring>

#include "data/openfile.h"
#include "data/warnings.h"
#include "runtime/core/error.h"
#include "runtime/ui/thread.h"

namespace tq {

// ---- program-wide memory of a form ----------------------------------------------------------

std::string blankImage(const files::RecordDecl& decl) {
  std::string img(decl.recordSize(), '\0');
  // Zero bytes suit the other types, so blanks go into strings alone: a four-byte integer full of
  // blanks would read as 538976288, not 0.
  for (const files::Field& f : decl.fields())
    if (f.type == files::FieldType::String) std::memset(img.data() + f.offset, ' ', f.storedSize());
  return img;
}

std::string FormMemory::history(const files::RecordDecl& decl) {
  std::lock_guard g(m_);
  // The size test replaces an image that does not fit this record layout, because ditto() reads it
  // at the layout's offsets. The caller gets a copy, usable after the lock is gone.
  if (!historyInit_ || history_.size() != decl.recordSize()) {
    history_ = blankImage(decl);
    historyInit_ = true;
  }
  return history_;
}

void FormMemory::setHistory(std::string image) {
  std::lock_guard g(m_);
  history_ = std::move(image);
  historyInit_ = true;
}

bool FormMemory::position(int& x, int& y) const {
  std::lock_guard g(m_);
  // Leaves x and y untouched, so the caller must test the result before using them.
  if (!posInit_) return false;
  x = x_;
  y = y_;
  return true;
}

void FormMemory::setPosition(int x, int y) {
  std::lock_guard g(m_);
  posInit_ = true;
  x_ = x;
  y_ = y;
}

void FormMemory::reset() {
  std::lock_guard g(m_);
  historyInit_ = posInit_ = false;
  history_.clear();
  x_ = y_ = 0;
}

std::string formTitle(LONG request, std::string_view word) {
  if (request == InsertRecord) return "Adding a " + std::string(word) + " Record";
  if (request == ChangeRecord) return "Changing a " + std::string(word) + " Record";
  return {};
}

// ---- one call -------------------------------------------------------------------------------

namespace {

class Form;
// The forms running on this thread, the innermost last.
thread_local std::vector<Form*> runningForms;

class Form {
 public:
  // A table takes precedence over a file here and in the other methods. FORM has checked that one
  // of them is set; the member is held by reference and must outlive the call.
  explicit Form(FormMember& m) : m_(m), decl_(m.table ? m.table->decl() : m.file->decl()) {}

  // A form called from another form (a child list's form, and any lookup that one opens) uses
  // the thread's record buffers; the calling forms get their records back exactly as they were,
  // unsaved edits and the record a PUT writes included, so only their own fields change what
  // their OK writes.
  LONG run() {
    std::vector<Caller> callers;
    for (Form* f : runningForms) {
      bool same = false;
      // Forms that share a buffer are saved once. With forms running on one file, a second, and
      // the first again, the next call takes two snapshots. This form joins the list later, so it
      // never saves itself.
      for (const Caller& c : callers) same = same || c.form->buffer() == f->buffer();
      if (!same) callers.push_back(f->caller());
    }
    struct Running {  // off the list however the call ends
      explicit Running(Form* f) { runningForms.push_back(f); }
      ~Running() { runningForms.pop_back(); }
    };
    LONG response;
    {
      Running running(this);
      response = runHere();
    }
    for (auto c = callers.rbegin(); c != callers.rend(); ++c) c->form->giveBack(*c);
    return response;
  }

 private:
  struct Caller {
    Form* form;
    std::string image;
    files::File::Current current;
  };
  Caller caller() const {
    Caller c{const_cast<Form*>(this), image(), {}};
    if (!m_.table) c.current = m_.file->current();
    return c;
  }
  void giveBack(const Caller& c) {
    // The child's record is overwritten first, then a file's current record is set back to match.
    // The flag makes runWindow() redraw once the member's event hook has returned.
    decl_.decode(reinterpret_cast<const unsigned char*>(c.image.data()), buffer());
    if (!m_.table) m_.file->restoreCurrent(c.current);
    childReturned_ = true;
  }

  LONG runHere() {
    // Entry: the request is taken and the globals cleared for whatever this form calls.
    R.LOCALREQUEST = R.ORIGINALREQUEST = GlobalRequest;
    R.LOCALRESPONSE = RequestCancelled;
    GlobalRequest = 0;
    GlobalResponse = 0;
    if (m_.memory) m_.memory->history(decl_);  // cleared at its first use in the run

    openFile();
    // Both copies must be taken before anything edits the buffer: the update function receives
    // SAV, and complete() compares SAV_RECORD to see whether a change altered the record.
    if (m_.ri.snap) m_.ri.snap(R.SAV);
    R.SAV_RECORD = image();
    if (R.LOCALREQUEST == InsertRecord) {
      if (m_.primeFields) m_.primeFields();
      R.SAV_RECORD = image();
    }
    if (R.LOCALREQUEST == DeleteRecord)
      deleteRecord();
    else
      runWindow();
    return procedureReturn();
  }

  std::string image() const { return decl_.encode(buffer()); }
  void* buffer() const { return m_.table ? m_.table->buffer() : m_.file->buffer(); }

  void openFile() {
    if (m_.table) {
      if (m_.countIn) m_.countIn();
    } else if (m_.used) USEFILE(*m_.file, *m_.used);
    else USEFILE(*m_.file);
    opened_ = true;
  }

  LONG procedureReturn() {
    if (opened_) {
      if (m_.table) {
        if (m_.countOut) m_.countOut();
      } else if (m_.used) RELEASEFILE(*m_.file, *m_.used);
      else RELEASEFILE(*m_.file);
      opened_ = false;
    }
    // A response of 0 goes out as cancelled, so the caller never finds 0 here.
    GlobalResponse = R.LOCALRESPONSE ? R.LOCALRESPONSE : RequestCancelled;
    VCRRequest = 0;
    return GlobalResponse;
  }

  // A delete opens no window: confirm, then delete, offering a retry while it fails.
  void deleteRecord() {
    if (STANDARDWARNING(32) != BUTTON_OK) {
      R.LOCALRESPONSE = RequestCancelled;
      return;
    }
    for (;;) {
      {
        WaitCursor busy;
        // A member without a delete function counts as an error and leads to the retry question.
        // The inner block ends the wait cursor before that warning appears.
        R.UPDATE_ERROR = m_.ri.del ? m_.ri.del() : BYTE{RiError};
      }
      if (R.UPDATE_ERROR == RiDone) {
        R.LOCALRESPONSE = RequestCompleted;
        return;
      }
      if (STANDARDWARNING(18) != BUTTON_YES) {
        R.LOCALRESPONSE = RequestCancelled;
        return;
      }
    }
  }

  void runWindow() {
    WindowDef def = m_.window();
    def.followResize();
    if (!m_.ditto.empty()) def.alert(CtrlQuote);
    R.ACTIONMESSAGE = formTitle(R.LOCALREQUEST, m_.titleWord);
    def.state.caption = R.ACTIONMESSAGE;
    // The designed position the first time in the run, the remembered one afterwards.
    if (m_.memory) {
      int x = 0, y = 0;
      if (m_.memory->position(x, y)) {
        def.state.at.x = x;
        def.state.at.y = y;
        def.state.centered = false;
      } else {
        m_.memory->setPosition(def.state.at.x, def.state.at.y);
      }
    }
    Window w(std::move(def));
    R.window = &w;
    w.open();
    while (w.accept()) {
      const bool taken = m_.event && m_.event(w, R);
      // Tested before `taken`, so the restored record is redrawn even when the member's hook
      // handled the event itself.
      if (childReturned_) {
        childReturned_ = false;
        redisplay(w);
      }
      if (taken) continue;
      const int field = w.field();
      switch (w.event()) {
        case Event::OpenWindow:
          if (m_.ids.firstEntry) w.select(m_.ids.firstEntry);
          break;
        case Event::GainFocus:
          redisplay(w);
          break;
        case Event::Sized:
        case Event::Moved:
          notePosition(w);
          if (w.event() == Event::Sized) redisplay(w);
          break;
        case Event::Rejected:
          BEEP();
          w.display(field);
          w.select(field);
          break;
        case Event::Accepted:
          // Control ids default to 0, and field is 0 when no control is concerned; without the
          // first test a form lacking an OK id would treat such an event as OK.
          if (field && field == m_.ids.ok) ok(w);
          else if (field && field == m_.ids.cancel) closeWith(w, RequestCancelled);
          break;
        case Event::AlertKey:
          if (w.keyCode() == CtrlQuote) ditto(w, field ? field : w.state().focus);
          break;
        case Event::CloseWindow:
          R.LOCALRESPONSE = RequestCancelled;  // the system menu's close is Cancel
          notePosition(w);
          break;
        default:
          break;
      }
      if (field && field == m_.ids.sheet && w.event() != Event::Accepted) redisplay(w);
    }
    R.window = nullptr;
  }

  void redisplay(Window& w) {
    if (!R.ACCEPTINGALL) w.display();
  }

  void notePosition(Window& w) {
    if (m_.memory) m_.memory->setPosition(w.position().x, w.position().y);
  }

  void closeWith(Window& w, LONG response) {
    // The position is noted before the close, while the window still has one to read.
    R.LOCALRESPONSE = response;
    R.UPDATE_RELOOP = 0;
    notePosition(w);
    w.close();
  }

  void ok(Window& w) {
    if (R.LOCALREQUEST == InsertRecord || R.LOCALREQUEST == ChangeRecord) {
      R.ACCEPTINGALL = true;
      const int rejected = w.acceptAll();
      R.ACCEPTINGALL = false;
      if (rejected) {
        BEEP();
        w.display(rejected);
        w.select(rejected);
        return;
      }
      if (m_.accepted) m_.accepted(w, R);
      // Runs after `accepted`, so the check sees the values that hook computed. A nonzero control
      // keeps the window open with nothing written.
      if (const int back = m_.refuse ? m_.refuse(w, R) : 0) {
        w.display();
        w.select(back);
        return;
      }
    }
    complete(w);
  }

  void complete(Window& w) {
    const std::string now = image();
    // Stored before the write, so the ditto key can bring the user's values back even when the add
    // or update fails.
    if (m_.memory) m_.memory->setHistory(now);
    if (R.LOCALREQUEST == InsertRecord) {
      if (m_.table) files::ADD(*m_.table);
      else files::ADD(*m_.file);
      const int err = ERRORCODE();
      if (err == NoError) return closeWith(w, RequestCompleted);
      // The key stays empty for errors other than a duplicate, which selects the general warning
      // 14. When duplicateKey is set, its answer replaces uniqueKey, even an empty one.
      std::string key = err == DupKeyErr ? m_.uniqueKey : "";
      if (err == DupKeyErr && m_.duplicateKey) {
        SAVEERRORSTATE();  // the key test reads the file: the warning still shows the add's error
        key = m_.duplicateKey();
      }
      if (!key.empty()) STANDARDWARNING(24, key);
      else STANDARDWARNING(14);
      if (m_.ids.firstEntry) w.select(m_.ids.firstEntry);
      return;
    }
    if (R.LOCALREQUEST != ChangeRecord) return closeWith(w, RequestCompleted);
    // Compares whole images, so a value edited and then typed back counts as unchanged and the
    // update is skipped.
    R.RECORDCHANGED = now != R.SAV_RECORD;
    if (!R.RECORDCHANGED) return closeWith(w, RequestCompleted);
    for (;;) {
      {
        WaitCursor busy;
        R.UPDATE_ERROR = m_.ri.update ? m_.ri.update(1, R.SAV) : BYTE{RiError};
      }
      switch (R.UPDATE_ERROR) {
        case RiDone:
          return closeWith(w, RequestCompleted);
        case RiChangedElsewhere:
          w.display();  // the other station's values; the user's own are in the history copy
          return;
        default:
          switch (STANDARDWARNING(16)) {
            case BUTTON_YES:
              continue;
            case BUTTON_NO:
              return closeWith(w, RequestCancelled);
            default:
              return;  // Cancel: the window stays open
          }
      }
    }
  }

  // The ditto key: the entry with the focus takes the same field of the history copy.
  void ditto(Window& w, int control) {
    for (const FormDitto& d : m_.ditto) {
      if (d.control != control) continue;
      const int index = decl_.field(d.field);
      if (index < 0) return;
      const files::Field& f = decl_.fields()[static_cast<std::size_t>(index)];
      // Elements count from 1: element 3 gives e = 2, two steps of f.size into the image and two
      // of memberStride into the buffer. The strides are separate because the stored and in-memory
      // layouts can differ.
      if (f.type == files::FieldType::Group || !f.get || d.element < 1 || d.element > f.dim) return;
      const std::string h = m_.memory ? m_.memory->history(decl_) : blankImage(decl_);
      const std::size_t e = d.element - 1;
      auto* buf = static_cast<unsigned char*>(buffer());
      f.get(reinterpret_cast<const unsigned char*>(h.data()) + f.offset + e * f.size,
            buf + f.member + e * f.memberStride);
      w.display();
      return;
    }
  }

  FormMember& m_;
  const files::RecordDecl& decl_;
  FormRun R;
  bool opened_ = false;
  bool childReturned_ = false;
};

}  // namespace

LONG FORM(FormMember& m) {
  // GlobalRequest is cleared on this path too, so the request is not left for the next procedure
  // to pick up.
  if ((!m.file && !m.table) || !m.window) {
    GlobalRequest = 0;
    GlobalResponse = RequestCancelled;
    return RequestCancelled;
  }
  Form f(m);
  return f.run();
}

}  // namespace tq
