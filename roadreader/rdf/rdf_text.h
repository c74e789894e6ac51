// The lines of an RDF file as a text stream delivers them: CR LF pairs read
// as LF, then split at one delimiter (the file's first line break). Reads in
// blocks, so a file of any size streams through a fixed buffer, and a caller
// may stop after the lines it needs.
#pragma once

#include <istream>
#include <string>
#include <string_view>

namespace KX::Road::Rdf {

class TextLineReader {
public:
    TextLineReader(std::istream& in, char delimiter) : m_in(in), m_delimiter(delimiter) {}

    // The next line without its delimiter (possibly empty), valid until the
    // next call; false at the end of the input.
    bool Next(std::string_view* line);
    // A read error ended the input early.
    bool Failed() const { return m_failed; }

    // The whole rest of the input, translated, appended to text; false after
    // a read error.
    bool ReadAll(std::string* text);

private:
    // The next block of translated bytes into m_block; false at the end.
    bool Fill();

    std::istream& m_in;
    char m_delimiter;
    std::string m_raw, m_block;  // m_block[m_pos ..] is not returned yet
    size_t m_pos = 0;
    std::string m_line;  // a line that spans blocks
    bool m_pendingCR = false;  // the last raw byte was a CR: is an LF next?
    bool m_failed = false;
};

}  // namespace KX::Road::Rdf
