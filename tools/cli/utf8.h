// The command's names for the tools' UTF-8 codec (tools/toolbox/utf8.h),
// for code that spells them tolvi::cli::.

#ifndef TOLVI_TOOLS_CLI_UTF8_H_
#define TOLVI_TOOLS_CLI_UTF8_H_

#include "tools/toolbox/utf8.h"

namespace tolvi::cli {

using toolbox::EncodeUtf16Le;
using toolbox::EncodeUtf8;
using toolbox::Utf8Decoder;
using toolbox::Utf8Error;

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_UTF8_H_
