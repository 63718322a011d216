/*
 * Passes the arguments, without the program's name, and the standard streams to Main, whose result
 * becomes the exit status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "marketbook/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return marketbook::Main(args, stdout, stderr);
}
