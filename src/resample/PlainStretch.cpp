/*
 * Leaves the stretching to the view's own painting.
 */
#include "PlainStretch.h"

namespace thumbrix {

bool plainStretch(const QImage& picture, picture::PictureSurface& view, std::int32_t tw, std::int32_t th)
{
    // drawResized has already sized the view to tw × th.
    return view.paintPicture(picture, QRect(0, 0, tw, th));
}

} // namespace thumbrix
