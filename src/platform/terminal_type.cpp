#include "platform/terminal_type.h"

// term.h names every capability as a macro; it is kept to this one small file.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace kps {

std::optional<std::string> terminalTypeProblem(const std::string& type, int outputFd) {
  int status = 0;
  if (setupterm(type.c_str(), outputFd, &status) != OK)
    return "the terminal type \"" + type + "\" is not known on this system (check TERM)";
  char* moveCursor = tigetstr("cup");
  bool canMoveCursor = moveCursor != nullptr && moveCursor != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!canMoveCursor)
    return "the terminal type \"" + type +
           "\" cannot place the cursor; a full-screen terminal is needed";
  return std::nullopt;
}

}  // namespace kps
