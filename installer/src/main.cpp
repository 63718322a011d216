// addinsetup FLAG KEY: registers (FLAG non-zero) or removes (FLAG 0) the workbook add-ins listed
// in HKEY_CURRENT_USER\Software\KEY with every installed version of the spreadsheet host.
#include <iostream>

#include "addinsetup/addinsetup.h"

int main(int argc, char** argv) {
  return addinsetup::Run(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
