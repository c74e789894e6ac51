// This file contains the exception classes KX::Exception and
// KX::XmlStreamException and the throw helper KX::ExceptionThrower.
#include "KXUtil/KXException.h"

#include <cstdarg>
#include <utility>

#include "core/KXDebugInternal.h"
#include "text/KXStringUtf8.h"

namespace KX {

// Leaves both strings empty, without even the file and line labels, since only Assign writes
// those.
Exception::Exception() = default;

Exception::Exception(const wchar_t* message, const wchar_t* file, unsigned int line) {
    Assign(message, file, line);
}

Exception::Exception(const Exception& other) = default;
Exception& Exception::operator=(const Exception& other) = default;
Exception::~Exception() = default;

void Exception::Assign(const wchar_t* message, const wchar_t* file, unsigned int line) {
    m_fullText = message ? message : L"";
    m_fullText += L"\nin file : ";
    m_fullText += file ? file : L"";
    m_fullText += L"\nline : ";
    m_fullText += std::to_wstring(line);
    m_fullText += L'\n';
    // Lossy on purpose: a message that cannot be narrowed must still throw.
    m_what = Utf8::FromWide(m_fullText);
}

// The conversion was done in Assign, so nothing here can throw. The pointer lasts until this
// object is assigned to or destroyed.
const char* Exception::what() const noexcept { return m_what.c_str(); }

std::wstring Exception::GetErrorMessage() const { return m_fullText; }

Exception Exception::MakeException(const wchar_t* file, unsigned int line, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::wstring message = Debug::VFormat(format, args);
    va_end(args);
    // Returns the exception without throwing it; the caller writes the throw. Passing c_str() ends
    // the message at its first zero character.
    return Exception(message.c_str(), file, line);
}

XmlStreamException::XmlStreamException() = default;

XmlStreamException::XmlStreamException(const wchar_t* message, const wchar_t* file, unsigned int line)
    : Exception(message, file, line) {}

XmlStreamException::XmlStreamException(const XmlStreamException& other) = default;
XmlStreamException& XmlStreamException::operator=(const XmlStreamException& other) = default;
XmlStreamException::~XmlStreamException() = default;

// Repeats the formatting because Exception::MakeException returns a plain Exception, which a
// handler for XmlStreamException would not catch.
XmlStreamException XmlStreamException::MakeException(const wchar_t* file, unsigned int line,
                                                     const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::wstring message = Debug::VFormat(format, args);
    va_end(args);
    return XmlStreamException(message.c_str(), file, line);
}

ExceptionThrower::ExceptionThrower() : m_line(0) {}
// Copies the file name, so the caller's pointer need not outlive this constructor.
ExceptionThrower::ExceptionThrower(const wchar_t* file, unsigned int line)
    : m_file(file ? file : L""), m_line(line) {}
ExceptionThrower::ExceptionThrower(const ExceptionThrower&) = default;
ExceptionThrower::ExceptionThrower(ExceptionThrower&&) noexcept = default;
ExceptionThrower& ExceptionThrower::operator=(const ExceptionThrower&) = default;
ExceptionThrower& ExceptionThrower::operator=(ExceptionThrower&&) noexcept = default;
ExceptionThrower::~ExceptionThrower() = default;

void ExceptionThrower::operator()(const wchar_t* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::wstring message = Debug::VFormat(format, args);
    // Must come before the throw, which leaves the function and would skip it.
    va_end(args);
    // Assign copies the file text into the exception, which therefore outlives a temporary thrower
    // destroyed during unwinding.
    throw Exception(message.c_str(), m_file.c_str(), m_line);
}

}  // namespace KX
