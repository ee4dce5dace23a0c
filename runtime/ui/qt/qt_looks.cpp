// What controls show beyond the plain widgets: pictures and report pages, colours and framed
// list columns, masked entries and text boxes, groups that scroll, the wait cursor.
#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

#include "runtime/report/qt/qt_report.h"
#include "runtime/report/report.h"
#include "runtime/ui/qt/qt_private.h"

namespace tq::qtui {

namespace {

// An image control: a picture file, or a report page painted at whatever size the control has.
class ImageView : public QLabel {
 public:
  using QLabel::QLabel;
  // Empty means an ordinary picture, whose painting is left to QLabel. showImage() fills either
  // this or the pixmap and clears the other.
  std::string page;

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (page.empty()) {
      QLabel::paintEvent(e);
      return;
    }
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    // One pixel of the control's edge stays as the sheet's shadow.
    QRectF sheet = QRectF(rect()).adjusted(0, 0, -1, -1);
    reportqt::paintNamedPage(p, page, sheet);
  }
};

// A text box: several lines, typed text confirmed when the focus leaves it.
class TextBox : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void()> onLeave;

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusOutEvent(e);
    // A context menu or a switch to another window takes the focus away without the user being
    // done with the text, so neither confirms it.
    if (onLeave && e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason) onLeave();
  }
};

// A cell of a column in a framed group: the group's outer edges are drawn over the cells.
class FramedCell : public QStyledItemDelegate {
 public:
  // `rows` is the tree's ordinary delegate, borrowed and asked only for the size hint, so framed
  // cells ask for the same size as the others. The parent tree owns this object.
  FramedCell(QAbstractItemDelegate* rows, bool left, bool right, QObject* parent)
      : QStyledItemDelegate(parent), rows_(rows), left_(left), right_(right) {}
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override { return rows_->sizeHint(o, i); }
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QStyledItemDelegate::paint(p, o, i);
    // The painter goes on to the next cells, so the pen is put back after the edges are drawn.
    p->save();
    p->setPen(QPen(o.palette.color(QPalette::Dark), 1));
    if (left_) p->drawLine(o.rect.topLeft(), o.rect.bottomLeft());
    if (right_) p->drawLine(o.rect.topRight(), o.rect.bottomRight());
    p->restore();
  }

 private:
  QAbstractItemDelegate* rows_;
  bool left_, right_;
};

// The lowest byte is red: 0xFF8000 gives red 0, green 128, blue 255. Any number yields a colour
// here, so callers test for kNoColor first.
QColor colorOf(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The program's line ends are CR LF; the widget's are LF.
QString toBox(std::string_view text) {
  QString t = qs(text);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (t.endsWith(' ')) t.chop(1);
  // Blanks go only at the very end: "ab  \r\ncd  " becomes "ab  \ncd".
  return t;
}

}  // namespace

QWidget* makeImageView(QWidget* parent) {
  auto* l = new ImageView(parent);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

void showImage(const Win& w, Ctl& c) {
  auto* v = dynamic_cast<ImageView*>(c.w.data());
  // ImageView has no meta-object of its own, so qobject_cast could not tell it from a QLabel. A
  // control whose widget is gone ends here too.
  if (!v) return;
  if (isPageImageName(c.st.icon)) {
    v->page = c.st.icon;
    v->setPixmap(QPixmap());
    v->update();
    return;
  }
  // Must be emptied, or paintEvent() would go on painting the page over the new picture.
  v->page.clear();
  QPixmap px(findImage(c.st.icon));
  // The target size comes from the control's dialog units. With a width or height of zero the
  // picture keeps its own size; otherwise 200x100 in a 100x100 control is shown as 100x50.
  QSize sz(w.dlu.x(c.st.at.w), w.dlu.y(c.st.at.h));
  if (px.isNull()) v->setPixmap(QPixmap());
  else v->setPixmap(sz.isEmpty() ? px : px.scaled(sz, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

std::string pageShown(const Ctl& c) {
  auto* v = dynamic_cast<ImageView*>(c.w.data());
  return v ? v->page : std::string();
}

QWidget* makeTextBox(Ui& ui, WindowHandle h, int id, QWidget* parent) {
  auto* t = new TextBox(parent);
  t->setTabChangesFocus(true);
  t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The handlers keep the window's handle and look it up each time, because the Win may be gone
  // when the signal comes. Text the program sets is marked with tqApplying and does not count as
  // the user's change.
  QObject::connect(t, &QPlainTextEdit::textChanged, &ui, [&ui, h, id, t] {
    if (Win* me = ui.win(h); me && !t->property("tqApplying").toBool()) ui.markDirty(*me, id);
  });
  t->onLeave = [&ui, h, id] {
    // Leaving a box the user did not change sends nothing, and neither does a box in a held
    // window.
    if (Win* me = ui.win(h); me && !me->held && me->dirty.count(id)) ui.send(*me, Event::Accepted, id);
  };
  return t;
}

bool applyTextBox(Win& w, Ctl& c, bool textChanged) {
  auto* t = qobject_cast<QPlainTextEdit*>(c.w.data());
  if (!t) return false;
  QString text = toBox(c.st.text);
  // Setting equal text again would throw away the cursor position and the undo history, so it is
  // compared in the widget's form first.
  if (textChanged && t->toPlainText() != text) {
    t->setProperty("tqApplying", true);
    t->setPlainText(text);
    t->setProperty("tqApplying", false);
  }
  // The program's text overrules what the user typed, so nothing is left to confirm, even when
  // both texts were the same.
  if (textChanged) w.dirty.erase(c.st.id);
  t->setReadOnly(c.st.readOnly);
  return true;
}

std::string textBoxValue(const Ctl& c) {
  auto* t = qobject_cast<QPlainTextEdit*>(c.w.data());
  if (!t) return {};
  QString s = t->toPlainText();
  // The way back from toBox(): "a\nb" becomes "a\r\nb". Trailing blanks cut there are not put
  // back.
  s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return bs(s);
}

void applyColors(Ctl& c) {
  QWidget* wg = c.tree ? static_cast<QWidget*>(c.tree) : c.w.data();
  if (!wg) return;
  // Starts from the application's palette each time, so a colour the program has taken away
  // returns to the default.
  QPalette pal = QApplication::palette(wg);
  if (c.st.textColor != kNoColor) {
    QColor t = colorOf(c.st.textColor);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, t);
  }
  if (c.st.backColor != kNoColor) {
    QColor b = colorOf(c.st.backColor);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(role, b);
  }
  wg->setPalette(pal);
  wg->setAutoFillBackground(c.st.backColor != kNoColor);
}

// A column without a colour gets an empty brush, which clears what an earlier call set on the same
// row.
void colorRow(const Ctl& c, QTreeWidgetItem* it) {
  for (std::size_t k = 0; k < c.st.columns.size(); ++k) {
    const ListColumn& col = c.st.columns[k];
    int i = static_cast<int>(k);
    it->setForeground(i, col.textColor == kNoColor ? QBrush() : QBrush(colorOf(col.textColor)));
    it->setBackground(i, col.backColor == kNoColor ? QBrush() : QBrush(colorOf(col.backColor)));
  }
}

// Neighbouring columns with the same positive frame number form one group. Frames 1, 1, 2, 0 give
// column 0 a left edge, column 1 a right edge, column 2 both, and column 3 none.
void frameColumns(Ctl& c) {
  if (!c.tree) return;
  QAbstractItemDelegate* rows = c.tree->itemDelegate();
  const auto& cols = c.st.columns;
  for (std::size_t k = 0; k < cols.size(); ++k) {
    int i = static_cast<int>(k);
    QAbstractItemDelegate* old = c.tree->itemDelegateForColumn(i);
    if (cols[k].frame <= 0) {
      c.tree->setItemDelegateForColumn(i, nullptr);
    } else {
      bool left = k == 0 || cols[k - 1].frame != cols[k].frame;
      bool right = k + 1 == cols.size() || cols[k + 1].frame != cols[k].frame;
      c.tree->setItemDelegateForColumn(i, new FramedCell(rows, left, right, c.tree));
    }
    // The view does not delete a column's delegate when it is replaced, so repeated calls would
    // pile them up until the tree goes.
    if (old && old != rows) old->deleteLater();
    // The header of a framed group is centred over its columns.
    if (cols[k].frame > 0) c.tree->headerItem()->setTextAlignment(i, Qt::AlignCenter);
  }
}

QWidget* makeScroller(QWidget* parent) {
  auto* s = new QScrollArea(parent);
  s->setFrameShape(QFrame::NoFrame);
  s->setBackgroundRole(QPalette::Mid);
  // layoutScrollers() sizes the inner widget itself; a resizable one would be stretched by the
  // scroll area.
  s->setWidgetResizable(false);
  auto* inner = new QWidget;
  inner->setBackgroundRole(QPalette::Mid);
  s->setWidget(inner);
  return s;
}

void Ui::layoutScrollers(Win& w) {
  for (int id : w.order) {
    Ctl& g = w.ctls[id];
    auto* area = qobject_cast<QScrollArea*>(g.w.data());
    if (!area || !area->widget()) continue;
    QWidget* inner = area->widget();
    QPoint origin = rectOf(w, g.st).topLeft();
    QSize need(1, 1);
    for (int cid : w.order) {
      Ctl& c = w.ctls[cid];
      if (c.st.parent != id || !c.w) continue;
      if (c.w->parentWidget() != inner) {
        // setParent() hides a widget, so its state is noted first. isHidden() is asked because in
        // a window not yet shown no control is visible, though none need be hidden.
        bool shown = !c.w->isHidden();
        c.w->setParent(inner);
        c.w->setVisible(shown);
      }
      QRect r = rectOf(w, c.st).translated(-origin);
      c.w->setGeometry(r);
      // QRect::right() is the last pixel inside: a control at 10,20 of 100x30 has right 109 and
      // bottom 49, and needs 110x50.
      need = need.expandedTo(QSize(r.right() + 1, r.bottom() + 1));
    }
    // Dialog units round to pixels: a pixel or two past the edge is no reason to scroll.
    QSize view = area->size();
    // In a view 200 wide a need of 202 becomes 200 and shows no bar, while 203 stays and scrolls.
    // A smaller need grows to fill the view.
    if (need.width() <= view.width() + 2) need.setWidth(view.width());
    if (need.height() <= view.height() + 2) need.setHeight(view.height());
    inner->resize(need);
  }
}

void showWaitCursor(bool busy) {
  // Qt stacks override cursors: each true pushes one and a false pops one, so calls have to come
  // in pairs.
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace tq::qtui
