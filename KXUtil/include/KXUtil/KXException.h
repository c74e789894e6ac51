// Exceptions of the utility library: a wide message with the source file and
// line of the throw. The full text is
//   message "\nin file : " file "\nline : " line "\n"
// GetErrorMessage returns it wide; what() returns it as UTF-8, with U+FFFD in
// place of any wide value that has no UTF-8 form (building an exception never
// fails on its text).
#pragma once

#include <exception>
#include <string>

#include "KXUtil/KXExport.h"

namespace KX {

class KX_UTIL_API Exception : public std::exception {
public:
    // message and file: null reads as empty text.
    Exception(const wchar_t* message, const wchar_t* file, unsigned int line);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const char* what() const noexcept override;
    virtual std::wstring GetErrorMessage() const;

    // The message is formatted printf-style from format and its arguments
    // (wide strings as %ls); a format error gives an empty message.
    static Exception MakeException(const wchar_t* file, unsigned int line, const wchar_t* format, ...);

protected:
    Exception();

private:
    void Assign(const wchar_t* message, const wchar_t* file, unsigned int line);

    std::string m_what;      // UTF-8 form of m_fullText
    std::wstring m_fullText;
};

// For callers of the storage interfaces; the library itself never throws it.
class KX_UTIL_API XmlStreamException : public Exception {
public:
    XmlStreamException(const wchar_t* message, const wchar_t* file, unsigned int line);
    XmlStreamException(const XmlStreamException& other);
    XmlStreamException& operator=(const XmlStreamException& other);
    ~XmlStreamException() override;

    static XmlStreamException MakeException(const wchar_t* file, unsigned int line, const wchar_t* format, ...);

protected:
    XmlStreamException();
};

// The place of a throw: throw sites build one with their own source file and
// line and call it at once:
//   KX::ExceptionThrower(KX_WFILE, __LINE__)(L"Fail to write start element : %ls", name);
// The call throws the KX::Exception that MakeException builds; it is internal
// to the library.
class KX_UTIL_API ExceptionThrower {
public:
    ExceptionThrower(const wchar_t* file, unsigned int line);
    ExceptionThrower(const ExceptionThrower&);
    ExceptionThrower(ExceptionThrower&&) noexcept;
    ExceptionThrower& operator=(const ExceptionThrower&);
    ExceptionThrower& operator=(ExceptionThrower&&) noexcept;
    ~ExceptionThrower();

    [[noreturn]] __attribute__((visibility("hidden"))) void operator()(const wchar_t* format, ...) const;

private:
    ExceptionThrower();

    std::wstring m_file;
    unsigned int m_line;
};

}  // namespace KX

// The wide source file name of the current translation unit.
#define KX_WIDEN_IMPL(s) L##s
#define KX_WIDEN(s) KX_WIDEN_IMPL(s)
#define KX_WFILE KX_WIDEN(__FILE__)
