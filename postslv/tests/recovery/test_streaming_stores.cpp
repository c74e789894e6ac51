// The streaming copy into result arrays: every byte of the target range, at
// every alignment of the target and source and every length around the
// 16-byte pieces and 64-byte lines, and nothing outside it.
#include "recovery/streaming_stores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(StreamingStores, CopiesExactlyTheTargetRangeAtAnyAlignmentAndLength) {
    constexpr size_t kPad = 80;
    alignas(64) unsigned char src[512], dst[512 + 2 * kPad];
    for (size_t i = 0; i < sizeof src; ++i) src[i] = static_cast<unsigned char>(i * 7 + 3);
    for (size_t to = 0; to < 64; ++to)
        for (size_t from : {size_t{0}, size_t{5}, size_t{8}})
            for (size_t bytes = 0; bytes <= 200; ++bytes) {
                for (unsigned char& b : dst) b = 0xEE;
                zq::stream_copy(dst + kPad + to, src + from, bytes);
                zq::stream_fence();
                for (size_t i = 0; i < sizeof dst; ++i) {
                    const size_t at = kPad + to;
                    const bool inside = i >= at && i < at + bytes;
                    const unsigned char want = inside ? src[from + i - at] : 0xEE;
                    ASSERT_EQ(dst[i], want) << "target offset " << to << ", source offset " << from
                                            << ", " << bytes << " bytes, byte " << i;
                }
            }
}

}  // namespace
