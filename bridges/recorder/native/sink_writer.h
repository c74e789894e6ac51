// The recorder's sink-writer layer: a small video file writer with the calls
// and attributes the video exporter uses (start-up and shut-down, media types
// as attribute sets, one encoded video stream fed with 32-bit frames, samples
// with a time and a duration, finalisation), backed by FFmpeg's libraries.
//
// Containers follow the file extension: ".wmv" and ".asf" give an ASF file
// (WMV1 or WMV2 streams), ".mp4" and ".m4v" an MP4 file (H.264 streams, High
// profile when asked for). Every call returns a Result: 0 on success, a
// negative code otherwise; a failed call changes nothing that a later call
// relies on.
//
// Frames come in as RGB32: 4 bytes per pixel, blue, green, red and an unused
// byte, width x 4 bytes per row, no padding. The rows of an RGB32 frame run
// bottom to top (the convention of the video platform this layer stands in
// for), except for the Windows Media encoders (WMV1, WMV2), which take them
// top to bottom. Times and durations are in units of 100 ns.
//
// The output file is created by BeginWriting, once the stream's encoder and
// input are settled, so a refused format or size leaves an existing file as
// it was. A writer released before Finalize leaves a truncated file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zqb::media {

enum Result : int32_t {
    kOk = 0,
    kNotInitialized = -1,   // Startup has not been called
    kInvalidArgument = -2,  // an attribute or sample value out of range, a missing attribute
    kUnsupported = -3,      // a container, subtype, size or setting the encoders do not take
    kInvalidState = -4,     // a call out of order (a second stream, a write before BeginWriting, ...)
    kIoError = -5,          // the file cannot be created or written
    kEncoderError = -6,     // the encoder refused a frame
    kOutOfMemory = -7,
};

// Attribute keys of a media type. Sizes and ratios are 64-bit values with the
// first number (width, numerator) in the high 32 bits and the second (height,
// denominator) in the low 32 bits.
enum class Attribute : int32_t {
    MajorType,         // MajorType
    Subtype,           // Subtype
    AvgBitrate,        // bits per second
    InterlaceMode,     // 2 = progressive, the only mode supported
    Mpeg2Profile,      // H.264 profile: 66 baseline, 77 main, 100 high
    FrameSize,         // width, height in pixels
    FrameRate,         // frames per second as a ratio
    PixelAspectRatio,  // ratio; 1:1 when absent
};

enum MajorType : uint32_t { kMajorVideo = 1 };

// Video subtypes (the values of the managed enVideoFormat).
enum Subtype : uint32_t { kSubtypeBase = 0, kSubtypeRGB32 = 1, kSubtypeWMV1 = 2, kSubtypeWMV2 = 3, kSubtypeH264 = 4 };

inline constexpr uint32_t kInterlaceProgressive = 2;
inline constexpr uint32_t kProfileH264High = 100;
inline constexpr int64_t kUnitsPerSecond = 10000000;

inline constexpr uint64_t PackPair(uint32_t high, uint32_t low) { return (uint64_t{high} << 32) | low; }

class MediaType {
public:
    void SetUInt32(Attribute key, uint32_t value) { values_[key] = value; }
    void SetUInt64(Attribute key, uint64_t value) { values_[key] = value; }
    void SetPair(Attribute key, uint32_t high, uint32_t low) { values_[key] = PackPair(high, low); }
    bool Get(Attribute key, uint64_t* value) const;

private:
    std::map<Attribute, uint64_t> values_;
};

// One frame in a buffer of a fixed size, with its time and duration.
class Sample {
public:
    explicit Sample(std::size_t max_length) : data_(max_length) {}
    uint8_t* Data() { return data_.data(); }
    const uint8_t* Data() const { return data_.data(); }
    std::size_t MaxLength() const { return data_.size(); }
    std::size_t CurrentLength() const { return length_; }
    Result SetCurrentLength(std::size_t n);
    int64_t time = 0;
    int64_t duration = 0;

private:
    std::vector<uint8_t> data_;
    std::size_t length_ = 0;
};

// Copies lines rows of width_bytes bytes between buffers of the given strides.
void CopyImage(uint8_t* dst, int64_t dst_stride, const uint8_t* src, int64_t src_stride, std::size_t width_bytes,
               std::size_t lines);

// Start-up of the layer; counted, so each Startup is matched by a Shutdown.
// A writer can be created only while the count is above 0.
Result Startup();
Result Shutdown();  // kInvalidState when the count is already 0

class SinkWriter {
public:
    // A writer for the file at path (UTF-32 wide string, written as UTF-8);
    // kUnsupported for an extension that names no container.
    static Result CreateFromURL(const std::wstring& path, std::unique_ptr<SinkWriter>* out);
    ~SinkWriter();
    SinkWriter(const SinkWriter&) = delete;
    SinkWriter& operator=(const SinkWriter&) = delete;

    // The encoded stream, from its output type: video, subtype WMV1, WMV2 or
    // H.264, frame size, frame rate, optional bit rate, interlace mode,
    // profile and pixel aspect ratio. One stream per writer; *index = 0.
    Result AddStream(const MediaType& output, uint32_t* index);
    // The frames the stream takes: video, RGB32, the output's size and rate.
    Result SetInputMediaType(uint32_t index, const MediaType& input);
    Result BeginWriting();
    // Encodes one frame of exactly width x height x 4 bytes. Sample times
    // must increase from frame to frame; a frame whose time rounds to the
    // encoder tick (1/fps) of the frame before takes the next tick.
    Result WriteSample(uint32_t index, const Sample& sample);
    // Flushes the encoder and completes the file.
    Result Finalize();

private:
    struct Impl;
    explicit SinkWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zqb::media
