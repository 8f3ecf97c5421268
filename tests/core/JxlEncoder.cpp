/*
 * Makes JPEG XL files from QImages with libjxl and decodes such files back to 8-bit pictures for
 * comparison. Encoding goes in a fixed order: basic info, colour encoding, frames, closing the
 * input, then draining the output into a growing buffer. Decoding is a loop driven by the
 * decoder's status, which asks for each piece as it comes up. Failures are recorded as test
 * failures without stopping the test, so a caller may still get an incomplete result.
 */
#include "JxlEncoder.h"

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/encode.h>
#include <jxl/encode_cxx.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace fixtures {

namespace {

// The frame's samples in the layout the encoder is told: 1 or 3 colour channels, then alpha.
std::vector<std::uint8_t> samplesOf(const QImage& frame, const JxlKind& kind, bool alpha, JxlPixelFormat& format)
{
    const std::uint32_t channels = (kind.grey ? 1 : 3) + (alpha ? 1 : 0);
    const JxlDataType type = kind.samples == JxlKind::Samples::Eight ? JXL_TYPE_UINT8
        : kind.samples == JxlKind::Samples::Sixteen                  ? JXL_TYPE_UINT16
                                                                     : JXL_TYPE_FLOAT;
    // The last 0 means rows are packed without padding, which is how the loop below writes them.
    format = { channels, type, JXL_LITTLE_ENDIAN, 0 };
    std::vector<std::uint8_t> bytes;
    auto put = [&](int v) {
        if (type == JXL_TYPE_UINT8) {
            bytes.push_back(std::uint8_t(v));
        } else if (type == JXL_TYPE_UINT16) {
            // Multiplying by 257 repeats the byte, so the full range is kept: 128 becomes 0x8080
            // and 255 becomes 65535. The low byte goes first, as the format says.
            const std::uint16_t s = std::uint16_t(v * 257);
            bytes.push_back(std::uint8_t(s & 0xff));
            bytes.push_back(std::uint8_t(s >> 8));
        } else {
            const float f = float(v) / 255.0f;
            std::uint8_t b[4];
            std::memcpy(b, &f, 4);
            bytes.insert(bytes.end(), b, b + 4);
        }
    };
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            if (kind.grey) {
                // Green alone stands for the grey value, so only a picture with equal channels is
                // kept exactly.
                put(qGreen(p));
            } else {
                put(qRed(p));
                put(qGreen(p));
                put(qBlue(p));
            }
            if (alpha)
                put(qAlpha(p));
        }
    }
    return bytes;
}

} // namespace

QByteArray encodeJxl(const std::vector<QImage>& frames, const JxlKind& kind)
{
    const JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    // There must be at least one frame. The first one settles the size and the presence of alpha
    // for the whole file, so later frames have to match it.
    const QImage& first = frames.front();
    const bool alpha = first.hasAlphaChannel();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(first.width());
    info.ysize = std::uint32_t(first.height());
    info.bits_per_sample = kind.samples == JxlKind::Samples::Eight ? 8 : kind.samples == JxlKind::Samples::Sixteen ? 16 : 32;
    info.exponent_bits_per_sample = kind.samples == JxlKind::Samples::Float ? 8 : 0;
    info.num_color_channels = kind.grey ? 1 : 3;
    info.num_extra_channels = alpha ? 1 : 0;
    // Alpha has the depth of the colours because samplesOf interleaves both in one buffer of a
    // single sample type.
    info.alpha_bits = alpha ? info.bits_per_sample : 0;
    info.alpha_exponent_bits = alpha ? info.exponent_bits_per_sample : 0;
    info.orientation = JxlOrientation(kind.orientation);
    // Lossless coding needs the original colour space; otherwise the samples are converted to
    // libjxl's internal XYB space, which loses exactness.
    info.uses_original_profile = kind.lossless ? JXL_TRUE : JXL_FALSE;
    if (frames.size() > 1) {
        info.have_animation = JXL_TRUE;
        // A tick is 1/1000 second, so the duration of 100 set on each frame below is a tenth of a
        // second.
        info.animation.tps_numerator = 1000;
        info.animation.tps_denominator = 1;
    }
    EXPECT_EQ(JxlEncoderUseContainer(encoder.get(), kind.container), JXL_ENC_SUCCESS);
    EXPECT_EQ(JxlEncoderSetBasicInfo(encoder.get(), &info), JXL_ENC_SUCCESS);
    if (kind.iccProfile.isEmpty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, kind.grey);
        EXPECT_EQ(JxlEncoderSetColorEncoding(encoder.get(), &srgb), JXL_ENC_SUCCESS);
    } else {
        EXPECT_EQ(JxlEncoderSetICCProfile(encoder.get(),
                      reinterpret_cast<const std::uint8_t*>(kind.iccProfile.constData()),
                      std::size_t(kind.iccProfile.size())),
            JXL_ENC_SUCCESS);
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    if (kind.lossless)
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    else
        JxlEncoderSetFrameDistance(settings, 1.0f);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3);
    for (const QImage& frame : frames) {
        if (frames.size() > 1) {
            JxlFrameHeader header;
            JxlEncoderInitFrameHeader(&header);
            header.duration = 100;
            EXPECT_EQ(JxlEncoderSetFrameHeader(settings, &header), JXL_ENC_SUCCESS);
        }
        JxlPixelFormat format;
        // This call also fills in format, so it has to come before the frame is added. The encoder
        // copies the samples, which go away at the end of each pass.
        const std::vector<std::uint8_t> samples = samplesOf(frame, kind, alpha, format);
        EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size()), JXL_ENC_SUCCESS);
    }
    // Tells the encoder that no frame follows, so that it can finish the stream.
    JxlEncoderCloseInput(encoder.get());
    QByteArray out(4096, '\0');
    std::size_t used = 0;
    for (;;) {
        // Worked out afresh on each pass, since resize may move the storage. If the first 4096
        // bytes fill up, the buffer grows to 8192 and writing goes on at offset 4096 with 4096
        // free.
        std::uint8_t* next = reinterpret_cast<std::uint8_t*>(out.data()) + used;
        std::size_t avail = std::size_t(out.size()) - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &avail);
        used = std::size_t(next - reinterpret_cast<std::uint8_t*>(out.data()));
        if (status == JXL_ENC_NEED_MORE_OUTPUT) {
            out.resize(out.size() * 2);
            continue;
        }
        EXPECT_EQ(status, JXL_ENC_SUCCESS);
        break;
    }
    out.resize(qsizetype(used));
    return out;
}

JxlDecoded decodeJxl(const QByteArray& jxl)
{
    JxlDecoded decoded;
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    // Colours come out with straight alpha, as Format_ARGB32 below expects.
    JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE);
    JxlDecoderSetInput(decoder.get(), reinterpret_cast<const std::uint8_t*>(jxl.constData()), std::size_t(jxl.size()));
    JxlDecoderCloseInput(decoder.get());
    JxlBasicInfo info {};
    std::vector<std::uint8_t> samples;
    // Four channels are asked for whatever the file holds: grey is spread over red, green and
    // blue, so one copying loop serves every kind.
    const JxlPixelFormat format { 4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            JxlDecoderGetBasicInfo(decoder.get(), &info);
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            std::size_t size = 0;
            // Asks for the profile of the decoded pixels, first its size and then its bytes. If
            // there is none to be had, iccProfile stays as it was.
            if (JxlDecoderGetICCProfileSize(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size)
                == JXL_DEC_SUCCESS) {
                decoded.iccProfile.resize(qsizetype(size));
                JxlDecoderGetColorAsICCProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                    reinterpret_cast<std::uint8_t*>(decoded.iccProfile.data()), size);
            }
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t size = 0;
            JxlDecoderImageOutBufferSize(decoder.get(), &format, &size);
            samples.resize(size);
            JxlDecoderSetImageOutBuffer(decoder.get(), &format, samples.data(), size);
        } else if (status == JXL_DEC_FULL_IMAGE) {
            // Stops at the first complete frame, so an animation yields just that one.
            break;
        } else {
            // Any other status ends here, including a request for more input, which cannot be met
            // as the whole file was given at the start. The picture has not been set yet.
            ADD_FAILURE() << "libjxl cannot decode the fixture: " << status;
            return decoded;
        }
    }
    // Turned upright by the decoder: the sides may have swapped.
    const bool swapped = info.orientation > 4;
    const int width = int(swapped ? info.ysize : info.xsize), height = int(swapped ? info.xsize : info.ysize);
    const bool alpha = info.alpha_bits > 0;
    decoded.picture = QImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are packed, 4 bytes a pixel: in a picture 5 wide, pixel (2, 1) starts at byte
            // (5 + 2) * 4 = 28.
            const std::uint8_t* p = &samples[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            decoded.picture.setPixel(x, y, qRgba(p[0], p[1], p[2], alpha ? p[3] : 255));
        }
    }
    return decoded;
}

} // namespace fixtures
