// Message boxes, the stop box, pop-up menus, the file dialog and the printer set-up: all shown
// without blocking (no exec(), no Qt modality) and answered through an Answer input.
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "runtime/core/text.h"
#include "runtime/os/path.h"
#include "runtime/ui/qt/qt_private.h"

namespace tq::qtui {
namespace {

QMessageBox::Icon iconOf(BoxIcon i) {
  switch (i) {
    case BoxIcon::Asterisk: return QMessageBox::Information;
    case BoxIcon::Exclamation: return QMessageBox::Warning;
    case BoxIcon::Hand: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Save: return QMessageBox::Warning;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// The role only guides Qt's placing of the button; the answer is taken from the tqBit property.
QMessageBox::ButtonRole roleOf(unsigned b) {
  switch (b) {
    case BUTTON_OK:
    case BUTTON_YES:
    case BUTTON_RETRY: return QMessageBox::AcceptRole;
    case BUTTON_NO: return QMessageBox::NoRole;
    case BUTTON_CANCEL:
    case BUTTON_ABORT: return QMessageBox::RejectRole;
    case BUTTON_HELP: return QMessageBox::HelpRole;
    default: break;
  }
  return QMessageBox::ActionRole;
}

// "CSV files|*.CSV|All files|*.*" -> "CSV files (*.CSV *.csv);;All files (*)"; the program's
// patterns are written for a file system that ignores letter case.
QString filterOf(const std::string& f) {
  QStringList parts = qs(f).split('|');
  QStringList out;
  // Descriptions and patterns come in pairs; a last description without a pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList pats;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      QString t = p.trimmed();
      // Qt would take "*.*" literally and leave out names without a dot.
      if (t == "*.*") {
        pats << "*";
        continue;
      }
      pats << t;
      // "*.Csv" is offered as "*.Csv *.csv *.CSV". Names with other mixes of case do not match.
      if (t.toLower() != t) pats << t.toLower();
      if (t.toUpper() != t) pats << t.toUpper();
    }
    pats.removeDuplicates();
    out << parts[i].trimmed() + " (" + pats.join(' ') + ")";
  }
  return out.join(";;");
}

}  // namespace

void Ui::showRequest(WindowHandle h, int thread, WindowHandle owner, Request r) {
  // A handle that already has a request keeps it; the second call is ignored.
  if (reqs_.count(h)) return;
  auto qp = std::make_unique<Req>();
  Req& q = *qp;
  q.h = h;
  q.thread = thread;
  q.owner = owner;
  q.r = std::move(r);
  // Only the pointer moves into the map, so `q` stays valid below.
  reqs_[h] = std::move(qp);
  QWidget* parent = topOf(owner);
  QString frameCaption = frame() ? qs(frame()->st.caption) : QApplication::applicationDisplayName();

  switch (q.r.kind) {
    case RequestKind::Message:
    case RequestKind::Stop: {
      auto* mb = new QMessageBox(parent);
      mb->setWindowModality(Qt::NonModal);
      // Keeps text such as "<b>" from being read as markup.
      mb->setTextFormat(Qt::PlainText);
      mb->setText(qs(q.r.box.text));
      mb->setWindowTitle(q.r.box.caption.empty() ? frameCaption : qs(q.r.box.caption));
      mb->setIcon(iconOf(q.r.kind == RequestKind::Stop ? BoxIcon::Hand : q.r.box.icon));
      // A box that names no buttons still gets OK, so it can be answered.
      unsigned buttons = q.r.box.buttons ? q.r.box.buttons : BUTTON_OK;
      unsigned def = q.r.box.defaultButton;
      QAbstractButton* escape = nullptr;
      QPushButton* first = nullptr;
      for (unsigned bit = BUTTON_OK; bit <= BUTTON_HELP; bit <<= 1) {
        if (!(buttons & bit)) continue;
        auto texts = boxButtonTexts(bit);
        QString text = texts.empty() ? QStringLiteral("OK") : qs(texts[0]);
        QPushButton* b = mb->addButton(text, roleOf(bit));
        b->setProperty("tqBit", bit);
        if (!first) first = b;
        if (bit == def) mb->setDefaultButton(b);
        // Escape means Cancel where there is one, else No; in a stop box it can mean Ignore. With
        // none of these it presses the default button, so a box with only OK is answered OK.
        if (bit == BUTTON_CANCEL || (bit == BUTTON_IGNORE && q.r.kind == RequestKind::Stop) ||
            (bit == BUTTON_NO && !escape))
          escape = b;
      }
      // Also covers a default that is not among the box's buttons.
      if (!mb->defaultButton() && first) mb->setDefaultButton(first);
      mb->setEscapeButton(escape ? escape : mb->defaultButton());
      bool stop = q.r.kind == RequestKind::Stop;
      QObject::connect(mb, &QMessageBox::buttonClicked, this, [this, h, stop](QAbstractButton* b) {
        // The handlers carry the handle, not the Req, since closeRequest() may have erased it
        // before the signal arrives.
        Req* me = req(h);
        if (!me) return;
        unsigned bit = b->property("tqBit").toUInt();
        // A stop box answers 1 for Abort and 0 for anything else; a message box answers with the
        // button's own bit.
        answer(*me, stop ? (bit == BUTTON_ABORT ? 1 : 0) : static_cast<int>(bit));
      });
      q.w = mb;
      break;
    }
    case RequestKind::Popup: {
      auto* m = new QMenu(parent);
      int n = 0;
      for (const PopupItem& it : q.r.popup) {
        if (it.separator) {
          m->addSeparator();
          continue;
        }
        QAction* a = m->addAction(qs(it.text));
        // Items count from 1 and separators are left out, disabled items are not: item, separator,
        // item gives 1 and 2. That leaves 0 for a menu closed without a choice.
        a->setData(++n);
        a->setEnabled(!it.disabled);
      }
      QObject::connect(m, &QMenu::triggered, this, [this, h](QAction* a) {
        if (Req* me = req(h)) answer(*me, a->data().toInt());
      });
      QObject::connect(m, &QMenu::aboutToHide, this, [this, h] {
        // triggered() comes after aboutToHide(): decide on the next turn of the loop.
        QTimer::singleShot(0, this, [this, h] {
          if (Req* me = req(h); me && !me->answered) answer(*me, 0);
        });
      });
      q.w = m;
      break;
    }
    case RequestKind::File: {
      const FileRequest& f = q.r.file;
      QString folder = QString::fromStdString(toUtf8(mapPath(f.folder.empty() ? std::string(".") : f.folder)));
      auto* d = new QFileDialog(parent, qs(f.title), folder, filterOf(f.filter));
      // QtDriver::answerFile() types into a child widget of Qt's own dialog, which a native one
      // would not have.
      d->setOption(QFileDialog::DontUseNativeDialog, true);
      d->setWindowModality(Qt::NonModal);
      d->setAcceptMode(f.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      d->setFileMode(f.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      if (!f.name.empty()) d->selectFile(qs(f.name));
      QObject::connect(d, &QFileDialog::fileSelected, this, [this, h](const QString& file) {
        if (Req* me = req(h)) answer(*me, 1, bs(file));
      });
      QObject::connect(d, &QDialog::rejected, this, [this, h] {
        if (Req* me = req(h)) answer(*me, 0);
      });
      q.w = d;
      break;
    }
    case RequestKind::Printer: {
      q.printer = new QPrinter;
      if (!q.r.file.name.empty()) q.printer->setPrinterName(qs(q.r.file.name));
      auto* d = new QPrintDialog(q.printer, parent);
      // The dialog uses the printer without owning it. destroyed() comes after the dialog's own
      // destructor has run, so the printer outlives its user.
      QObject::connect(d, &QObject::destroyed, [p = q.printer] { delete p; });
      d->setWindowModality(Qt::NonModal);
      if (!q.r.file.title.empty()) d->setWindowTitle(qs(q.r.file.title));
      QObject::connect(d, &QDialog::accepted, this, [this, h] {
        Req* me = req(h);
        if (!me) return;
        std::string name = me->printer ? bs(me->printer->printerName()) : std::string();
        // "Print to file" names the PDF file the pages go to.
        if (me->printer && !me->printer->outputFileName().isEmpty()) {
          QString file = me->printer->outputFileName();
          // "out" becomes "out.pdf"; "out.PDF" stays as it is.
          if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
          name = bs(file);
        }
        answer(*me, 1, name);
      });
      QObject::connect(d, &QDialog::rejected, this, [this, h] {
        if (Req* me = req(h)) answer(*me, 0);
      });
      q.w = d;
      break;
    }
  }
  if (!q.w) return;
  q.w->setProperty("tqReq", QVariant::fromValue<qulonglong>(h));
  if (auto* m = qobject_cast<QMenu*>(q.w.data())) {
    QPoint at = QCursor::pos();
    // With the mouse outside the parent window, the menu opens at the window's centre instead of
    // far away from it.
    if (parent && !parent->frameGeometry().contains(at)) at = parent->frameGeometry().center();
    m->popup(at);
  } else {
    q.w->show();
    q.w->raise();
    q.w->activateWindow();
  }
}

void Ui::answer(Req& q, int number, std::string text) {
  if (q.answered) return;
  // Set before hide(), because hiding can raise further signals; the first answer is the only one
  // delivered. The request itself stays in reqs_ until closeRequest().
  q.answered = true;
  Input in;
  in.window = q.h;
  in.event = Event::Answer;
  in.number = number;
  in.text = std::move(text);
  if (q.w) q.w->hide();
  deliver(std::move(in));
}

void Ui::closeRequest(WindowHandle h) {
  auto it = reqs_.find(h);
  if (it == reqs_.end()) return;
  if (it->second->w) it->second->w->hide();
  reqs_.erase(it);  // ~Req deletes the widget later
}

}  // namespace tq::qtui
