// Copies into the caller's large result arrays with non-temporal (streaming)
// stores: the written lines go to memory without being read first and without
// displacing what the caches hold. On x86-64 (SSE2) the whole 64-byte lines of
// the target are streamed, in aligned 16-byte pieces, and the bytes before the
// first and after the last whole line take ordinary stores; other targets copy
// with ordinary stores. Streamed data reaches other threads in order only
// after the writing thread's stream_fence().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zq {

// Bytes of the pieces a target line is streamed in, and of a line.
inline constexpr size_t kStreamPiece = 16;
inline constexpr size_t kCacheLine = 64;

// Ordinary stores of the few bytes before and after the streamed lines,
// 16 bytes at a time (a variable-length memcpy call costs more than the copy).
inline void copy_small(unsigned char* d, const unsigned char* s, size_t bytes) {
    for (; bytes >= 16; d += 16, s += 16, bytes -= 16) std::memcpy(d, s, 16);
    if (bytes >= 8) {
        std::memcpy(d, s, 8);
        d += 8;
        s += 8;
        bytes -= 8;
    }
    if (bytes >= 4) {
        std::memcpy(d, s, 4);
        d += 4;
        s += 4;
        bytes -= 4;
    }
    for (; bytes; --bytes) *d++ = *s++;
}

// dst and src do not overlap; src may have any alignment. Only whole lines of
// the target are streamed: a partly streamed line would go to memory as a
// partial write, and one shared with ordinary stores would bounce between
// the cache and the write-combining buffer.
inline void stream_copy(void* dst, const void* src, size_t bytes) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
#if defined(__SSE2__)
    size_t head = (kCacheLine - reinterpret_cast<uintptr_t>(d) % kCacheLine) % kCacheLine;
    if (head > bytes) head = bytes;
    copy_small(d, s, head);
    d += head;
    s += head;
    bytes -= head;
    for (; bytes >= kCacheLine; d += kCacheLine, s += kCacheLine, bytes -= kCacheLine)
        for (size_t i = 0; i < kCacheLine; i += kStreamPiece)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
#endif
    copy_small(d, s, bytes);
}

// Orders this thread's streamed stores before its later stores, so that a
// thread that synchronises with it afterwards (a barrier, the end of a
// parallel region) reads them.
inline void stream_fence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace zq
