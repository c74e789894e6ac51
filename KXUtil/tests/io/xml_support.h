// Helpers of the storage tests: storages of each kind with their interfaces,
// a sample document written through the generic stream operations, and its
// check after reading back.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "KXUtil/KXStorage.h"
#include "test_support.h"

namespace kxtest {

using KX::ItfPtr;
namespace IO = KX::IO;

template <class I, class P>
I* As(const P& p) {
    return dynamic_cast<I*>(p.GetInterface());
}
template <class I, class P>
I* As(P* p) {
    return dynamic_cast<I*>(p);
}

struct Dom {
    ItfPtr<IO::IStorage> storage;
    IO::IOutStorage* out;
    IO::IInStorage* in;
    IO::IXmlStorage* xml;
    explicit Dom(bool allowSameName = false)
        : storage(IO::CreateStorage(nullptr, IO::XmlDom, IO::ReadWrite, allowSameName)),
          out(As<IO::IOutStorage>(storage)),
          in(As<IO::IInStorage>(storage)),
          xml(As<IO::IXmlStorage>(storage)) {}
    // A new root element called name.
    ItfPtr<IO::IOutStream> Root(const wchar_t* name = L"Root") {
        ItfPtr<IO::IOutStream> r = out->CreateOutStream(name);
        EXPECT_TRUE(out->SetRootStream(r));
        return r;
    }
    bool Load(const std::string& text) { return xml->LoadFromString(std::wstring(text.begin(), text.end()).c_str()); }
};

struct Reader {
    ItfPtr<IO::IStorage> storage;
    IO::IInStorage* in;
    explicit Reader(const std::string& path)
        : storage(IO::CreateStorage(Wide(path).c_str(), IO::XmlSequential, IO::Read, false)),
          in(As<IO::IInStorage>(storage)) {}
    void SetValueAsElement(bool on) { As<IO::IXmlStorageBase>(storage)->SetValueAsElement(on); }
    ItfPtr<IO::IInStream> Root() { return in->GetRootInStream(); }
};

struct Writer {
    ItfPtr<IO::IStorage> storage;
    IO::IOutStorage* out;
    explicit Writer(const std::string& path)
        : storage(IO::CreateStorage(Wide(path).c_str(), IO::XmlSequential, IO::Write, false)),
          out(As<IO::IOutStorage>(storage)) {}
    void SetValueAsElement(bool on) { As<IO::IXmlStorageBase>(storage)->SetValueAsElement(on); }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

// The sample: values of every kind on the root, then a vector, an
// orientation and a transformation matrix. The doubles of the matrices need
// all 17 digits (0.1 + 0.2) or are exact.
inline const wchar_t* const kSampleText = L"a&b <\"q\">";
inline KX::OMatrix SampleOrientation() {
    KX::OMatrix o;
    const double rows[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) o.m[i] = rows[i];
    return o;
}
inline KX::TMatrix SampleTransformation() {
    KX::TMatrix t;  // identity orientation
    t.m[12] = 1;
    t.m[13] = -2;
    t.m[14] = 0.1 + 0.2;
    return t;
}

inline void WriteSample(IO::IOutStream* root) {
    EXPECT_TRUE(root->WriteDouble(L"d", 1.5));
    EXPECT_TRUE(root->WriteInt(L"i", -42));
    EXPECT_TRUE(root->WriteInt64(L"l", -1));
    EXPECT_TRUE(root->WriteBool(L"b", true));
    EXPECT_TRUE(root->WriteString(L"s", kSampleText));
    EXPECT_TRUE(root->WriteVector(L"v", KX::Vector(1, -2, 3.25)));
    EXPECT_TRUE(root->WriteOMatrix(L"o", SampleOrientation()));
    EXPECT_TRUE(root->WriteTMatrix(L"t", SampleTransformation()));
}

// Reads the sample in the order it was written (what a streaming reader
// needs) and compares every value exactly.
inline void CheckSample(IO::IInStream* root) {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ReadDouble(L"d"), 1.5);
    EXPECT_EQ(root->ReadInt(L"i"), -42);
    EXPECT_EQ(root->ReadInt64(L"l"), -1);
    EXPECT_TRUE(root->ReadBool(L"b"));
    EXPECT_EQ(root->ReadString(L"s"), kSampleText);
    const KX::Vector v = root->ReadVector(L"v");
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, -2);
    EXPECT_EQ(v.z, 3.25);
    const KX::OMatrix o = root->ReadOMatrix(L"o"), eo = SampleOrientation();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(o.m[i], eo.m[i]) << i;
    const KX::TMatrix t = root->ReadTMatrix(L"t"), et = SampleTransformation();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.m[i], et.m[i]) << i;
}

// The sample as the formatted save writes it (XML declaration of the
// document, two-space indentation), and its rows.
inline const char* const kSampleRows =
    "  <o>\n"
    "    <Element>\n"
    "      <X>0.6, 0.8, 0</X>\n"
    "      <Y>-0.8, 0.6, 0</Y>\n"
    "      <Z>0, 0, 1</Z>\n"
    "    </Element>\n"
    "  </o>\n"
    "  <t>\n"
    "    <Element>\n"
    "      <X>1, 0, 0</X>\n"
    "      <Y>0, 1, 0</Y>\n"
    "      <Z>0, 0, 1</Z>\n"
    "      <Pos>1, -2, 0.30000000000000004</Pos>\n"
    "    </Element>\n"
    "  </t>\n";
inline const char* const kSampleRootTag =
    "<Root d=\"1.5\" i=\"-42\" l=\"0xffffffffffffffff\" b=\"true\" s=\"a&amp;b &lt;&quot;q&quot;&gt;\">\n"
    "  <v X=\"1\" Y=\"-2\" Z=\"3.25\"/>\n";

// One loopback HTTP server for one request: it answers with a small document
// and notes whether anybody connected (it waits two seconds at most).
class OneShotHttpServer {
public:
    OneShotHttpServer() {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            listen(m_listen, 1) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~OneShotHttpServer() {
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) close(m_listen);
    }
    int Port() const { return m_port; }
    // Whether anybody connected so far; ends the wait (the caller's read is
    // over, so no connection can come later).
    bool Connected() {
        if (m_listen >= 0) shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        return m_connected;
    }

private:
    void Serve() {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1) return;
        const int c = accept(m_listen, nullptr, nullptr);
        if (c < 0) return;
        m_connected = true;
        char request[2048];
        [[maybe_unused]] const ssize_t got = recv(c, request, sizeof request, 0);
        const std::string body = "<?xml version=\"1.0\"?><r a=\"1\"/>";
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body;
        [[maybe_unused]] const ssize_t sent = send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(c);
    }

    int m_listen = -1;
    int m_port = 0;
    bool m_connected = false;
    std::thread m_thread;
};

}  // namespace kxtest
