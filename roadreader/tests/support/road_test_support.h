// Helpers shared by the road reader tests and benchmark: capture of the
// printer's messages, a temporary directory for the files they write, edits
// of file texts, and the thread count of the parallel loops.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "test_temp_dir.h"

namespace roadtest {

struct Message {
    int level;
    std::string text;
};

// Collects every printed message (printer level 5) while it lives, then
// restores the printer's level and callback.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<Message>& All() const;
    // Every text, each followed by a '|'.
    std::string Joined() const;
    void Clear();

    // The callback that collects.
    static int Collect(int level, char* text);

private:
    int m_level;
    KX::Road::MessageCallback m_old;
};

// Runs the parallel loops on a given number of threads while it lives (0:
// the OpenMP runtime's maximum).
class ThreadCount {
public:
    explicit ThreadCount(int n);
    ~ThreadCount();
};

// text with the first occurrence of from replaced by to (from must occur).
inline std::string Edit(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no <" + from + "> in the test file");
    return text.replace(at, from.size(), to);
}

// Every "\n" of text replaced by eol.
inline std::string WithLineEnds(const std::string& text, const std::string& eol) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += eol;
        else out += c;
    }
    return out;
}

class TempDir : public zqtest::TempDir {
public:
    TempDir() : zqtest::TempDir("kxroad_test_") {}
};

}  // namespace roadtest
