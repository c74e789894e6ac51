// Tests of the block-wise line reader: CR LF pairs read as LF also where a
// pair straddles two blocks, lone CRs kept or used as the delimiter, and the
// last line without a break.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rdf/rdf_text.h"

namespace {

std::vector<std::string> ReadAll(const std::string& bytes, char delimiter) {
    std::istringstream in(bytes);
    KX::Road::Rdf::TextLineReader reader(in, delimiter);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(&line)) lines.emplace_back(line);
    EXPECT_FALSE(reader.Failed());
    return lines;
}

TEST(TextLineReader, LinesAcrossBlockBoundaries) {
    constexpr size_t kBlock = 65536;
    // Lines of 7 characters plus the break, with the first line padded so that
    // a break falls exactly on the boundary of the first block.
    for (size_t shift : {0, 1, 2, 3}) {
        for (const std::string eol : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << " eol " << eol.size());
            const size_t firstLength = kBlock - shift - eol.size() + 1;
            std::vector<std::string> expected{std::string(firstLength, 'a')};
            for (int k = 0; k < 20; ++k) expected.push_back("line" + std::to_string(100 + k));
            std::string bytes;
            for (const std::string& l : expected) bytes += l + eol;
            EXPECT_EQ(ReadAll(bytes, eol == "\r" ? '\r' : '\n'), expected);
        }
    }
}

TEST(TextLineReader, LoneCarriageReturnsAndTheLastLine) {
    // Split at LF: a lone CR stays in its line, CR LF does not.
    EXPECT_EQ(ReadAll("a\rb\r\nc\n\nd", '\n'), (std::vector<std::string>{"a\rb", "c", "", "d"}));
    // Split at CR: CR LF reads as LF, which stays in its line.
    EXPECT_EQ(ReadAll("a\rb\r\nc\r", '\r'), (std::vector<std::string>{"a", "b\nc"}));
    // A CR as the very last byte.
    EXPECT_EQ(ReadAll(std::string(65535, 'x') + "\r", '\n'),
              (std::vector<std::string>{std::string(65535, 'x') + "\r"}));
    EXPECT_TRUE(ReadAll("", '\n').empty());
}

}  // namespace
