// tolvi-dict: builds and checks dictionary folders (see dict_tool.h).

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/dict/dict_tool.h"
#include "tools/toolbox/paths.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The shipped dictionary lies where tolvipinyin looks for it first.
  const std::filesystem::path program =
      tolvi::toolbox::ExecutablePath(argc > 0 ? argv[0] : "tolvi-dict");
  const std::filesystem::path shipped =
      (program.parent_path() / ".." / "share" / "tolvipinyin").lexically_normal();
  return tolvi::dict::RunDictTool(args, std::cout, std::cerr, shipped);
}
