#include "BuildIdentity.h"

#include "host/FileIdentity.h"
#include "host/LibraryFile.h"
#include "picture/ReaderModule.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

namespace thumbrix {

// The digest of the core's library archives, written when they are built (CoreDigest.cmake).
extern const char kCoreDigest[];

namespace {

void addFile(QCryptographicHash& digest, const QString& path)
{
    digest.addData(path.toUtf8());
    digest.addData(QByteArrayView("", 1));
    if (const auto identity = host::fileIdentity(path))
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(&*identity), sizeof *identity));
}

QByteArray workedOut()
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QByteArrayView(kCoreDigest, qsizetype(std::strlen(kCoreDigest))));
    digest.addData(QByteArrayView(qVersion()));
    // A function of each library the readers, the colour step and the scaling call, so that an
    // updated library (a new libjpeg) tells its outputs from the old one's.
    const void* const code[] = {
        reinterpret_cast<const void*>(&qVersion),
        reinterpret_cast<const void*>(&QImage::toImageFormat),
        reinterpret_cast<const void*>(&jpeg_CreateDecompress),
        reinterpret_cast<const void*>(&png_create_read_struct),
        reinterpret_cast<const void*>(&TIFFClientOpen),
        reinterpret_cast<const void*>(&DGifOpen),
        reinterpret_cast<const void*>(&WebPDecodeRGBA),
        reinterpret_cast<const void*>(&WebPAnimDecoderNewInternal),
        reinterpret_cast<const void*>(&cmsCreateTransform),
    };
    for (const void* address : code)
        addFile(digest, host::libraryFileOf(address));
    // The readers loaded only once a file needs them, and their libraries: the files.
    for (const QString& file : picture::readerModuleFiles())
        addFile(digest, file);
    // Qt's picture plugins load only once a picture needs them: the files that could be loaded.
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir plugins(folder + QStringLiteral("/imageformats"));
        for (const QString& name : plugins.entryList(QDir::Files, QDir::Name))
            addFile(digest, plugins.filePath(name));
    }
    return digest.result();
}

} // namespace

QByteArray buildIdentity()
{
    static const QByteArray identity = workedOut();
    return identity;
}

} // namespace thumbrix
