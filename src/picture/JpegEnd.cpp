#include "JpegEnd.h"

#include <QByteArray>

#include <algorithm>

namespace thumbrix::picture {

namespace {

constexpr qint64 kPiece = 64 * 1024;

// A window of the file, moved on as reading proceeds.
class Window {
public:
    explicit Window(QIODevice& file)
        : file_(file)
    {
    }

    // The byte at `at`, or -1 past the end.
    int at(qint64 at)
    {
        if (at < start_ || at >= start_ + bytes_.size()) {
            if (!file_.seek(at))
                return -1;
            start_ = at;
            bytes_ = file_.read(kPiece);
            if (bytes_.isEmpty())
                return -1;
        }
        return std::uint8_t(bytes_[at - start_]);
    }

private:
    QIODevice& file_;
    qint64 start_ = 0;
    QByteArray bytes_;
};

// Whether the end marker FF D9 starts anywhere behind `after`; none when the file cannot be read
// there, which the decoder then meets and reports.
std::optional<bool> endMarkerBehind(QIODevice& file, qint64 after)
{
    qint64 end = file.size();
    while (end - 2 > after) {
        const qint64 from = std::max(after + 1, end - kPiece);
        if (!file.seek(from))
            return std::nullopt;
        const QByteArray piece = file.read(end - from);
        if (piece.size() != end - from)
            return std::nullopt;
        if (piece.lastIndexOf("\xFF\xD9") >= 0)
            return true;
        end = from + 1; // a marker may straddle two pieces
    }
    return false;
}

} // namespace

std::optional<bool> jpegHasEnd(QIODevice& file)
{
    const qint64 position = file.pos();
    const qint64 size = file.size();
    Window window(file);
    std::optional<bool> result;
    qint64 at = 2;
    while (at + 4 <= size) {
        const int first = window.at(at), second = window.at(at + 1);
        if (first < 0 || second < 0)
            break;
        if (first != 0xFF || second == 0xFF || second == 0x00) {
            ++at;
            continue;
        }
        if (second == 0xDA) {
            result = endMarkerBehind(file, at);
            break;
        }
        const int high = window.at(at + 2), low = window.at(at + 3);
        if (high < 0 || low < 0)
            break;
        at += 2 + std::max(qint64(high << 8 | low), qint64(2));
    }
    file.seek(position);
    return result;
}

} // namespace thumbrix::picture
