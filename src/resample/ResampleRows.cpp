#include "ResampleRows.h"

#include "RowFilter.h"

#include <algorithm>

namespace thumbrix {

RowLayout rowLayoutFor(QImageIOHandler::Transformations transformation, bool bottomUp)
{
    // Grid cell (x, y) holds upright pixel (W - x, y - 1). Stored pixel p of row t lands, for
    // each way of turning (mirrored or flipped first, then a quarter clockwise), at: as stored
    // x = W - p, y = t + 1; mirrored x = p + 1; flipped y = H - t; turned x = t + 1, y = p + 1;
    // and so on.
    using T = QImageIOHandler::Transformation;
    RowLayout layout;
    switch (int(transformation)) {
    case T::TransformationNone:
        layout = { false, true, false };
        break;
    case T::TransformationMirror:
        layout = { false, false, false };
        break;
    case T::TransformationRotate180:
        layout = { false, false, true };
        break;
    case T::TransformationFlip:
        layout = { false, true, true };
        break;
    case T::TransformationMirrorAndRotate90:
        layout = { true, true, false };
        break;
    case T::TransformationRotate90:
        layout = { true, false, false };
        break;
    case T::TransformationFlipAndRotate90:
        layout = { true, false, true };
        break;
    case T::TransformationRotate270:
        layout = { true, true, true };
        break;
    }
    // Rows stored bottom-up arrive from the far end of whichever axis they cross.
    layout.acrossMirrored = layout.acrossMirrored != bottomUp;
    return layout;
}

QSize uprightSize(QSize stored, const RowLayout& layout)
{
    return layout.rowsAreColumns ? stored.transposed() : stored;
}

bool resampleRows(picture::RowSource& rows, const RowLayout& layout, PixelGrid& target, std::int32_t rate)
{
    const QSize stored = rows.storedSize();
    const std::int64_t alongUpper = stored.width(), acrossUpper = stored.height();
    const QSize upright = uprightSize(stored, layout);
    const std::int64_t W = upright.width(), H = upright.height();
    if (W < 1 || H < 1 || target.upperX() < 1 || target.upperY() < 1)
        return false;

    RowFilter built = rowFilterInto(target, stored, layout, rate);
    AveragingFilter& filter = *built.filter;
    // Only the pixels some along window holds are looked at: a colour step may pass the others by.
    rows.readOnly(std::move(built.held));

    // The row is read straight after it is written. libjpeg-turbo writes rows that start on a
    // 16- or 32-byte boundary past the caches (non-temporal stores), so this one starts off it.
    std::vector<PixelCell> buffer(static_cast<std::size_t>(alongUpper) + 1);
    PixelCell* const row = buffer.data() + 1;
    for (std::int64_t t = 0; t < acrossUpper; ++t) {
        // Every row is read, needed or not: a file damaged further on fails here as it does whole.
        if (filter.wantsRow()) {
            if (!rows.readRow(reinterpret_cast<unsigned char*>(row)))
                return false;
            filter.takeRow(row);
        } else {
            if (!rows.skipRow())
                return false;
            filter.skipRow();
        }
    }
    return filter.finished();
}

} // namespace thumbrix
