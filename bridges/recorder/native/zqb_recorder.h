// C surface of the recorder's shim (libzqb_recorder.so), called by the
// assembly KX.Zanquil.Post.ImageRecording through DllImport
// (managed/NativeMethods.cs mirrors it): the video exporter's sink writer
// (video_exporter.h over sink_writer.h) and the GIF frames (gif/).
//
// Conventions (common/native/zqb_shim.h): a function that can fail takes the
// status first and returns its code; the sink writer's own outcome comes back
// in *result (0 success, a negative zqb::media::Result otherwise), which is
// not a failure of the call. Paths are zero-terminated UTF-16. Frames are
// 32-bit pixels (blue, green, red, alpha), stride bytes from row to row;
// pixels is the first row handed over, and a video frame's stride may be
// negative (rows handed over from the last in memory to the first).
#pragma once

#include <cstdint>

#include "zqb_shim.h"

extern "C" {

// Bytes handed to the managed side, owned by the shim until zqb_recorder_bytes_free.
typedef struct ZqbBytes {
    uint8_t* data;
    int32_t length;
} ZqbBytes;

}  // extern "C"

ZQB_API void zqb_recorder_status_free(ZqbStatus* status);
ZQB_API void zqb_recorder_text_free(char16_t* text);
ZQB_API void zqb_recorder_bytes_free(uint8_t* data);  // null is ignored

// Start-up and shut-down of the sink-writer layer (counted); return a result.
ZQB_API int32_t zqb_recorder_startup(void);
ZQB_API int32_t zqb_recorder_shutdown(void);

// The process-wide video recording: set-up (subtype: a zqb::media::Subtype;
// high_profile 1 asks for H.264 High profile), one frame with the current
// time stamp, the end of the recording (finalized and released; a result),
// and the time stamp of the next frame (100 ns units; reset to 0 unless a
// recording is open).
ZQB_API int32_t zqb_recorder_exporter_initialize(ZqbStatus* status, const char16_t* path, uint32_t width,
                                                 uint32_t height, uint32_t fps, uint32_t bit_rate, uint32_t subtype,
                                                 uint8_t high_profile, int32_t* result);
ZQB_API int32_t zqb_recorder_exporter_write_frame(ZqbStatus* status, const uint8_t* pixels, int64_t stride,
                                                  uint32_t width, uint32_t height, uint32_t fps, int32_t* result);
ZQB_API int32_t zqb_recorder_exporter_finish(void);
ZQB_API uint8_t zqb_recorder_exporter_is_open(void);
ZQB_API int64_t zqb_recorder_exporter_sample_time(void);
ZQB_API void zqb_recorder_exporter_reset_time(void);

// One frame of an animated GIF: the frame (width x height, 1 to 65535 each)
// is encoded as a single-image GIF source, whose layout is checked, and *out
// receives the bytes to append to the file: with first = 1 the file header
// (logical screen screen_width x screen_height, loop count repeat_count)
// before the frame's blocks (image at x, y; delay in hundredths of a second).
ZQB_API int32_t zqb_recorder_gif_frame(ZqbStatus* status, const uint8_t* pixels, int64_t stride, int32_t width,
                                       int32_t height, uint8_t first, uint16_t x, uint16_t y, uint16_t delay,
                                       uint16_t screen_width, uint16_t screen_height, uint16_t repeat_count,
                                       ZqbBytes* out);
