/*
 * Asks the dynamic loader on Linux which loaded file holds an address; on other systems the answer
 * is empty.
 */
#include "LibraryFile.h"

#include "FileName.h"

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

namespace thumbrix::host {

QString libraryFileOf(const void* address)
{
#ifdef Q_OS_LINUX
    Dl_info info {};
    if (::dladdr(address, &info) != 0 && info.dli_fname)
        return fileNameFromBytes(QByteArray(info.dli_fname));
#else
    (void)address;
#endif
    return {};
}

} // namespace thumbrix::host
