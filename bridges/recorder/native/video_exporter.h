// Native half of the managed ImageExporter: the sink writer of the current
// video recording, its stream index and the time stamp of the next frame.
// These are process-wide, so one video is recorded at a time; nothing is
// locked, all calls come from the host's thread.
#pragma once

#include <cstdint>
#include <string>

#include "sink_writer.h"

namespace zqb::recorder {

// Settings of one recording, as the managed exporter computed them.
struct VideoSettings {
    uint32_t width = 0, height = 0;
    uint32_t fps = 0;
    uint32_t bit_rate = 0;
    uint32_t subtype = media::kSubtypeBase;  // the output subtype
    bool high_profile = false;               // H.264 High profile (compression type H264)
};

// Creates the sink writer for path, sets the output and input media types
// and begins writing; on success the writer becomes the current recording.
// kInvalidState while another recording is open; any failed step leaves no
// writer behind.
media::Result InitializeSinkWriter(const std::wstring& path, const VideoSettings& settings);

// Whether a recording is open.
bool HasSinkWriter();

// Writes one frame of the recording's width x height 32-bit pixels (rows stride bytes apart,
// negative to run backwards through memory, in the order the writer takes them) with the current time stamp
// and a duration of 10000000 / fps; the time stamp advances by that duration
// only when the frame was written. A frame of another size is refused
// (kInvalidArgument), and a dropped frame is traced.
media::Result WriteFrame(const uint8_t* pixels, int64_t stride, uint32_t width, uint32_t height, uint32_t fps);

// Finalizes and releases the current writer (kInvalidState when there is none).
media::Result FinishSinkWriter();

int64_t SampleTime();
void ResetSampleTime();  // the next frame starts at 0; ignored while a recording is open

}  // namespace zqb::recorder
