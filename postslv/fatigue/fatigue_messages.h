// The fatigue job's messages: code to text, and the mapping of whatever a job
// throws to a code and a text.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace zq_fatigue {

// The fixed text of a code of the table; nullptr for any other code.
const char* fatigue_message_text(int32_t code);

// A wide path as narrow (UTF-8) text for a message; "Cannot found path" when
// the conversion gives nothing.
std::string path_to_ansi(const std::wstring& path);

// Throws std::runtime_error with the message of code. Codes 100, 200 and 300
// append the path of the file they name; a code outside the table uses text,
// or "Unknown failure occurred." when text is empty.
[[noreturn]] void raise_fatigue_message(int32_t code, const std::string& text,
                                        const std::wstring& input_path,
                                        const std::wstring& stress_path,
                                        const std::wstring& result_path);

// Code and text of a failure: a FatigueExteption or a thrown int32 gives its
// code and no text; a standard exception or a character string code 1000 with
// its text; anything else code 1000, "Unknown failure occurred.".
std::pair<int32_t, std::string> fatigue_failure(std::exception_ptr failure);

}  // namespace zq_fatigue
