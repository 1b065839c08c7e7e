// KP0ED: a small full-screen editor for the system's text files (report templates and
// the like). The whole file is read into a table of lines, edited line by line in a
// 21-line window, and written back whole when the operator leaves with F1.

#include <array>
#include <string>
#include <string_view>

#include "frame/key_wait.h"
#include "frame/line_output.h"
#include "frame/located.h"
#include "frame/record.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/store_file_name.h"
#include "frame/text_file.h"
#include "frame/window.h"
#include "platform/keys.h"
#include "utilities/line_editor.h"
#include "utilities/utilities_programs.h"

namespace kps {
namespace {

constexpr std::string_view kTitle =
    "                                KPS LINE EDITOR                                 ";
constexpr std::string_view kInvalidName = "Invalid file name any key to return to menu...";
constexpr std::string_view kNewFileQuestion = "New File E to Edit or Q to Quit ";
constexpr char kBar = glyph::kV;

// The text area: interior rows 3-23, columns 2-79 of its window.
constexpr int kTextTop = 3;
constexpr int kTextLeft = 2;
constexpr int kTextBottom = 23;
constexpr int kTextRight = 79;
constexpr int kTextRows = kTextBottom - kTextTop + 1;   // 21
constexpr int kTextWidth = kTextRight - kTextLeft + 1;  // 78
constexpr int kLastRowOffset = kTextRows - 1;

// The file-name window and its input field.
constexpr WindowArea kNameWindow{8, 20, 12, 60};
constexpr int kNameRow = 10;
constexpr int kNameColumn = 33;
constexpr int kNameWidth = 25;
constexpr int kQuestionColumn = 10;

std::string helpLine() {
  std::string bar(1, kBar);
  return "F1-Exit  " + bar + "  F3-Ln Ins  " + bar + "  F4-Ln Del  " + bar + "  \x18\x19scroll  " +
         bar + "  PgDn  " + bar + "  PgUp  " + bar + "  F5-Ln Dup";
}

class LineEditor {
 public:
  explicit LineEditor(Runtime& running)
      : runtime(running), interactive(running.context().FunctionCode == 1) {}

  Runtime& runtime;
  bool interactive;
  std::string fileName;
  EditBuffer buffer;
  int top = 1;        // the line on the first row of the text area
  int rowOffset = 0;  // the cursor's row within the text area (0 to 20)
  int cursor = 0;     // the cursor's column within the visible part of the line
  bool insertMode = false;

  void run() {
    showTitle();
    chooseFileName();
    if (fileName.empty()) refuseEmptyName();
    if (createdEmpty()) askAboutNewFile();
    readFile();
    edit();
    if (interactive) askSaveName();
    save();
    leaveToMainMenu(runtime);
  }

  int currentLine() const { return top + rowOffset; }

  // The title is in reverse: the normal colours swapped (not the title pair, which
  // the operator's own colour set may make something else).
  void showTitle() {
    Screen& screen = runtime.screen();
    const SharedContext& context = runtime.context();
    setColours(runtime, ColourPair::kNormal);
    screen.clear();
    screen.color(static_cast<int>(context.NormalBg), static_cast<int>(context.NormalFg));
    screen.locate(1, 1);
    screen.print(kTitle);
    setColours(runtime, ColourPair::kNormal);
  }

  void chooseFileName() {
    if (!interactive) {
      const SharedContext& context = runtime.context();
      checkStoreNumberForFileName(context.StoreNumber);
      fileName = context.WorkList[0] + context.StoreNumber;
      return;
    }
    int startColumn = 0;
    fileName = askName("  File Name  ", "", startColumn);
  }

  // The file-name window: `caption` on its third line and the name typed in the field
  // below it, starting from `name`. Esc or an empty answer keep `name`.
  std::string askName(const std::string& caption, const std::string& name, int& startColumn) {
    openWindow(runtime, kNameWindow);
    std::string blank(13, ' ');
    std::array<std::string, 5> lines = {blank, blank, caption, blank, blank};
    window_cells::writeLines(runtime.screen(), runtime.windows().top(), lines);
    Screen& screen = runtime.screen();
    screen.locate(kNameRow, kNameColumn - 1);
    screen.print("[" + std::string(kNameWidth, ' ') + "]");

    LineInput input(name, kNameWidth, startColumn, insertMode);
    LineEnd end = runLineInput(runtime, kNameRow, kNameColumn, input);
    insertMode = input.insertMode;
    startColumn = input.cursor;
    closeWindow(runtime);
    // A typed file name as the disk takes it: the spaces around it mean nothing.
    std::string typed = trimSpaces(input.text);
    if (end == LineEnd::kEsc || typed.empty()) return name;
    return typed;
  }

  [[noreturn]] void refuseEmptyName() {
    Screen& screen = runtime.screen();
    screen.locate(kNameRow, kQuestionColumn);
    screen.print(kInvalidName);
    waitAtMessage(runtime, kNameRow, kQuestionColumn);
    leaveToMainMenu(runtime);
  }

  // Opens the file as for appending, which creates it when it is missing; true when it
  // is empty.
  bool createdEmpty() {
    return atLocation(std::source_location::current(), [&] {
      auto file = runtime.disk().open(fileName, OpenMode::kReadWrite);
      return file->size() == 0;
    });
  }

  void askAboutNewFile() {
    Screen& screen = runtime.screen();
    for (;;) {
      screen.locate(kNameRow, kQuestionColumn);
      screen.print(kNewFileQuestion);
      std::string key = runtime.keyboard().wait();
      if (key == "Q" || key == "q") leaveToMainMenu(runtime);
      if (key == "E" || key == "e") break;
      runtime.speaker().beep();
    }
    screen.locate(kNameRow, kQuestionColumn);
    screen.print(std::string(kNewFileQuestion.size(), ' '));
  }

  void readFile() { buffer = EditBuffer(readTextLines(runtime.disk(), fileName)); }

  void edit() {
    openWindow(runtime, kTextTop, kTextLeft, kTextBottom, kTextRight);
    drawTextArea();
    showHelpLine();
    for (;;) {
      LineInput input(buffer.line(currentLine()), kTextWidth, cursor, insertMode);
      LineEnd end = runLineInput(runtime, kTextTop + rowOffset, kTextLeft, input);
      cursor = input.cursor;
      insertMode = input.insertMode;
      if (end != LineEnd::kEsc) buffer.replace(currentLine(), input.text);
      applyLineEnd(end, end == LineEnd::kCommand ? input.command : std::string());
      drawTextArea();
      buffer.extendTo(currentLine());  // moving below the last line with Enter appends
      if (end == LineEnd::kCommand && input.command == key::kF1) break;
    }
    closeWindow(runtime);
    Screen& screen = runtime.screen();
    screen.locate(25, 1);
    screen.print(std::string(Screen::kColumns, ' '));
  }

  void showHelpLine() {
    Screen& screen = runtime.screen();
    screen.setAttribute(brightAttribute(runtime.context()));
    screen.locate(25, 1);
    screen.print(helpLine());
    setColours(runtime, ColourPair::kNormal);
  }

  void applyLineEnd(LineEnd end, const std::string& command) {
    if (command == key::kPgDn) {
      if (currentLine() + kTextRows < buffer.count()) top += kTextRows;
    } else if (command == key::function(3)) {
      buffer.insertEmpty(currentLine());
    } else if (command == key::function(4)) {
      buffer.remove(currentLine());
    } else if (command == key::function(5)) {
      buffer.duplicate(currentLine());
    } else if (command == key::kPgUp) {
      pageUp();
    } else {
      moveCursor(end);
    }
  }

  void pageUp() {
    if (top - kTextRows > 1) {
      top -= kTextRows;
    } else {
      top = 1;
      rowOffset = 0;
    }
  }

  // Up one line, or down one line (only the Enter key goes below the last line); the
  // text area scrolls at its top and bottom rows.
  void moveCursor(LineEnd end) {
    if (end == LineEnd::kUp) {
      if (rowOffset > 0)
        --rowOffset;
      else if (top > 1)
        --top;
      return;
    }
    if (currentLine() >= buffer.count() && end != LineEnd::kEnter) return;
    if (rowOffset < kLastRowOffset)
      ++rowOffset;
    else
      ++top;
  }

  void drawTextArea() {
    Screen& screen = runtime.screen();
    for (int k = 0; k < kTextRows; ++k)
      putLineCharacters(screen, kTextTop + k, kTextLeft, buffer.line(top + k), 0, kTextWidth);
  }

  void askSaveName() { fileName = askName("    Save as  ", fileName, cursor); }

  // The whole file is written beside the old one and then takes its place, so that a
  // failure leaves the old file as it was.
  void save() { replaceTextFile(runtime.disk(), fileName, buffer.lines()); }
};

}  // namespace

void runKp0ed(Runtime& runtime) {
  runtime.beginProgram("KP0ed", "6.0:000");
  LineEditor program(runtime);
  program.run();
}

}  // namespace kps
