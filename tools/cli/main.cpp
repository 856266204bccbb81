// tolvipinyin: converts Chinese text to Hanyu Pinyin. All the work is in
// tolvi::cli::Run (cli.h), which the tests call as well.

#include "tools/cli/cli.h"
#include "tools/cli/platform.h"

int main(int argc, char** argv) {
  tolvi::cli::KeepFreedMemory();
  tolvi::cli::UseUtf8Console();
  tolvi::cli::Environment env;
  env.executable = tolvi::cli::ExecutablePath(argc > 0 ? argv[0] : "tolvipinyin");
  env.dict_variable = tolvi::cli::EnvironmentValue(tolvi::cli::kDictionaryVariable);
  env.err_is_terminal = tolvi::cli::IsTerminal(stderr);
  env.out_is_terminal = tolvi::cli::IsTerminal(stdout);
  env.err_columns = tolvi::cli::TerminalColumns(stderr);
  return tolvi::cli::Run(tolvi::cli::Utf8Arguments(argc, argv), env);
}
