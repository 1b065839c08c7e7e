/*
 * Exits with what runDataCommand returns for the words after the program name.
 */
#include <string>
#include <vector>

#include "dataout/data_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kps::runDataCommand(args);
}
