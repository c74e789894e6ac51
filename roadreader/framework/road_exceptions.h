// The road reader's exception family: every failure inside the readers is one
// of these, and its code is what the flat functions return. Thrown by value,
// caught by reference.
#pragma once

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace KX::Road {

// printf-style formatting into a string of any length; a format that cannot
// be formatted gives an empty string. Caller text goes in as an argument
// ("%s", text), never as the format.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// what() is the message; code the flat functions' result.
class RoadReaderException : public std::runtime_error {
public:
    RoadReaderException(const std::string& message, int code)
        : std::runtime_error(message), code(code) {}
    int code;
};

class InvalidArgument : public RoadReaderException {
    using RoadReaderException::RoadReaderException;
};
// "<function> : argument <name> is NULL."
class ArgumentNull : public InvalidArgument {
public:
    ArgumentNull(const char* function, const char* argument);
};
class ArgumentOutOfRange : public InvalidArgument {
public:
    explicit ArgumentOutOfRange(const std::string& message) : InvalidArgument(message, 6) {}
};
class ErrorReadingDataFromFile : public RoadReaderException {
public:
    explicit ErrorReadingDataFromFile(const std::string& message) : RoadReaderException(message, 2) {}
};
class NanValueFound : public RoadReaderException {
public:
    NanValueFound() : RoadReaderException("Nan value is found.", 11) {}
};
class UndefinedError : public RoadReaderException {
public:
    UndefinedError() : RoadReaderException("Undefined error.", -1) {}
};
class CosinLibNotFound : public RoadReaderException {
public:
    CosinLibNotFound() : RoadReaderException("Cosin product is not installed.", 101) {}
};
class CosinInitializeFailed : public RoadReaderException {
public:
    CosinInitializeFailed() : RoadReaderException("Failed to initialize Cosin library.", 102) {}
};

// RDF header errors.
class RDFInvalidHeader : public RoadReaderException {
    using RoadReaderException::RoadReaderException;
};
class RDFNotASCIIFormat : public RDFInvalidHeader {
public:
    RDFNotASCIIFormat();
};
class RDFUnknownFormat : public RDFInvalidHeader {
public:
    RDFUnknownFormat();
};
class RDFDuplicatedSection : public RDFInvalidHeader {
public:
    explicit RDFDuplicatedSection(const std::string& section);
};

// RDF key values.
class RDFInvalidValue : public RoadReaderException {
    using RoadReaderException::RoadReaderException;
};
class RDFKeyNotFound : public RDFInvalidValue {
public:
    explicit RDFKeyNotFound(const std::string& key);
};
class RDFInvalidStringValue : public RDFInvalidValue {
public:
    RDFInvalidStringValue(const std::string& key, const std::string& value);
};
class RDFUnknownValue : public RDFInvalidValue {
public:
    RDFUnknownValue(const std::string& key, const std::string& value);
};

class RDFInvalidMethod : public RoadReaderException {
public:
    explicit RDFInvalidMethod(const std::string& method);
};

// RDF node and element lines. Node numbers read from a line are passed as
// their digits (leading zeros dropped), so a number too long for an int is
// shown as written.
class RDFInvalidNodeElement : public RoadReaderException {
    using RoadReaderException::RoadReaderException;
};
class RDFInvalidNodeSequence : public RDFInvalidNodeElement {
public:
    explicit RDFInvalidNodeSequence(const std::string& indexDigits);
};
class RDFNodeIndexNotFound : public RDFInvalidNodeElement {
public:
    explicit RDFNodeIndexNotFound(int index);
};
class RDFInvalidNodeElementCount : public RDFInvalidNodeElement {
public:
    RDFInvalidNodeElementCount(int nodeCount, int elementCount);
};
class RDFElementNodeNotFound : public RDFInvalidNodeElement {
public:
    explicit RDFElementNodeNotFound(int index);
    explicit RDFElementNodeNotFound(const std::string& indexDigits);
};

// A U/V-grid request on an RDF road.
class RDFUVParamNotSupprted : public RoadReaderException {
public:
    explicit RDFUVParamNotSupprted(const std::string& message) : RoadReaderException(message, 161) {}
};

}  // namespace KX::Road
