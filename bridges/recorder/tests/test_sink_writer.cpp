// Tests of the sink-writer layer: the order of calls and the media types it
// refuses with their codes (odd sizes for 4:2:0 encoders, containers that
// cannot hold a codec, extensions that name none), an existing file left as
// it was by a refused set-up, and files of each codec read back with
// libavformat and libavcodec: codec, profile, size, frame count and the row
// order of RGB32 input (bottom-up, top-down for the Windows Media encoders).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "native/sink_writer.h"

namespace {

using namespace zqb::media;
namespace fs = std::filesystem;

class SinkWriterTest : public testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body but still run TearDown. The process
    // id in the folder name keeps test processes running at the same time apart.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zqb_sink_writer_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ASSERT_EQ(Startup(), kOk);
    }
    void TearDown() override {
        // Expects the layer to be started still, so a test that calls Shutdown itself has to call
        // Startup again before it ends.
        EXPECT_EQ(Shutdown(), kOk);
        fs::remove_all(dir_);
    }
    std::wstring Path(const char* name) const { return (dir_ / name).wstring(); }
    fs::path dir_;
};

// A complete output type that the cases below spoil one attribute at a time. The profile is set
// for H.264 alone; the Windows Media types go without it.
MediaType Output(uint32_t subtype, uint32_t w, uint32_t h, uint32_t fps = 25) {
    MediaType t;
    t.SetUInt32(Attribute::MajorType, kMajorVideo);
    t.SetUInt32(Attribute::Subtype, subtype);
    t.SetUInt32(Attribute::AvgBitrate, 2000000);
    t.SetUInt32(Attribute::InterlaceMode, kInterlaceProgressive);
    if (subtype == kSubtypeH264) t.SetUInt32(Attribute::Mpeg2Profile, kProfileH264High);
    t.SetPair(Attribute::FrameSize, w, h);
    t.SetPair(Attribute::FrameRate, fps, 1);
    t.SetPair(Attribute::PixelAspectRatio, 1, 1);
    return t;
}

// The size and rate must repeat those of the output type, since SetInputMediaType refuses a
// difference in either.
MediaType Input(uint32_t w, uint32_t h, uint32_t fps = 25) {
    MediaType t;
    t.SetUInt32(Attribute::MajorType, kMajorVideo);
    t.SetUInt32(Attribute::Subtype, kSubtypeRGB32);
    t.SetPair(Attribute::FrameSize, w, h);
    t.SetPair(Attribute::FrameRate, fps, 1);
    return t;
}

// A frame whose first row in memory is red and whose other rows are blue.
Sample RedFirstRow(uint32_t w, uint32_t h, int64_t time) {
    // Four bytes per pixel with no row padding: 32 x 16 takes 2048 bytes.
    Sample s(std::size_t{w} * h * 4);
    for (uint32_t i = 0; i < w * h; ++i) {
        uint8_t* p = s.Data() + 4 * i;
        const bool first_row = i < w;
        // Bytes are in blue, green, red order, so 255 in byte 0 is blue and 255 in byte 2 is red.
        p[0] = first_row ? 0 : 255;
        p[1] = 0;
        p[2] = first_row ? 255 : 0;
        p[3] = 0;
    }
    // WriteSample refuses a sample whose current length is less than a full frame, so the length
    // is set once the pixels are filled in.
    s.SetCurrentLength(s.MaxLength());
    s.time = time;
    // 10^7 / 25 = 400000 units, one frame at the default rate; callers with another rate replace
    // it.
    s.duration = kUnitsPerSecond / 25;
    return s;
}

TEST_F(SinkWriterTest, ContainerComesFromTheExtension) {
    std::unique_ptr<SinkWriter> w;
    // The extension is what follows the last dot of the last path component: a.mp4.txt counts as
    // txt, and the dot in a.mp4/b belongs to a folder, so that path has none.
    for (const char* name : {"a.avi", "a", "a.mp4.txt", "a.mp4/b", "x.gif"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SinkWriter::CreateFromURL(Path(name), &w), kUnsupported);
        // The pointer was null before the first call, so this shows that a refusal does not hand
        // out a writer.
        EXPECT_EQ(w, nullptr);
    }
    // Mixed case is accepted. Each success replaces the writer the pointer held from the previous
    // round.
    for (const char* name : {"a.wmv", "a.ASF", "a.Mp4", "a.m4v"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SinkWriter::CreateFromURL(Path(name), &w), kOk);
        EXPECT_NE(w, nullptr);
    }
    // Undoes the fixture's Startup. A single Shutdown is enough to make CreateFromURL refuse, and
    // a second has nothing left to close.
    ASSERT_EQ(Shutdown(), kOk);
    EXPECT_EQ(SinkWriter::CreateFromURL(Path("a.mp4"), &w), kNotInitialized);
    EXPECT_EQ(Shutdown(), kInvalidState);
    // TearDown shuts the layer down once more and expects that to succeed.
    ASSERT_EQ(Startup(), kOk);
}

TEST_F(SinkWriterTest, OutputTypesTheEncodersCannotTakeAreRefused) {
    struct Case {
        const char* what;
        const char* file;
        // A factory rather than a stored type, so each case builds its own and may alter an
        // attribute first.
        std::function<MediaType()> type;
        Result expected;
    };
    // Two kinds of refusal: kUnsupported for values that are well formed but cannot be encoded,
    // kInvalidArgument for attributes that are zero or absent. The width of 16386 is even, so the
    // 4:2:0 rule is not what refuses it.
    const Case cases[] = {
        {"odd width for H.264", "a.mp4", [] { return Output(kSubtypeH264, 33, 24); }, kUnsupported},
        {"odd height for H.264", "a.mp4", [] { return Output(kSubtypeH264, 32, 25); }, kUnsupported},
        {"odd width for WMV2", "a.wmv", [] { return Output(kSubtypeWMV2, 31, 24); }, kUnsupported},
        {"WMV1 in MP4", "a.mp4", [] { return Output(kSubtypeWMV1, 32, 24); }, kUnsupported},
        {"RGB32 out", "a.wmv", [] { return Output(kSubtypeRGB32, 32, 24); }, kUnsupported},
        {"base subtype", "a.wmv", [] { return Output(kSubtypeBase, 32, 24); }, kUnsupported},
        {"too wide", "a.mp4", [] { return Output(kSubtypeH264, 16386, 24); }, kUnsupported},
        {"interlaced", "a.wmv", [] { auto t = Output(kSubtypeWMV1, 32, 24); t.SetUInt32(Attribute::InterlaceMode, 3); return t; }, kUnsupported},
        {"unknown profile", "a.mp4", [] { auto t = Output(kSubtypeH264, 32, 24); t.SetUInt32(Attribute::Mpeg2Profile, 99); return t; }, kUnsupported},
        {"zero width", "a.wmv", [] { return Output(kSubtypeWMV1, 0, 24); }, kInvalidArgument},
        {"zero frame rate", "a.wmv", [] { return Output(kSubtypeWMV1, 32, 24, 0); }, kInvalidArgument},
        {"zero rate denominator", "a.wmv", [] { auto t = Output(kSubtypeWMV1, 32, 24); t.SetPair(Attribute::FrameRate, 25, 0); return t; }, kInvalidArgument},
        {"zero aspect", "a.wmv", [] { auto t = Output(kSubtypeWMV1, 32, 24); t.SetPair(Attribute::PixelAspectRatio, 0, 1); return t; }, kInvalidArgument},
        {"no frame size", "a.wmv", [] { MediaType t; t.SetUInt32(Attribute::MajorType, kMajorVideo); t.SetUInt32(Attribute::Subtype, kSubtypeWMV1); t.SetPair(Attribute::FrameRate, 25, 1); return t; }, kInvalidArgument},
        {"no major type", "a.wmv", [] { MediaType t; t.SetUInt32(Attribute::Subtype, kSubtypeWMV1); return t; }, kInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SinkWriter> w;
        ASSERT_EQ(SinkWriter::CreateFromURL(Path(c.file), &w), kOk);
        // A marker value; a refused AddStream must not write the index.
        uint32_t index = 7;
        EXPECT_EQ(w->AddStream(c.type(), &index), c.expected);
        EXPECT_EQ(index, 7u);
        // The refused stream does not count as added, so the writer is still in its first state,
        // and no file has been created.
        EXPECT_EQ(w->BeginWriting(), kInvalidState);
        EXPECT_FALSE(fs::exists(dir_ / c.file));
    }
}

TEST_F(SinkWriterTest, CallsOutOfOrderAndBadSamplesAreRefused) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // writer is given the path.
    std::ofstream(dir_ / "kept.mp4") << "an older recording";
    std::unique_ptr<SinkWriter> w;
    ASSERT_EQ(SinkWriter::CreateFromURL(Path("kept.mp4"), &w), kOk);
    Sample s = RedFirstRow(32, 16, 0);
    // With no stream added, every later step is refused. The order is AddStream,
    // SetInputMediaType, BeginWriting, WriteSample, Finalize.
    EXPECT_EQ(w->SetInputMediaType(0, Input(32, 16)), kInvalidState);
    EXPECT_EQ(w->BeginWriting(), kInvalidState);
    EXPECT_EQ(w->WriteSample(0, s), kInvalidState);
    EXPECT_EQ(w->Finalize(), kInvalidState);
    uint32_t index = 9;
    ASSERT_EQ(w->AddStream(Output(kSubtypeH264, 32, 16), &index), kOk);
    EXPECT_EQ(index, 0u);
    // A writer holds one stream, so even an identical second one is refused, and index 1 below is
    // out of range.
    EXPECT_EQ(w->AddStream(Output(kSubtypeH264, 32, 16), &index), kInvalidState);
    EXPECT_EQ(w->SetInputMediaType(1, Input(32, 16)), kInvalidArgument);
    // 18 is even and would suit the encoder; the refusal comes from the mismatch with the output's
    // height of 16. The next line does the same with 30 against 25 frames per second.
    EXPECT_EQ(w->SetInputMediaType(0, Input(32, 18)), kUnsupported);
    EXPECT_EQ(w->SetInputMediaType(0, Input(32, 16, 30)), kUnsupported);
    MediaType yuv = Input(32, 16);
    // Whatever the variable is called, it carries the H.264 subtype, which is not taken as input.
    yuv.SetUInt32(Attribute::Subtype, kSubtypeH264);
    EXPECT_EQ(w->SetInputMediaType(0, yuv), kUnsupported);
    // The stream exists by now, but none of the input types offered was accepted.
    EXPECT_EQ(w->BeginWriting(), kInvalidState);
    {
        std::ifstream in(dir_ / "kept.mp4");
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "an older recording");  // refused set-ups leave the file alone
    }
    // The refusals above leave the writer usable: the correct input type is still accepted.
    ASSERT_EQ(w->SetInputMediaType(0, Input(32, 16)), kOk);
    ASSERT_EQ(w->BeginWriting(), kOk);
    EXPECT_EQ(w->BeginWriting(), kInvalidState);
    // Types are fixed once writing has begun, even when the same one is given again.
    EXPECT_EQ(w->SetInputMediaType(0, Input(32, 16)), kInvalidState);

    Sample short_sample(32 * 16 * 4);
    // One pixel short: 2044 of 2048 bytes.
    short_sample.SetCurrentLength(32 * 16 * 4 - 4);
    EXPECT_EQ(w->WriteSample(0, short_sample), kInvalidArgument);
    // One byte above the sample's capacity.
    EXPECT_EQ(short_sample.SetCurrentLength(32 * 16 * 4 + 1), kInvalidArgument);
    EXPECT_EQ(w->WriteSample(1, s), kInvalidArgument);
    Sample early = RedFirstRow(32, 16, -1);
    EXPECT_EQ(w->WriteSample(0, early), kInvalidArgument);
    ASSERT_EQ(w->WriteSample(0, s), kOk);
    EXPECT_EQ(w->WriteSample(0, s), kInvalidArgument);  // the same time again
    // One frame later at 25 frames per second; sample times have to increase strictly.
    s.time = 400000;
    ASSERT_EQ(w->WriteSample(0, s), kOk);
    ASSERT_EQ(w->Finalize(), kOk);
    // Finalize ends the writer's life: neither a second Finalize nor another sample is accepted.
    EXPECT_EQ(w->Finalize(), kInvalidState);
    EXPECT_EQ(w->WriteSample(0, s), kInvalidState);
}

TEST_F(SinkWriterTest, UnwritableFolderFailsAtBeginWriting) {
    std::unique_ptr<SinkWriter> w;
    // The folder does not exist, yet creation and both media types succeed, because the file is
    // first opened by BeginWriting.
    ASSERT_EQ(SinkWriter::CreateFromURL(Path("missing/a.wmv"), &w), kOk);
    uint32_t index = 0;
    ASSERT_EQ(w->AddStream(Output(kSubtypeWMV1, 32, 16), &index), kOk);
    ASSERT_EQ(w->SetInputMediaType(index, Input(32, 16)), kOk);
    EXPECT_EQ(w->BeginWriting(), kIoError);
}

// The frames of a file, decoded to 4-byte BGR0 rows top to bottom.
struct Decoded {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = FF_PROFILE_UNKNOWN;
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames;
};

// Opens the file, picks its best video stream and decodes it to the end. The codec, profile and
// size come from the container's stream parameters, the frames from the decoder.
Decoded DecodeFile(const std::string& path) {
    Decoded d;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return d;
    }
    avformat_find_stream_info(in, nullptr);
    const int si = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // ASSERT macros return without a value and so cannot be used in a function that returns one;
    // an EXPECT and a plain if do the work instead.
    EXPECT_GE(si, 0);
    if (si >= 0) {
        const AVCodecParameters* par = in->streams[si]->codecpar;
        d.codec = par->codec_id;
        d.profile = par->profile;
        d.width = par->width;
        d.height = par->height;
        const AVCodec* dec = avcodec_find_decoder(par->codec_id);
        AVCodecContext* c = avcodec_alloc_context3(dec);
        avcodec_parameters_to_context(c, par);
        EXPECT_GE(avcodec_open2(c, dec, nullptr), 0);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        SwsContext* sws = nullptr;
        // Empties the decoder after each packet. One packet may yield no frame or several, and a
        // negative result means that the decoder wants more input or has finished.
        auto receive = [&] {
            while (avcodec_receive_frame(c, f) >= 0) {
                // Creates the converter on the first frame and returns the same one as long as
                // size and format stay the same. Source and target sizes are equal, so only the
                // pixel format changes.
                sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                           AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
                std::vector<uint8_t> rgb(std::size_t(f->width) * f->height * 4);
                uint8_t* dst[1] = {rgb.data()};
                // Rows are packed without padding, so callers find pixel (x, y) at 4 * (y * width
                // + x).
                const int stride[1] = {f->width * 4};
                sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
                d.frames.push_back(std::move(rgb));
            }
        };
        while (av_read_frame(in, pkt) >= 0) {
            // Packets of other streams are dropped; the packet's own reference is released either
            // way before the next read.
            if (pkt->stream_index == si) avcodec_send_packet(c, pkt);
            av_packet_unref(pkt);
            receive();
        }
        // A null packet puts the decoder into draining mode. Without it, frames held back for
        // reordering would be lost and the frame counts in the tests would fall short.
        avcodec_send_packet(c, nullptr);
        receive();
        sws_freeContext(sws);
        av_frame_free(&f);
        av_packet_free(&pkt);
        avcodec_free_context(&c);
    }
    avformat_close_input(&in);
    return d;
}

TEST_F(SinkWriterTest, FilesOfEachCodecDecodeWithTheirRowOrder) {
    const struct {
        uint32_t subtype;
        const char* file;
        AVCodecID codec;
        int profile;
        bool top_down;
    } cases[] = {
        {kSubtypeWMV1, "a.wmv", AV_CODEC_ID_WMV1, FF_PROFILE_UNKNOWN, true},
        {kSubtypeWMV2, "b.asf", AV_CODEC_ID_WMV2, FF_PROFILE_UNKNOWN, true},
        {kSubtypeH264, "c.mp4", AV_CODEC_ID_H264, FF_PROFILE_H264_HIGH, false},
    };
    constexpr uint32_t kW = 32, kH = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<SinkWriter> w;
        ASSERT_EQ(SinkWriter::CreateFromURL(Path(c.file), &w), kOk);
        uint32_t index = 0;
        ASSERT_EQ(w->AddStream(Output(c.subtype, kW, kH), &index), kOk);
        ASSERT_EQ(w->SetInputMediaType(index, Input(kW, kH)), kOk);
        ASSERT_EQ(w->BeginWriting(), kOk);
        // Times 0, 400000 and 800000, each frame starting where the previous one ends.
        for (int k = 0; k < 3; ++k) ASSERT_EQ(w->WriteSample(index, RedFirstRow(kW, kH, k * 400000)), kOk);
        ASSERT_EQ(w->Finalize(), kOk);
        w.reset();

        const Decoded d = DecodeFile((dir_ / c.file).string());
        EXPECT_EQ(d.codec, c.codec);
        // The Windows Media cases state no profile, so there is nothing to compare.
        if (c.profile != FF_PROFILE_UNKNOWN) {
            EXPECT_EQ(d.profile, c.profile);
        }
        EXPECT_EQ(d.width, int(kW));
        EXPECT_EQ(d.height, int(kH));
        ASSERT_EQ(d.frames.size(), 3u);
        // The red row shows at the top for top-down input, at the bottom otherwise;
        // sample the middle of the frame's first and last rows (chroma is shared by row pairs).
        const uint8_t* top = &d.frames[2][4 * (kW / 2)];
        // Row 15, column 16: byte offset 4 * (15 * 32 + 16) = 1984.
        const uint8_t* bottom = &d.frames[2][4 * ((kH - 1) * kW + kW / 2)];
        // The red row is first in memory in both cases; bottom-up input puts that row at the
        // bottom of the picture.
        const uint8_t* red = c.top_down ? top : bottom;
        const uint8_t* blue = c.top_down ? bottom : top;
        // The limits are loose because the codecs are lossy. The red row shares its chroma with a
        // blue neighbour and loses much of its colour, hence 100; the blue row's neighbour is blue
        // too, which allows the tighter bounds below.
        EXPECT_GT(red[2], 100);
        EXPECT_GT(blue[0], 200);
        EXPECT_LT(blue[2], 60);
    }
}

// Frame k of a recording starts at k x (10^7 / fps) units, truncated: at 60
// frames per second k x 166666. In the encoder's time base of 1/60 s that is
// k x 0.99999600 ticks, so frames 125000 and 125001 (after 34.7 minutes) both
// round to tick 125000 (124999.5 and 125000.499996). Every frame with a later
// time is written all the same, and the file holds each of them.
TEST_F(SinkWriterTest, LongRecordingsKeepEveryFrame) {
    constexpr uint32_t kW = 32, kH = 16, kFps = 60;
    constexpr int64_t kPeriod = kUnitsPerSecond / kFps;  // 166666
    for (const char* file : {"long.wmv", "long.mp4"}) {
        SCOPED_TRACE(file);
        const uint32_t subtype = std::string(file).ends_with(".wmv") ? kSubtypeWMV1 : kSubtypeH264;
        std::unique_ptr<SinkWriter> w;
        ASSERT_EQ(SinkWriter::CreateFromURL(Path(file), &w), kOk);
        uint32_t index = 0;
        ASSERT_EQ(w->AddStream(Output(subtype, kW, kH, kFps), &index), kOk);
        ASSERT_EQ(w->SetInputMediaType(index, Input(kW, kH, kFps)), kOk);
        ASSERT_EQ(w->BeginWriting(), kOk);
        // Starts just before the collision instead of writing 125000 frames to get there. The five
        // times round to ticks 124999, 125000, 125000, 125001 and 125002.
        for (int64_t k = 124999; k <= 125003; ++k) {
            SCOPED_TRACE(k);
            Sample s = RedFirstRow(kW, kH, k * kPeriod);
            // Replaces the duration of 1/25 s that RedFirstRow sets.
            s.duration = kPeriod;
            EXPECT_EQ(w->WriteSample(index, s), kOk);
        }
        // Repeats the time of frame 125003, the last one written.
        Sample again = RedFirstRow(kW, kH, 125003 * kPeriod);
        EXPECT_EQ(w->WriteSample(index, again), kInvalidArgument);  // a time that does not increase
        ASSERT_EQ(w->Finalize(), kOk);
        w.reset();
        // Five frames were accepted; the refused repeat must not add a sixth, and the two that
        // share a tick must both be there.
        EXPECT_EQ(DecodeFile((dir_ / file).string()).frames.size(), 5u);
    }
}

}  // namespace
