// Trace capture of the KXUtil tests.
#include "test_support.h"

namespace kxtest {

TraceCapture::TraceCapture() {
    m_old = KX::Debug::SetTraceSink([this](std::string_view t) { m_text += t; });
}

TraceCapture::~TraceCapture() { KX::Debug::SetTraceSink(std::move(m_old)); }

}  // namespace kxtest
