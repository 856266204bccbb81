// tolvi-dict: builds and checks dictionary folders (see dict_tool.h).

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/dict/dict_tool.h"
#include "tools/toolbox/paths.h"

int main(int argc, char** argv) {
  // UTF-8 arguments (on Windows from the wide command line), as the paths
  // and messages of RunDictTool expect.
  const std::vector<std::string> args = tolvi::toolbox::Utf8Arguments(argc, argv);
  // The shipped dictionary lies where tolvipinyin looks for it first: the
  // first of its places that holds Char.lib, else the first place.
  const std::filesystem::path program =
      tolvi::toolbox::ExecutablePath(argc > 0 ? argv[0] : "tolvi-dict");
  const std::vector<std::filesystem::path> places = tolvi::toolbox::ShippedDictionaryPlaces(program);
  std::filesystem::path shipped = places.front();
  for (const std::filesystem::path& place : places) {
    std::error_code error;
    if (std::filesystem::is_regular_file(place / "Char.lib", error)) {
      shipped = place;
      break;
    }
  }
  return tolvi::dict::RunDictTool(args, std::cout, std::cerr, shipped);
}
