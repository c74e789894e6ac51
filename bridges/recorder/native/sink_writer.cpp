// This file implements the recorder's sink-writer layer (sink_writer.h) on
// FFmpeg: libavformat for the ASF and MP4 containers, libavcodec for the
// WMV1, WMV2 and H.264 (libx264) encoders, libswscale for RGB32 to YUV 4:2:0.
#include "sink_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "KXUtil/KXDebug.h"
#include "utf8_codec.h"

namespace zqb::media {

namespace {

// Largest frame edge taken, so that a frame buffer stays below 1 GiB.
constexpr uint32_t kMaxEdge = 16384;

int g_startups = 0;

// FFmpeg's messages go to the trace sink instead of the host's standard error.
void LogToTrace(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_INFO) return;
    char line[1024];
    int prefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(avcl, level, fmt, copy, line, sizeof line, &prefix);
    va_end(copy);
    KX::Debug::Trace("%s", line);
}

struct Container {
    const char* extension;
    const char* format;
};
constexpr Container kContainers[] = {{".wmv", "asf"}, {".asf", "asf"}, {".mp4", "mp4"}, {".m4v", "mp4"}};

// The container named by the extension of the path's last component, or null.
const char* ContainerOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'/');
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return nullptr;
    std::wstring ext = path.substr(dot);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
    for (const Container& k : kContainers) {
        if (ext == utf8codec::ToWide(k.extension)) return k.format;
    }
    return nullptr;
}

struct Ratio {
    uint32_t num = 0, den = 0;
};

Ratio Unpack(uint64_t v) { return {static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)}; }

}  // namespace

bool MediaType::Get(Attribute key, uint64_t* value) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return false;
    *value = it->second;
    return true;
}

Result Sample::SetCurrentLength(std::size_t n) {
    if (n > data_.size()) return kInvalidArgument;
    length_ = n;
    return kOk;
}

void CopyImage(uint8_t* dst, int64_t dst_stride, const uint8_t* src, int64_t src_stride, std::size_t width_bytes,
               std::size_t lines) {
    for (std::size_t y = 0; y < lines; ++y) {
        std::memcpy(dst + static_cast<int64_t>(y) * dst_stride, src + static_cast<int64_t>(y) * src_stride,
                    width_bytes);
    }
}

Result Startup() {
    if (g_startups == 0) av_log_set_callback(LogToTrace);
    ++g_startups;
    return kOk;
}

Result Shutdown() {
    if (g_startups == 0) return kInvalidState;
    --g_startups;
    return kOk;
}

struct SinkWriter::Impl {
    std::string url;                   // "file:" + UTF-8 path
    std::string path;                  // UTF-8 path, for removing a file left without a header
    AVFormatContext* format = nullptr;  // output context (owns its AVStream)
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    uint32_t subtype = kSubtypeBase;
    uint32_t width = 0, height = 0;
    Ratio rate;
    bool has_input = false;
    bool file_open = false;
    bool writing = false;
    bool finalized = false;
    int64_t last_pts = -1;          // encoder time of the last frame taken
    int64_t last_time = INT64_MIN;  // its sample time
    std::map<int64_t, int64_t> durations;  // encoder time -> duration, for the packets still to come

    ~Impl() {
        if (file_open) avio_closep(&format->pb);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_free_context(format);
    }

    // Rows of the input run top to bottom for the Windows Media encoders only.
    bool TopDown() const { return subtype == kSubtypeWMV1 || subtype == kSubtypeWMV2; }

    // Writes every packet the encoder has ready.
    Result Drain() {
        for (;;) {
            const int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return kOk;
            if (rc < 0) return kEncoderError;
            const auto d = durations.find(packet->pts);
            if (d != durations.end()) {
                packet->duration = d->second;
                durations.erase(d);
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return kIoError;  // takes the packet
        }
    }
};

SinkWriter::SinkWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SinkWriter::~SinkWriter() = default;

Result SinkWriter::CreateFromURL(const std::wstring& path, std::unique_ptr<SinkWriter>* out) {
    out->reset();
    if (g_startups == 0) return kNotInitialized;
    const char* container = ContainerOf(path);
    if (container == nullptr) return kUnsupported;
    auto impl = std::make_unique<Impl>();
    impl->path = utf8codec::FromWide(path);
    // The explicit protocol keeps the path a local file: no URL scheme in it
    // can make FFmpeg open anything else.
    impl->url = "file:" + impl->path;
    if (avformat_alloc_output_context2(&impl->format, nullptr, container, nullptr) < 0) return kOutOfMemory;
    out->reset(new SinkWriter(std::move(impl)));
    return kOk;
}

Result SinkWriter::AddStream(const MediaType& output, uint32_t* index) {
    Impl& m = *impl_;
    if (m.codec != nullptr) return kInvalidState;
    uint64_t major = 0, subtype = 0, size = 0, rate = 0, value = 0;
    if (!output.Get(Attribute::MajorType, &major) || major != kMajorVideo) return kInvalidArgument;
    if (!output.Get(Attribute::Subtype, &subtype) || !output.Get(Attribute::FrameSize, &size) ||
        !output.Get(Attribute::FrameRate, &rate)) {
        return kInvalidArgument;
    }
    const Ratio frame = Unpack(size), fps = Unpack(rate);
    if (frame.num == 0 || frame.den == 0 || fps.num == 0 || fps.den == 0 || fps.num > INT32_MAX ||
        fps.den > INT32_MAX) {
        return kInvalidArgument;
    }
    if (frame.num > kMaxEdge || frame.den > kMaxEdge) return kUnsupported;
    // The encoders take YUV 4:2:0: every one needs an even width, libx264 an
    // even height too. Refused here rather than by a failed encoder start.
    if (frame.num % 2 != 0 || (subtype == kSubtypeH264 && frame.den % 2 != 0)) return kUnsupported;
    if (output.Get(Attribute::InterlaceMode, &value) && value != kInterlaceProgressive) return kUnsupported;
    Ratio aspect{1, 1};
    if (output.Get(Attribute::PixelAspectRatio, &value)) {
        aspect = Unpack(value);
        if (aspect.num == 0 || aspect.den == 0 || aspect.num > INT32_MAX || aspect.den > INT32_MAX) {
            return kInvalidArgument;
        }
    }

    const AVCodec* encoder = nullptr;
    switch (subtype) {
    case kSubtypeWMV1: encoder = avcodec_find_encoder(AV_CODEC_ID_WMV1); break;
    case kSubtypeWMV2: encoder = avcodec_find_encoder(AV_CODEC_ID_WMV2); break;
    case kSubtypeH264:
        encoder = avcodec_find_encoder_by_name("libx264");
        if (encoder == nullptr) encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
        break;
    default: return kUnsupported;
    }
    if (encoder == nullptr || avformat_query_codec(m.format->oformat, encoder->id, FF_COMPLIANCE_NORMAL) != 1) {
        return kUnsupported;
    }

    AVCodecContext* c = avcodec_alloc_context3(encoder);
    if (c == nullptr) return kOutOfMemory;
    c->width = static_cast<int>(frame.num);
    c->height = static_cast<int>(frame.den);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{static_cast<int>(fps.den), static_cast<int>(fps.num)};
    c->framerate = AVRational{static_cast<int>(fps.num), static_cast<int>(fps.den)};
    c->sample_aspect_ratio = AVRational{static_cast<int>(aspect.num), static_cast<int>(aspect.den)};
    c->field_order = AV_FIELD_PROGRESSIVE;
    if (output.Get(Attribute::AvgBitrate, &value) && value > 0) c->bit_rate = static_cast<int64_t>(value);
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (subtype == kSubtypeH264 && output.Get(Attribute::Mpeg2Profile, &value)) {
        const char* profile = value == 66 ? "baseline" : value == 77 ? "main" : value == kProfileH264High ? "high" : nullptr;
        if (profile == nullptr || av_opt_set(c->priv_data, "profile", profile, 0) < 0) {
            avcodec_free_context(&c);
            return kUnsupported;
        }
    }
    // The encoder checks the size (odd sizes are refused for 4:2:0) and the settings.
    if (avcodec_open2(c, encoder, nullptr) < 0) {
        avcodec_free_context(&c);
        return kUnsupported;
    }
    AVStream* st = avformat_new_stream(m.format, nullptr);
    if (st == nullptr || avcodec_parameters_from_context(st->codecpar, c) < 0) {
        avcodec_free_context(&c);
        return kOutOfMemory;
    }
    st->time_base = c->time_base;
    st->avg_frame_rate = c->framerate;
    st->r_frame_rate = c->framerate;
    st->sample_aspect_ratio = c->sample_aspect_ratio;
    m.codec = c;
    m.stream = st;
    m.subtype = static_cast<uint32_t>(subtype);
    m.width = frame.num;
    m.height = frame.den;
    m.rate = fps;
    *index = 0;
    return kOk;
}

Result SinkWriter::SetInputMediaType(uint32_t index, const MediaType& input) {
    Impl& m = *impl_;
    if (m.codec == nullptr || m.writing) return kInvalidState;
    if (index != 0) return kInvalidArgument;
    uint64_t major = 0, subtype = 0, size = 0, rate = 0, value = 0;
    if (!input.Get(Attribute::MajorType, &major) || major != kMajorVideo || !input.Get(Attribute::Subtype, &subtype) ||
        !input.Get(Attribute::FrameSize, &size) || !input.Get(Attribute::FrameRate, &rate)) {
        return kInvalidArgument;
    }
    if (subtype != kSubtypeRGB32) return kUnsupported;
    // The encoder takes frames of its own size and rate; there is no resizer in between.
    if (size != PackPair(m.width, m.height)) return kUnsupported;
    const Ratio fps = Unpack(rate);
    if (uint64_t{fps.num} * m.rate.den != uint64_t{m.rate.num} * fps.den) return kUnsupported;
    if (input.Get(Attribute::InterlaceMode, &value) && value != kInterlaceProgressive) return kUnsupported;
    if (m.scaler == nullptr) {
        m.scaler = sws_getContext(static_cast<int>(m.width), static_cast<int>(m.height), AV_PIX_FMT_BGR0,
                                  static_cast<int>(m.width), static_cast<int>(m.height), AV_PIX_FMT_YUV420P,
                                  SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        m.frame = av_frame_alloc();
        m.packet = av_packet_alloc();
        if (m.scaler == nullptr || m.frame == nullptr || m.packet == nullptr) return kOutOfMemory;
        m.frame->format = AV_PIX_FMT_YUV420P;
        m.frame->width = static_cast<int>(m.width);
        m.frame->height = static_cast<int>(m.height);
        if (av_frame_get_buffer(m.frame, 0) < 0) return kOutOfMemory;
    }
    m.has_input = true;
    return kOk;
}

Result SinkWriter::BeginWriting() {
    Impl& m = *impl_;
    if (!m.has_input || m.writing || m.finalized) return kInvalidState;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int rc = avio_open2(&m.format->pb, m.url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return kIoError;
    m.file_open = true;
    if (avformat_write_header(m.format, nullptr) < 0) {
        avio_closep(&m.format->pb);
        m.file_open = false;
        std::remove(m.path.c_str());
        return kIoError;
    }
    m.writing = true;
    return kOk;
}

Result SinkWriter::WriteSample(uint32_t index, const Sample& sample) {
    Impl& m = *impl_;
    if (!m.writing || m.finalized) return kInvalidState;
    if (index != 0) return kInvalidArgument;
    const std::size_t row = std::size_t{m.width} * 4;
    if (sample.CurrentLength() != row * m.height || sample.time < 0 || sample.duration < 0) return kInvalidArgument;
    const AVRational units{1, static_cast<int>(kUnitsPerSecond)};
    if (sample.time <= m.last_time) return kInvalidArgument;  // the encoder needs increasing times
    // Frame times of whole 100 ns units (10^7 / fps, truncated) fall ever more
    // behind the encoder's ticks and after enough frames two round to the same
    // tick: the later frame then takes the next one.
    const int64_t pts = std::max(av_rescale_q(sample.time, units, m.codec->time_base), m.last_pts + 1);
    if (av_frame_make_writable(m.frame) < 0) return kOutOfMemory;

    const uint8_t* src = sample.Data();
    int src_stride = static_cast<int>(row);
    if (!m.TopDown()) {  // bottom-up rows: start at the last one, step backwards
        src += row * (m.height - 1);
        src_stride = -src_stride;
    }
    sws_scale(m.scaler, &src, &src_stride, 0, static_cast<int>(m.height), m.frame->data, m.frame->linesize);
    m.frame->pts = pts;
    m.durations[pts] = std::max<int64_t>(1, av_rescale_q(sample.duration, units, m.codec->time_base));
    if (avcodec_send_frame(m.codec, m.frame) < 0) {
        m.durations.erase(pts);
        return kEncoderError;
    }
    m.last_pts = pts;
    m.last_time = sample.time;
    return m.Drain();
}

Result SinkWriter::Finalize() {
    Impl& m = *impl_;
    if (!m.writing || m.finalized) return kInvalidState;
    m.finalized = true;
    Result r = avcodec_send_frame(m.codec, nullptr) < 0 ? kEncoderError : m.Drain();
    if (av_write_trailer(m.format) < 0 && r == kOk) r = kIoError;
    if (avio_closep(&m.format->pb) < 0 && r == kOk) r = kIoError;
    m.file_open = false;
    return r;
}

}  // namespace zqb::media
