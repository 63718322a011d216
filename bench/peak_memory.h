// The resident memory a benchmark's run adds at its peak, from the kernel's high-water mark.
#pragma once

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when it is missing.
inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}

// Peak resident memory added while a run lasts: freed memory goes back first and the
// high-water mark starts again from the resident set.
class PeakMemory {
 public:
  PeakMemory() {
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {  // resets the high-water mark
      std::fputs("5", f);
      std::fclose(f);
    }
    base_ = StatusKb("VmRSS:");
  }
  double AddedMb() const { return (StatusKb("VmHWM:") - base_) / 1024.0; }
  double AddedBytes() const { return (StatusKb("VmHWM:") - base_) * 1024.0; }

 private:
  long base_;
};
