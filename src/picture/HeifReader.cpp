#include "HeifReader.h"

#include "CannotRead.h"
#include "FtypBrands.h"

#include <QCoreApplication>

#include <libheif/heif.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace thumbrix::picture {

namespace {

struct HeifRelease {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
template <typename T> using HeifPtr = std::unique_ptr<T, HeifRelease>;

// libheif reads the file through these as it needs it: the boxes first, the coded picture when
// it is decoded.
QIODevice& device(void* userdata)
{
    return *static_cast<QIODevice*>(userdata);
}

const heif_reader kDeviceReader {
    1,
    [](void* userdata) -> std::int64_t { return device(userdata).pos(); },
    [](void* data, std::size_t size, void* userdata) -> int {
        return device(userdata).read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
    },
    // A damaged box may point anywhere: past the end is refused here, not by the device's warning.
    [](std::int64_t position, void* userdata) -> int {
        QIODevice& file = device(userdata);
        return position >= 0 && position <= file.size() && file.seek(position) ? 0 : 1;
    },
    [](std::int64_t target, void* userdata) {
        return target <= device(userdata).size() ? heif_reader_grow_status_size_reached
                                                 : heif_reader_grow_status_size_beyond_eof;
    },
};

bool isAvif(const QByteArray& head)
{
    return hasFtypBrand(head, { "avif", "avis" });
}

// The kind of image a file holds that libheif passes over (it knows none but its codecs'), named
// for a user: the first such item type in the file's item list. Empty when there is none.
QString unreadItemKind(QIODevice& file)
{
    constexpr qint64 kLookedAt = 64 * 1024; // the boxes come first
    if (!file.seek(0))
        return {};
    const QByteArray head = file.read(kLookedAt);
    const struct {
        const char* type;
        const char* name;
    } kinds[] = { { "unci", QT_TRANSLATE_NOOP("picture", "uncompressed") }, { "avc1", "AVC (H.264)" },
        { "jpeg", "JPEG" }, { "j2k1", "JPEG 2000" }, { "vvc1", "VVC (H.266)" }, { "evc1", "EVC" },
        { "mski", QT_TRANSLATE_NOOP("picture", "a mask") } };
    for (qsizetype at = head.indexOf("infe"); at >= 4; at = head.indexOf("infe", at + 4)) {
        // After the box's type: its version, flags, item ID (2 bytes up to version 2, else 4) and
        // protection index, then the item's type.
        const int version = at + 4 < head.size() ? std::uint8_t(head[at + 4]) : 0;
        const qsizetype typeAt = at + 8 + (version >= 3 ? 4 : 2) + 2;
        if (version < 2 || typeAt + 4 > head.size())
            continue;
        for (const auto& kind : kinds)
            if (head.mid(typeAt, 4) == kind.type)
                return QCoreApplication::translate("picture", kind.name);
    }
    return {};
}

// The ICC header names the colour space of the data it speaks of at byte 16.
ColourModel profileModel(const QByteArray& icc)
{
    return icc.mid(16, 4) == "GRAY" ? ColourModel::Grey : ColourModel::Rgb;
}

// Of the picture's proportions, but for the rounding of its sides: a thumbnail kept without the
// picture's rotation is not.
bool sameProportions(QSize thumbnail, QSize picture)
{
    const std::int64_t across = std::int64_t(thumbnail.width()) * picture.height();
    const std::int64_t down = std::int64_t(thumbnail.height()) * picture.width();
    return std::abs(across - down) <= std::max(picture.width(), picture.height());
}

QByteArray rawProfile(const heif_image_handle* handle)
{
    QByteArray icc;
    if (const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle); size > 0) {
        icc.resize(qsizetype(size));
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code)
            icc.clear();
    }
    return icc;
}

class HeifReader final : public PictureReader {
public:
    explicit HeifReader(QIODevice& file);

    QSize storedSize() const override { return size_; }
    QByteArray iccProfile() const override { return icc_; }
    ColourModel colourModel() const override { return profileModel(icc_); }
    QString error() const override { return error_; }
    QImage readWhole() override { return decodedItem(handle_.get(), size_); }
    QSize reducedSize(QSize need) override;
    QImage readReduced() override;

private:
    QString failure(const heif_error& error) const;
    QImage decodedItem(const heif_image_handle* handle, QSize size);

    QIODevice& file_;
    bool avif_ = false;
    HeifPtr<heif_context> context_;
    HeifPtr<const heif_image_handle> handle_;
    HeifPtr<const heif_image_handle> thumbnail_; ///< the one reducedSize chose
    QSize size_;
    QSize thumbnailSize_;
    QByteArray icc_;
    QString error_;
};

HeifReader::HeifReader(QIODevice& file)
    : file_(file)
    , avif_(isAvif(file.peek(kFormatHeadBytes)))
    , context_(heif_context_alloc())
{
    if (!context_)
        throw std::bad_alloc();
    if (!file.seek(0)) {
        error_ = cannotRead(file);
        return;
    }
    if (const heif_error e = heif_context_read_from_reader(context_.get(), &kDeviceReader, &file, nullptr);
        e.code) {
        error_ = failure(e);
        return;
    }
    heif_image_handle* handle = nullptr;
    if (const heif_error e = heif_context_get_primary_image_handle(context_.get(), &handle); e.code) {
        error_ = failure(e);
        return;
    }
    handle_.reset(handle);
    // The size once the file's rotation, mirror and crop are applied, as the decoder applies
    // them: an orientation in the EXIF block is not looked at (the transforms are the file's own
    // word for it, and applying both would turn the picture twice).
    size_ = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    icc_ = rawProfile(handle);
}

QString HeifReader::failure(const heif_error& e) const
{
    // libheif's messages may run over lines.
    const QString detail = QString::fromUtf8(e.message).simplified();
    // libheif files a size beyond its own limits among failed allocations: it is the file's claim.
    if (e.subcode == heif_suberror_Security_limit_exceeded)
        return QCoreApplication::translate(
            "picture", "the HEIF file claims a picture larger than may be read (%1)")
            .arg(detail);
    switch (e.code) {
    case heif_error_Memory_allocation_error:
        throw std::bad_alloc();
    case heif_error_Unsupported_filetype:
        return QCoreApplication::translate("picture", "it is not a HEIF or AVIF file");
    case heif_error_Unsupported_feature:
        if (e.subcode == heif_suberror_Unsupported_codec) {
            if (avif_ && !heif_have_decoder_for_format(heif_compression_AV1))
                return QCoreApplication::translate(
                    "picture", "an AVIF file, and no AV1 decoder is installed");
            if (!avif_ && !heif_have_decoder_for_format(heif_compression_HEVC))
                return QCoreApplication::translate(
                    "picture", "a HEIC file, and no HEVC decoder is installed");
            return QCoreApplication::translate(
                "picture", "the HEIF file's picture is coded in a way no installed decoder reads");
        }
        return QCoreApplication::translate("picture", "the HEIF file uses a feature that cannot be read (%1)")
            .arg(detail);
    case heif_error_Invalid_input:
        if (e.subcode == heif_suberror_No_pitm_box || e.subcode == heif_suberror_No_or_invalid_primary_item)
            return avif_ ? QCoreApplication::translate("picture", "an AVIF file with no primary image")
                         : QCoreApplication::translate("picture", "a HEIF file with no primary image");
        if (e.subcode == heif_suberror_End_of_data)
            return QCoreApplication::translate("picture", "the HEIF file is cut short");
        // An image of a kind libheif does not know is left out of its list, and a reference to
        // it (the primary image's, a grid's to its tiles) looks broken.
        if (const QString kind = unreadItemKind(file_); !kind.isEmpty())
            return QCoreApplication::translate(
                "picture", "the HEIF file's picture is of a kind that cannot be read (%1)")
                .arg(kind);
        return QCoreApplication::translate("picture", "the HEIF file is damaged (%1)").arg(detail);
    case heif_error_Decoder_plugin_error:
        return QCoreApplication::translate("picture", "the HEIF file's picture data is damaged (%1)")
            .arg(detail);
    default:
        return QCoreApplication::translate("picture", "the HEIF file cannot be read (%1)").arg(detail);
    }
}

// The smallest thumbnail item that is large enough. Its size, like the picture's, is the one its
// own transforms give.
QSize HeifReader::reducedSize(QSize need)
{
    if (!error_.isEmpty())
        return {};
    std::vector<heif_item_id> ids(
        std::size_t(std::max(heif_image_handle_get_number_of_thumbnails(handle_.get()), 0)));
    ids.resize(std::size_t(std::max(
        heif_image_handle_get_list_of_thumbnail_IDs(handle_.get(), ids.data(), int(ids.size())), 0)));
    for (const heif_item_id id : ids) {
        heif_image_handle* found = nullptr;
        if (heif_image_handle_get_thumbnail(handle_.get(), id, &found).code)
            continue;
        HeifPtr<const heif_image_handle> thumbnail(found);
        const QSize size(heif_image_handle_get_width(found), heif_image_handle_get_height(found));
        const bool smaller
            = std::int64_t(size.width()) * size.height() < std::int64_t(size_.width()) * size_.height();
        const bool better = !thumbnail_ || size.width() < thumbnailSize_.width();
        if (size.width() >= need.width() && size.height() >= need.height() && smaller && better
            && sameProportions(size, size_)) {
            thumbnail_ = std::move(thumbnail);
            thumbnailSize_ = size;
        }
    }
    return thumbnail_ ? thumbnailSize_ : QSize();
}

// A thumbnail without a profile of its own is taken to be in the picture's colours, as the writers
// that keep thumbnails make them.
QImage HeifReader::readReduced()
{
    if (!thumbnail_)
        return {};
    if (QByteArray icc = rawProfile(thumbnail_.get()); !icc.isEmpty())
        icc_ = std::move(icc);
    return decodedItem(thumbnail_.get(), thumbnailSize_);
}

QImage HeifReader::decodedItem(const heif_image_handle* handle, QSize expected)
{
    if (!error_.isEmpty())
        return {};
    const HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
    if (!options)
        throw std::bad_alloc();
    options->convert_hdr_to_8bit = 1; // 10 and 12 bits to 8 by the decoder's own conversion
    heif_image* decoded = nullptr;
    if (const heif_error e = heif_decode_image(
            handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
        e.code) {
        error_ = failure(e);
        return {};
    }
    HeifPtr<heif_image> image(decoded);
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const QSize size(heif_image_get_width(image.get(), heif_channel_interleaved),
        heif_image_get_height(image.get(), heif_channel_interleaved));
    if (!pixels || size != expected || stride < size.width() * 4) {
        error_ = QCoreApplication::translate(
            "picture", "the HEIF file's picture is not the size its header says");
        return {};
    }
    // Red, green, blue, alpha turned into ARGB32's blue, green, red, alpha in place; the decoder's
    // buffer becomes the picture's, released with it.
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    for (int y = 0; y < size.height(); ++y) {
        std::uint8_t* p = pixels + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < size.width(); ++x, p += 4) {
            std::swap(p[0], p[2]);
            if (!alpha)
                p[3] = 255;
        }
    }
    const bool premultiplied = alpha && heif_image_is_premultiplied_alpha(image.get());
    QImage picture(
        pixels, size.width(), size.height(), stride,
        !alpha              ? QImage::Format_RGB32
            : premultiplied ? QImage::Format_ARGB32_Premultiplied
                            : QImage::Format_ARGB32,
        [](void* owned) { heif_image_release(static_cast<heif_image*>(owned)); }, image.get());
    if (picture.isNull())
        throw std::bad_alloc();
    image.release();
    // Rare in the field: what follows takes straight alpha.
    if (premultiplied && (picture = picture.convertToFormat(QImage::Format_ARGB32)).isNull())
        throw std::bad_alloc();
    return picture;
}

} // namespace

// What the program finds in this reader's module.
extern "C" Q_DECL_EXPORT void thumbrixOpenReader(QIODevice& file, std::unique_ptr<PictureReader>& reader)
{
    reader = std::make_unique<HeifReader>(file);
}

} // namespace thumbrix::picture
