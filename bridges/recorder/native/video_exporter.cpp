// This file implements the native half of the video exporter
// (video_exporter.h): the sink-writer set-up and the frame samples.
#include "video_exporter.h"

#include <memory>

#include "KXUtil/KXDebug.h"

namespace zqb::recorder {

namespace {

// The state of one recording, shared by the functions below: InitializeSinkWriter fills it,
// WriteFrame sends frames through it and moves the time stamp on, FinishSinkWriter releases the
// writer. A non-null writer is what marks a recording as open.
std::unique_ptr<media::SinkWriter> pExportWriter;
uint32_t pStreamIndex = 0;
// Kept when a recording finishes, so a following recording continues from this time unless
// ResetSampleTime is called between the two.
int64_t m_rtStart = 0;
VideoSettings g_settings;  // of the open recording

// Frame size, frame rate and pixel aspect ratio, shared by both media types.
void SetFrameAttributes(media::MediaType& type, const VideoSettings& s) {
    type.SetUInt32(media::Attribute::InterlaceMode, media::kInterlaceProgressive);
    type.SetPair(media::Attribute::FrameSize, s.width, s.height);
    // The ratio fps/1 makes the encoder tick 1/fps; an fps of 0 is refused by AddStream.
    type.SetPair(media::Attribute::FrameRate, s.fps, 1);
    type.SetPair(media::Attribute::PixelAspectRatio, 1, 1);
}

}  // namespace

media::Result InitializeSinkWriter(const std::wstring& path, const VideoSettings& s) {
    if (pExportWriter) return media::kInvalidState;
    // Held locally until every step has succeeded: an early return destroys it and leaves the
    // recording state untouched.
    std::unique_ptr<media::SinkWriter> writer;
    media::Result r = media::SinkWriter::CreateFromURL(path, &writer);
    if (r != media::kOk) return r;

    media::MediaType output;
    output.SetUInt32(media::Attribute::MajorType, media::kMajorVideo);
    output.SetUInt32(media::Attribute::Subtype, s.subtype);
    output.SetUInt32(media::Attribute::AvgBitrate, s.bit_rate);
    // AddStream reads the profile for H.264 only, so the flag has no effect on the WMV subtypes.
    if (s.high_profile) output.SetUInt32(media::Attribute::Mpeg2Profile, media::kProfileH264High);
    SetFrameAttributes(output, s);
    uint32_t index = 0;
    if ((r = writer->AddStream(output, &index)) != media::kOk) return r;

    media::MediaType input;
    input.SetUInt32(media::Attribute::MajorType, media::kMajorVideo);
    input.SetUInt32(media::Attribute::Subtype, media::kSubtypeRGB32);
    SetFrameAttributes(input, s);
    // The order is fixed: the input type is checked against the stream's size and rate, and
    // BeginWriting needs an accepted input.
    if ((r = writer->SetInputMediaType(index, input)) != media::kOk) return r;
    if ((r = writer->BeginWriting()) != media::kOk) return r;

    pExportWriter = std::move(writer);
    pStreamIndex = index;
    g_settings = s;
    return media::kOk;
}

bool HasSinkWriter() { return pExportWriter != nullptr; }

media::Result WriteFrame(const uint8_t* pixels, int64_t stride, uint32_t width, uint32_t height, uint32_t fps) {
    if (!pExportWriter) return media::kInvalidState;
    if (pixels == nullptr || fps == 0 || width != g_settings.width || height != g_settings.height ||
        (stride < int64_t{width} * 4 && stride > -int64_t{width} * 4)) {
        return media::kInvalidArgument;
    }
    const std::size_t row = std::size_t{width} * 4;
    media::Sample sample(row * height);
    // Packs the rows without padding, as WriteSample expects; a negative stride walks back through
    // memory from the first row handed over.
    media::CopyImage(sample.Data(), static_cast<int64_t>(row), pixels, stride, row, height);
    // A new sample has length 0, which WriteSample would refuse.
    sample.SetCurrentLength(sample.MaxLength());
    // Whole units, truncated: 30 fps gives 333333, so frames start at 0, 333333, 666666.
    const int64_t duration = media::kUnitsPerSecond / fps;
    sample.time = m_rtStart;
    sample.duration = duration;
    const media::Result r = pExportWriter->WriteSample(pStreamIndex, sample);
    if (r == media::kOk) {
        m_rtStart += duration;
    } else {
        KX::Debug::Trace("video recorder: frame at %lld dropped (sink writer result %d)\n",
                         static_cast<long long>(sample.time), static_cast<int>(r));
    }
    return r;
}

media::Result FinishSinkWriter() {
    if (!pExportWriter) return media::kInvalidState;
    const media::Result r = pExportWriter->Finalize();
    // Released even when Finalize fails, so a new recording can be opened.
    pExportWriter.reset();
    return r;
}

int64_t SampleTime() { return m_rtStart; }

void ResetSampleTime() {
    if (!pExportWriter) m_rtStart = 0;
}

}  // namespace zqb::recorder
