#include "app/VideoRecorder.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/OutputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Chroma at full resolution: the demo's nearest-texel textures change colour
// from pixel to pixel, and halving the chroma (4:2:0) keeps no more than
// 38 dB of them even when lossless. These settings keep every frame about
// 43 dB or more from the rendered one (PSNR in RGB), at any size; x264's
// psychovisual tuning would trade up to 7 dB of that for the look of grain.
struct EncoderChoice {
    const char* muxer;
    const char* encoder;
    std::vector<std::pair<const char*, const char*>> options;
};

EncoderChoice encoderFor(VideoContainer container) {
    if (container == VideoContainer::Mp4) {
        return {"mp4", "libx264", {{"preset", "veryfast"}, {"tune", "psnr"}, {"crf", "6"}}};
    }
    // Constant quality (no bit rate), at the encoder's real-time pace.
    return {
        "webm",
        "libvpx-vp9",
        {{"crf", "20"}, {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}}};
}

}  // namespace

struct VideoRecorder::State {
    fs::path file;
    // The encoder writes the temporary by its name; it takes the file's
    // name when complete, and is removed otherwise.
    std::optional<OutputFile> output;
    fs::path temporary;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    bool fileOpen = false;
    std::int64_t nextPts = 0;

    // The queue: frames [head, head + count) wait for the encoder, in order;
    // the frame loop fills the slot after them, the encoder empties the head.
    std::vector<std::vector<std::uint32_t>> slots;
    // Each slot's place in the video, in frames of the rate; -1: the next.
    std::vector<std::int64_t> slotPlaces;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t head = 0;
    std::size_t count = 0;
    bool closing = false;
    bool failed = false;
    std::string failure;
    std::thread encoderThread;

    ~State() {
        if (encoderThread.joinable()) {
            {
                const std::lock_guard lock(mutex);
                closing = true;
            }
            changed.notify_all();
            encoderThread.join();
        }
        release();
    }

    void release() {
        if (format != nullptr && fileOpen) avio_closep(&format->pb);
        fileOpen = false;
        avformat_free_context(format);
        format = nullptr;
        avcodec_free_context(&codec);
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&picture);
        av_packet_free(&packet);
    }

    // Hands every packet the encoder has ready to the file.
    int drainPackets() {
        for (;;) {
            int result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
            if (result < 0) return result;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(format, packet);
            if (result < 0) return result;
        }
    }

    // Converts one queued frame and encodes it; an error code when it fails.
    int encode(const std::vector<std::uint32_t>& frame, std::int64_t place) {
        int result = av_frame_make_writable(picture);
        if (result < 0) return result;
        const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(frame.data())};
        const int sourceStride[1] = {static_cast<int>(width * 4)};
        sws_scale(scaler, source, sourceStride, 0, static_cast<int>(height), picture->data,
                  picture->linesize);
        if (place >= nextPts) nextPts = place;
        picture->pts = nextPts++;
        result = avcodec_send_frame(codec, picture);
        if (result < 0) return result;
        return drainPackets();
    }

    void runEncoder() {
        for (;;) {
            std::size_t slot = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return count > 0 || closing; });
                if (count == 0) return;  // closing, and nothing left to encode
                slot = head;
            }
            const int result = encode(slots[slot], slotPlaces[slot]);
            {
                const std::lock_guard lock(mutex);
                head = (head + 1) % slots.size();
                --count;
                if (result < 0) {
                    failed = true;
                    failure = avError(result);
                }
            }
            changed.notify_all();
            if (result < 0) return;
        }
    }

    // Opens everything up to the file's header; the reason when it fails.
    std::string open(VideoContainer container, VideoFrameRate rate) {
        const EncoderChoice choice = encoderFor(container);
        // "file:" keeps a name with a colon from being read as another protocol.
        const std::string url = "file:" + temporary.string();
        const AVOutputFormat* muxer = av_guess_format(choice.muxer, nullptr, nullptr);
        int result = avformat_alloc_output_context2(&format, muxer, nullptr, url.c_str());
        if (result < 0 || format == nullptr)
            return "cannot set up the container: " + avError(result);
        const AVCodec* encoder = avcodec_find_encoder_by_name(choice.encoder);
        if (encoder == nullptr) return std::string("the encoder ") + choice.encoder + " is missing";
        stream = avformat_new_stream(format, nullptr);
        codec = avcodec_alloc_context3(encoder);
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (stream == nullptr || codec == nullptr || picture == nullptr || packet == nullptr) {
            return "out of memory";
        }
        codec->width = static_cast<int>(width);
        codec->height = static_cast<int>(height);
        codec->framerate = AVRational{rate.numerator, rate.denominator};
        codec->time_base = AVRational{rate.denominator, rate.numerator};
        codec->pix_fmt = AV_PIX_FMT_YUV444P;
        codec->color_range = AVCOL_RANGE_MPEG;
        codec->colorspace = AVCOL_SPC_BT709;
        codec->color_primaries = AVCOL_PRI_BT709;
        codec->color_trc = AVCOL_TRC_BT709;
        if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* settings = nullptr;
        for (const auto& [key, value] : choice.options) av_dict_set(&settings, key, value, 0);
        result = avcodec_open2(codec, encoder, &settings);
        av_dict_free(&settings);
        if (result < 0)
            return std::string("cannot open the encoder ") + choice.encoder + ": " +
                   avError(result);
        result = avcodec_parameters_from_context(stream->codecpar, codec);
        if (result < 0) return "cannot set up the stream: " + avError(result);
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = codec->framerate;
        stream->r_frame_rate = codec->framerate;

        picture->format = codec->pix_fmt;
        picture->width = codec->width;
        picture->height = codec->height;
        picture->color_range = codec->color_range;
        picture->colorspace = codec->colorspace;
        picture->color_primaries = codec->color_primaries;
        picture->color_trc = codec->color_trc;
        result = av_frame_get_buffer(picture, 0);
        if (result < 0) return "cannot allocate the picture: " + avError(result);
        scaler = sws_getContext(codec->width, codec->height, AV_PIX_FMT_BGR0, codec->width,
                                codec->height, AV_PIX_FMT_YUV444P,
                                SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                nullptr, nullptr);
        if (scaler == nullptr) return "cannot set up the colour conversion";
        // Full-range RGB in, studio-range BT.709 out, as the stream is tagged.
        sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);

        result = avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) return "cannot open '" + temporary.string() + "': " + avError(result);
        fileOpen = true;
        AVDictionary* muxing = nullptr;
        // The index at the front, so that a player can start before the end arrives.
        if (container == VideoContainer::Mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
        result = avformat_write_header(format, &muxing);
        av_dict_free(&muxing);
        if (result < 0) return "cannot write the header: " + avError(result);
        headerWritten = true;
        return {};
    }

    // After the encoder thread has ended: the encoder's last frames, the
    // trailer, and the file closed. The reason when any of it fails.
    std::string complete() {
        int result = avcodec_send_frame(codec, nullptr);
        if (result >= 0) result = drainPackets();
        if (result >= 0) result = av_write_trailer(format);
        if (result >= 0 && format->pb->error < 0) result = format->pb->error;
        const int closed = avio_closep(&format->pb);
        fileOpen = false;
        if (result >= 0) result = closed;
        return result < 0 ? avError(result) : std::string();
    }
};

VideoRecorder::VideoRecorder(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoRecorder::~VideoRecorder() = default;

std::unique_ptr<VideoRecorder> VideoRecorder::start(const fs::path& file, std::uint32_t width,
                                                    std::uint32_t height, VideoFrameRate rate,
                                                    std::string& error) {
    const std::optional<VideoContainer> container = videoContainerFor(file);
    if (!container) {
        error = "the name must end in .mp4 or .webm";
        return nullptr;
    }
    // The libraries' own chatter (encoder statistics, muxer passes) would
    // break the program's one-line reports; their errors come back as codes.
    av_log_set_level(AV_LOG_QUIET);
    auto state = std::make_unique<State>();
    state->file = file;
    state->width = width;
    state->height = height;
    state->output = OutputFile::create(file, error);
    if (!state->output) return nullptr;
    state->temporary = state->output->temporaryPath();
    error = state->open(*container, rate);
    if (!error.empty()) return nullptr;  // the state's destructor removes the file
    state->slots.assign(videoQueueFrames, std::vector<std::uint32_t>(std::size_t{width} * height));
    state->slotPlaces.assign(videoQueueFrames, -1);
    State& running = *state;
    state->encoderThread = std::thread([&running] { running.runEncoder(); });
    return std::unique_ptr<VideoRecorder>(new VideoRecorder(std::move(state)));
}

bool VideoRecorder::add(const std::uint32_t* pixels, std::int64_t place) {
    State& s = *state_;
    std::size_t slot = 0;
    {
        std::unique_lock lock(s.mutex);
        s.changed.wait(lock, [&s] { return s.count < s.slots.size() || s.failed; });
        if (s.failed) return false;
        slot = (s.head + s.count) % s.slots.size();
    }
    // The slot is outside the queued range, so the encoder does not read it
    // until it is counted in.
    std::memcpy(s.slots[slot].data(), pixels, s.slots[slot].size() * sizeof(std::uint32_t));
    s.slotPlaces[slot] = place;
    {
        const std::lock_guard lock(s.mutex);
        ++s.count;
    }
    s.changed.notify_all();
    ++framesAdded_;
    return true;
}

bool VideoRecorder::finish(std::string& error) {
    State& s = *state_;
    {
        const std::lock_guard lock(s.mutex);
        s.closing = true;
    }
    s.changed.notify_all();
    s.encoderThread.join();
    error = s.failed ? s.failure : s.complete();
    s.release();
    if (error.empty() && !s.output->commit(error)) error = "cannot complete the file: " + error;
    return error.empty();
}
