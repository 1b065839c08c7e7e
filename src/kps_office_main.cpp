/*
 * Exits with what runOfficeCommand returns for the words after the program name.
 */
#include <string>
#include <vector>

#include "office/office_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kps::runOfficeCommand(args);
}
