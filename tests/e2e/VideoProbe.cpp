// Reads a recorded video back the way a player would, for the end-to-end
// tests: decodes every frame and prints one line
//   frames=30 width=640 height=480 rate=25/1 codec=h264 psnr=45.21
// where psnr compares the first decoded frame with a PNG (when given) in RGB;
// with --end instead of the PNG it adds end=S, the seconds from the first
// frame's start to the last frame's end (at the stream's nominal rate).
// Exit code 1 with a reason when the file cannot be read.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Returns the exit code, so that main can report and leave in one statement.
int fail(const std::string& why) {
    std::fprintf(stderr, "kestonia-video-probe: %s\n", why.c_str());
    return 1;
}

bool readPng(const char* path, std::vector<std::uint8_t>& rgb, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified reader needs a zeroed structure with the version set before reading
    // begins. The format is chosen between the two calls, because it decides both the buffer size
    // and the conversion to 8-bit RGB.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

// The decoded picture in RGB, through the colour matrix and range it is tagged with.
std::vector<std::uint8_t> toRgb(const AVFrame* frame) {
    // Only a BT.709 tag selects the 709 matrix; any other tag, or none, falls back to swscale's
    // default.
    const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    // Source and target sizes are equal, so only the pixel format changes. Accurate rounding and
    // full chroma interpolation keep conversion errors from lowering the psnr.
    SwsContext* scaler = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
        nullptr, nullptr, nullptr);
    // The source range follows the frame's tag, while the RGB side is full range. Brightness 0
    // with contrast and saturation of 1 << 16, which is 1.0 in 16.16 fixed point, leaves the
    // picture unadjusted.
    sws_setColorspaceDetails(scaler, sws_getCoefficients(matrix),
                             frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
    std::uint8_t* destination[1] = {rgb.data()};
    // Rows are packed without padding, the same layout readPng produces, so psnr can compare byte
    // by byte.
    const int stride[1] = {frame->width * 3};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, destination, stride);
    sws_freeContext(scaler);
    return rgb;
}

// Both buffers must have the same size and not be empty. A mean squared error of 1 gives about
// 48.13 dB; identical pictures, whose ratio would be infinite, are reported as 99.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double squares = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squares += d * d;
    }
    const double mse = squares / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return fail("usage: kestonia-video-probe VIDEO [FRAME0.png]");
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, argv[1], nullptr, nullptr) < 0)
        return fail("cannot open the video");
    if (avformat_find_stream_info(format, nullptr) < 0) return fail("cannot read the streams");
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || decoder == nullptr) return fail("no video stream");
    AVStream* stream = format->streams[index];
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    if (avcodec_open2(codec, decoder, nullptr) < 0) return fail("cannot open the decoder");

    std::vector<std::uint8_t> expected;
    int expectedWidth = 0;
    int expectedHeight = 0;
    const bool end = argc == 3 && std::strcmp(argv[2], "--end") == 0;
    if (argc == 3 && !end && !readPng(argv[2], expected, expectedWidth, expectedHeight)) {
        return fail("cannot read the PNG");
    }

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long frames = 0;
    // Negative means that no comparison was made, and the psnr field is then left out.
    double firstPsnr = -1.0;
    // These starting values make the last timestamp smaller than the first until a frame carries
    // one, which suppresses the end field.
    std::int64_t firstPts = INT64_MAX;
    std::int64_t lastPts = INT64_MIN;
    // Takes every frame the decoder has ready, since one packet may yield none or several. Only
    // the first decoded frame is compared with the PNG.
    auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (frames == 0 && !expected.empty()) {
                if (frame->width != expectedWidth || frame->height != expectedHeight) {
                    // psnr needs equal sizes, so a mismatch counts as the worst score instead of
                    // ending the probe.
                    firstPsnr = 0.0;
                } else {
                    firstPsnr = psnr(toRgb(frame), expected);
                }
            }
            ++frames;
            const std::int64_t at = frame->best_effort_timestamp;
            // A frame without a timestamp still counts as a frame but does not affect the time
            // span.
            if (at != AV_NOPTS_VALUE) {
                firstPts = std::min(firstPts, at);
                lastPts = std::max(lastPts, at);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            if (avcodec_send_packet(codec, packet) < 0) return fail("a packet does not decode");
            receive();
        }
        av_packet_unref(packet);
    }
    // An empty packet tells the decoder that the input has ended. Without it, frames held back for
    // reordering would be missing from the count.
    avcodec_send_packet(codec, nullptr);
    receive();

    std::printf("frames=%ld width=%d height=%d rate=%d/%d codec=%s", frames, codec->width,
                codec->height, stream->avg_frame_rate.num, stream->avg_frame_rate.den,
                avcodec_get_name(codec->codec_id));
    if (firstPsnr >= 0.0) std::printf(" psnr=%.2f", firstPsnr);
    if (end && frames > 0 && lastPts >= firstPts) {
        // The decoder's own rate comes first, then the stream's; with neither known, the last
        // frame adds no duration.
        const AVRational rate = codec->framerate.num > 0 ? codec->framerate : stream->r_frame_rate;
        const double frameSeconds = rate.num > 0 ? static_cast<double>(rate.den) / rate.num : 0.0;
        // The last timestamp marks a frame's start, so one frame's duration is added: 30 frames at
        // 25/1 span 29 / 25 = 1.16 s, plus 0.04 gives 1.200.
        std::printf(
            " end=%.3f",
            static_cast<double>(lastPts - firstPts) * av_q2d(stream->time_base) + frameSeconds);
    }
    std::printf("\n");
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return 0;
}
