/*
 * Passes the arguments after the program name on and returns the resulting status.
 */
#include <string>
#include <vector>

#include "kps_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kps::runKpsCommand(args);
}
