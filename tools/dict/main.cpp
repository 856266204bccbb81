// tolvi-dict: builds and checks dictionary folders (see dict_tool.h).

#include <iostream>
#include <string>
#include <vector>

#include "tools/dict/dict_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tolvi::dict::RunDictTool(args, std::cout, std::cerr);
}
