// The session runner: one action a line (see README.md beside this file).
#include "runtime/ui/headless/runner.h"

#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

#include "runtime/core/text.h"

namespace tq {

namespace {

// Words split at blanks; "double quotes" keep blanks, \" and \\ inside them are literal.
bool splitWords(const std::string& line, std::vector<std::string>& out, std::string& err) {
  // Splitting works on the raw bytes before any conversion. In UTF-8 a blank, quote or backslash
  // byte cannot occur inside a longer character, so no character is cut in two.
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // A # starts a comment only where a word would begin; a#b stays one word. A control number
    // therefore needs quotes: press "#12" has two words, press #12 only one and is refused.
    if (i >= line.size() || line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // The backslash takes the next character as it is, so \" does not end the word. As the
        // last character of the line it is kept as an ordinary one.
        if (c == '\\' && i < line.size()) {
          w += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          w += c;
        }
      }
      if (!closed) {
        err = "a quote is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
    }
    // An empty pair of quotes still adds a word, which is how a script passes an empty text or
    // caption.
    out.push_back(fromUtf8(w));
  }
  return true;
}

struct Scroll {
  const char* word;
  Event event;
};
// The words must stay in lower case, because the script's word is lowered before it is compared.
constexpr Scroll kScrolls[] = {
    {"up", Event::ScrollUp},
    {"down", Event::ScrollDown},
    {"pageup", Event::PageUp},
    {"pagedown", Event::PageDown},
    {"top", Event::ScrollTop},
    {"bottom", Event::ScrollBottom},
    {"drag", Event::ScrollDrag},
};

}  // namespace

int runScript(SessionDriver& d, std::istream& script, std::ostream& out, std::ostream& err) {
  std::string line;
  int number = 0;
  // Starts empty, which the driver takes as the topmost window that takes input, so actions work
  // before the first wait.
  std::string current;  // the window of the last wait
  while (std::getline(script, line)) {
    ++number;
    // getline removes only the line feed; without this, a script with CRLF ends would carry the
    // carriage return into its last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> w;
    std::string why;
    auto failLine = [&](const std::string& reason) {
      err << "line " << number << ": " << line << "\n"
          << reason;
      if (!reason.empty() && reason.back() != '\n') err << "\n";
      return 1;
    };
    if (!splitWords(line, w, why)) return failLine(why);
    if (w.empty()) continue;
    const std::string cmd = lower(w[0]);
    // Counts the words after the action. The subtraction is unsigned and would wrap for an empty
    // list, so the check for empty lines must come first.
    auto args = [&](std::size_t lo, std::size_t hi) { return w.size() - 1 >= lo && w.size() - 1 <= hi; };
    bool ok = true;
    if (cmd == "timeout" && args(1, 1)) {
      // A word that is no number gives 0 and is refused below. The limit holds until the next
      // timeout line.
      double s = std::atof(w[1].c_str());
      if (s <= 0) return failLine("timeout: give the seconds, more than 0");
      // Multiplied before the cast to keep fractions: 0.25 becomes 250 ms.
      d.setTimeout(std::chrono::milliseconds(static_cast<long long>(s * 1000)));
    } else if (cmd == "wait" && args(1, 1)) {
      auto win = d.waitWindow(w[1]);
      ok = win.has_value();
      // Boxes are answered with `answer`; the window of the actions stays what it was.
      if (ok && !win->isRequest) current = w[1];
    } else if (cmd == "gone" && args(1, 1)) {
      ok = d.waitGone(w[1]);
    } else if (cmd == "idle" && args(0, 0)) {
      ok = d.idle();
    } else if (cmd == "end" && args(0, 0)) {
      ok = d.waitEnd();
    } else if (cmd == "press" && args(1, 1)) {
      ok = d.press(current, w[1]);
    } else if (cmd == "type" && args(2, 2)) {
      ok = d.type(current, w[1], w[2]);
    } else if (cmd == "check" && args(2, 2)) {
      // Any word other than "on", in any case, or "1" switches the control off.
      ok = d.check(current, w[1], lower(w[2]) == "on" || w[2] == "1");
    } else if (cmd == "choose" && args(2, 2)) {
      ok = d.chooseItem(current, w[1], w[2]);
    } else if (cmd == "row" && args(2, 2)) {
      ok = d.chooseRow(current, w[1], std::atoi(w[2].c_str()));
    } else if (cmd == "scroll" && args(2, 3)) {
      const Scroll* s = nullptr;
      for (auto& k : kScrolls)
        if (lower(w[2]) == k.word) s = &k;
      if (!s) return failLine("scroll: up, down, pageup, pagedown, top, bottom or drag N");
      ok = d.scroll(current, w[1], s->event, w.size() > 3 ? std::atoi(w[3].c_str()) : 0);
    } else if (cmd == "key" && args(2, 2)) {
      ok = d.key(current, w[1], std::atoi(w[2].c_str()));
    } else if (cmd == "answer" && args(1, 1)) {
      ok = d.answer(w[1]);
    } else if (cmd == "close" && args(0, 1)) {
      ok = d.closeWindow(w.size() > 1 ? w[1] : current);
    } else if (cmd == "expect" && args(2, 2)) {
      // Waits again so that the threads have finished with the previous action before the text is
      // read.
      auto win = d.waitWindow(current);
      ok = win.has_value();
      if (ok) {
        // Only the shown text loses its trailing blanks: a field showing "AB  " meets expect "AB",
        // but not "AB ".
        std::string shown = d.text(current, w[1]);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        if (shown != w[2]) return failLine("expect " + w[1] + ": shows \"" + toUtf8(shown) + "\"");
      }
    } else if (cmd == "maximize" && args(0, 1)) {
      ok = d.maximize(w.size() > 1 ? w[1] : current);
    } else if (cmd == "shot" && args(1, 1)) {
      ok = d.shot(toUtf8(w[1]));
    } else if (cmd == "dump" && args(0, 0)) {
      ok = d.idle();
      if (ok) out << d.dump() << std::flush;
    } else {
      // A known action with the wrong number of words ends here too, since each branch also tests
      // the count.
      return failLine("unknown action or wrong number of words");
    }
    // The first failure ends the script; later lines are not run.
    if (!ok) return failLine(d.error());
  }
  return 0;
}

int runScriptFile(SessionDriver& d, const std::string& path, std::ostream& out, std::ostream& err) {
  std::ifstream in(path);
  if (!in) {
    err << "cannot read the script " << path << "\n";
    return 1;
  }
  return runScript(d, in, out, err);
}

}  // namespace tq
