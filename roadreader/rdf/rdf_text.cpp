// This file reads the lines of an RDF file in blocks, translating CR LF
// pairs to LF as a text stream does.
#include "rdf/rdf_text.h"

#include <cstring>

namespace KX::Road::Rdf {

namespace {
constexpr size_t kBlockSize = size_t{1} << 16;
}  // namespace

bool TextLineReader::Fill() {
    m_raw.resize(kBlockSize);
    size_t got = 0;
    if (!m_failed) {
        m_in.read(m_raw.data(), static_cast<std::streamsize>(m_raw.size()));
        got = static_cast<size_t>(m_in.gcount());
        if (m_in.bad()) m_failed = true;
    }
    m_block.clear();
    m_pos = 0;
    if (m_pendingCR && (got == 0 || m_raw[0] != '\n')) m_block += '\r';  // a CR standing alone
    m_pendingCR = false;
    if (got == 0) return !m_block.empty();
    if (std::memchr(m_raw.data(), '\r', got) == nullptr) {
        m_block.append(m_raw.data(), got);
        return true;
    }
    for (size_t r = 0; r < got; ++r) {
        const char c = m_raw[r];
        if (c == '\r') {
            if (r + 1 == got) {
                m_pendingCR = true;  // decided by the next block
                continue;
            }
            if (m_raw[r + 1] == '\n') continue;  // CR LF reads as LF
        }
        m_block += c;
    }
    return true;  // possibly empty: the caller reads on
}

bool TextLineReader::ReadAll(std::string* text) {
    text->append(m_block, m_pos);
    m_pos = m_block.size();
    while (Fill()) {
        text->append(m_block);
        m_pos = m_block.size();
    }
    return !m_failed;
}

bool TextLineReader::Next(std::string_view* line) {
    m_line.clear();
    for (;;) {
        if (m_pos == m_block.size() && !Fill()) {
            if (m_line.empty()) return false;
            *line = m_line;  // the last line, without a delimiter
            return true;
        }
        const char* start = m_block.data() + m_pos;
        const size_t left = m_block.size() - m_pos;
        const void* hit = std::memchr(start, m_delimiter, left);
        if (hit != nullptr) {
            const size_t length = static_cast<size_t>(static_cast<const char*>(hit) - start);
            m_pos += length + 1;
            if (m_line.empty()) {
                *line = std::string_view(start, length);
            } else {
                m_line.append(start, length);
                *line = m_line;
            }
            return true;
        }
        m_line.append(start, left);
        m_pos = m_block.size();
    }
}

}  // namespace KX::Road::Rdf
