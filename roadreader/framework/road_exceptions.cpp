// This file holds the messages of the road reader's exceptions and
// FormatString, which builds them.
#include "framework/road_exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace KX::Road {

// The length is measured by a first pass, then the text is formatted into a
// buffer of that length plus one.
std::string FormatStringV(const char* format, va_list args) {
    if (format == nullptr) return std::string();
    va_list again;
    // The measuring pass uses up args, so the second pass needs its own copy, taken before the
    // first one runs.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    // A negative length is a formatting error and zero is an empty result; both leave text empty.
    if (length > 0) {
        // vsnprintf also writes a terminating null, hence the extra element: a text of 5
        // characters needs a buffer of 6, and assign then takes only the 5.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        if (std::vsnprintf(buffer.data(), buffer.size(), format, again) == length)
            text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

// Both names go through %s and must be non-null strings; "GetReaderItf" and "pItf" give
// "GetReaderItf : argument <pItf> is NULL."
ArgumentNull::ArgumentNull(const char* function, const char* argument)
    : InvalidArgument(FormatString("%s : argument <%s> is NULL.", function, argument), 1) {}

RDFNotASCIIFormat::RDFNotASCIIFormat()
    : RDFInvalidHeader("CheckHeaderBlock : Only 'ASCII' Format can be used.", 151) {}

RDFUnknownFormat::RDFUnknownFormat()
    : RDFInvalidHeader("CheckHeaderBlock : FILE_FORMAT command not found.", 152) {}

// Code 161 belongs to the U/V-grid request, so this header error is not next to 151 and 152;
// catching RDFInvalidHeader covers all three.
RDFDuplicatedSection::RDFDuplicatedSection(const std::string& section)
    : RDFInvalidHeader(FormatString("CheckHeaderBlock : Section <%s> is duplicated.", section.c_str()),
                       162) {}

// The key is an argument and not part of the format, so a percent sign in it is printed as it
// stands.
RDFKeyNotFound::RDFKeyNotFound(const std::string& key)
    : RDFInvalidValue(FormatString("FindValue : Key <%s> is not found.", key.c_str()), 153) {}

// Value first, then key.
RDFInvalidStringValue::RDFInvalidStringValue(const std::string& key, const std::string& value)
    : RDFInvalidValue(FormatString("FindValue : Value <%s> for key <%s> is invalid.", value.c_str(),
                                   key.c_str()),
                      154) {}

// The text is the same as that of RDFInvalidStringValue; only the type and code 155 instead of 154
// tell them apart.
RDFUnknownValue::RDFUnknownValue(const std::string& key, const std::string& value)
    : RDFInvalidValue(FormatString("FindValue : Value <%s> for key <%s> is invalid.", value.c_str(),
                                   key.c_str()),
                      155) {}

// Derives directly from RoadReaderException, so handlers for the header or value errors do not
// catch it.
RDFInvalidMethod::RDFInvalidMethod(const std::string& method)
    : RoadReaderException(
          FormatString("CheckModelType : Model method is <%s>, only '3D' mothod is supported.",
                       method.c_str()),
          156) {}

RDFInvalidNodeSequence::RDFInvalidNodeSequence(const std::string& indexDigits)
    : RDFInvalidNodeElement(
          FormatString("ReadSingleNode : Index of node is not sequential or does not start with 1.\n"
                       "\t Index : %s",
                       indexDigits.c_str()),
          157) {}

// Shares its wording with RDFElementNodeNotFound; code 158 marks this one, 160 the other.
RDFNodeIndexNotFound::RDFNodeIndexNotFound(int index)
    : RDFInvalidNodeElement(FormatString("ReadSingleNode : Node witn index %d is not found.", index),
                            158) {}

RDFInvalidNodeElementCount::RDFInvalidNodeElementCount(int nodeCount, int elementCount)
    : RDFInvalidNodeElement(FormatString("Invalid RDF file.\n\tNumber of node    : %d\n"
                                         "\tNumber of element : %d",
                                         nodeCount, elementCount),
                            159) {}

RDFElementNodeNotFound::RDFElementNodeNotFound(int index)
    : RDFInvalidNodeElement(FormatString("ReadSingleNode : Node witn index %d is not found.", index),
                            160) {}

// Takes digits for a number that may not fit an int; message and code match the int overload, so
// index 12 and "12" read alike.
RDFElementNodeNotFound::RDFElementNodeNotFound(const std::string& indexDigits)
    : RDFInvalidNodeElement(
          FormatString("ReadSingleNode : Node witn index %s is not found.", indexDigits.c_str()), 160) {}

}  // namespace KX::Road
