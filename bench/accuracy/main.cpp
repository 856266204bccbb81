// tolvi-accuracy: share of polyphonic characters read right (see accuracy.h).

#include <iostream>
#include <string>
#include <vector>

#include "bench/accuracy/accuracy.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tolvi::accuracy::RunAccuracy(args, std::cout, std::cerr);
}
