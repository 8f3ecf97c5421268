#include "ResampleRows.h"

#include "AveragingFilter.h"
#include "AveragingWindow.h"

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

    // The filter is the same along both axes: it slides down whichever axis the rows cross.
    const float r = averagingRateFraction(rate);
    std::vector<AveragingWindow> xs = averagingWindows(W, target.upperX(), r);
    std::vector<AveragingWindow> ys = averagingWindows(H, target.upperY(), r);
    std::vector<AveragingWindow> along = layout.rowsAreColumns ? std::move(ys) : std::move(xs);
    std::vector<AveragingWindow> across = layout.rowsAreColumns ? std::move(xs) : std::move(ys);
    if (layout.alongMirrored)
        along = mirroredWindows(std::move(along), alongUpper);
    const std::size_t lastAcross = across.size() - 1;
    if (layout.acrossMirrored) {
        across = mirroredWindows(std::move(across), acrossUpper);
        std::reverse(across.begin(), across.end());
    }

    AveragingFilter filter(alongUpper, acrossUpper, std::move(along), std::move(across),
        [&](std::size_t m, const std::vector<PixelCell>& cells) {
            const auto a = std::int64_t(layout.acrossMirrored ? lastAcross - m : m);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                PixelCell& out
                    = layout.rowsAreColumns ? target(a, std::int64_t(i)) : target(std::int64_t(i), a);
                out.red = cells[i].red;
                out.green = cells[i].green;
                out.blue = cells[i].blue;
            }
        });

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
