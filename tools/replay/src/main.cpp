/*
 * Hands the arguments after the program name to replay::Main.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "replay/replay.h"

int main(int argc, char** argv) {
  return replay::Main(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
