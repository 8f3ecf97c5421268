// Compiled into each reader module: the version of the program it was built with, which the
// program checks before it calls anything of the module (ReaderModule.h).

#include "ReaderModule.h"

extern "C" Q_DECL_EXPORT const char thumbrixReaderBuild[] = THUMBRIX_READER_BUILD;
