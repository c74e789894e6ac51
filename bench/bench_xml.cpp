// XML storages against raw libxml2 calls doing the same work, measured in one
// run, on a document of 10^5 records (about 13 MB):
//   <Record id="7" name="record-7" value="0.142857" flag="true">
//     <Pos X="7" Y="3.5" Z="-7"/>
//   </Record>
//  1. DOM storage: building the tree and saving it (goal: within 3x of
//     xmlNewChild / xmlSetProp / xmlSaveFormatFile), and opening and reading
//     it (xmlReadFile and a walk with xmlGetProp);
//  2. streaming reader against a plain xmlTextReader loop (goal: within 2x);
//  3. streaming writer against plain xmlTextWriter calls (goal: within 1.5x);
//  4. adding N children under one element of a DOM storage: time(2N)/time(N),
//     with same-name children allowed (no check: linear) and refused (each add
//     compares the names of the children already there: quadratic).
// Ratios come from alternating rounds, fastest of each: a shared machine
// changes speed over seconds, which would favour whichever side ran in a fast
// phase. It writes its files into a temporary folder and deletes them.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "KXUtil/KXStorage.h"

namespace {

using KX::ItfPtr;
namespace IO = KX::IO;

// StreamRead and RawStreamRead count the records they meet and abort unless the total equals this,
// so writers and readers must share the constant.
constexpr int kRecords = 100000;

// The process id in the folder name keeps concurrent runs apart. The one instance is the static in
// Temp(), so the folder goes when the program exits normally; std::abort runs no static
// destructors and leaves it in place.
struct Files {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench_xml_" + std::to_string(::getpid()));
    Files() { std::filesystem::create_directories(dir); }
    ~Files() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
};

Files& Temp() {
    static Files f;
    return f;
}

// Widens char by char with no decoding, so the text has to be ASCII to come out unchanged.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Record r's values.
double Value(int r) { return 1.0 / (r + 7); }
std::wstring Name(int r) { return L"record-" + std::to_wstring(r); }

// Yields null when the object does not implement I. The cast itself takes no hold on the object,
// so p has to outlive the use of the result.
template <class I, class P>
I* As(const P& p) {
    return dynamic_cast<I*>(p.GetInterface());
}

double g_sink = 0;  // keeps the reads alive

// ---- the storages ----------------------------------------------------------

void WriteRecords(IO::IOutStream* root, bool endElements) {
    // Serves both storages. For r = 7 it writes id 7, name record-7, value 1/14, flag false and
    // Pos (7, 3.5, -7); RawRecord must produce the same values or the two sides stop doing equal
    // work.
    for (int r = 0; r < kRecords; ++r) {
        ItfPtr<IO::IOutStream> rec = root->CreateChildOutStream(L"Record");
        // The DOM path attaches the record to its parent explicitly, and does so before filling
        // it.
        if (!endElements) root->AddChildStream(rec);
        rec->WriteInt(L"id", r);
        rec->WriteString(L"name", Name(r).c_str());
        rec->WriteDouble(L"value", Value(r));
        rec->WriteBool(L"flag", r % 2 == 0);
        rec->WriteVector(L"Pos", KX::Vector(r, r * 0.5, -r));
        // The streaming path closes the record before the next one is created, the counterpart of
        // the last xmlTextWriterEndElement in RawStreamWrite's loop.
        if (endElements) As<IO::IXmlWriterStream>(rec)->EndElement();
    }
}

void ReadRecord(IO::IInStream* rec) {
    // C++ leaves the order of the reads within this sum open. Pos is read in a statement of its
    // own, so it comes after all four of them, as it does in the document.
    g_sink += rec->ReadInt(L"id") + rec->ReadDouble(L"value") + rec->ReadBool(L"flag") +
              static_cast<double>(rec->ReadString(L"name").size());
    const KX::Vector p = rec->ReadVector(L"Pos");
    g_sink += p.x + p.y + p.z;
}

void DomWrite(const std::string& path) {
    // The null path starts an empty in-memory tree; the file name comes in only at Save. The final
    // true allows same-name children, which is needed because every child here is called Record.
    ItfPtr<IO::IStorage> s = IO::CreateStorage(nullptr, IO::XmlDom, IO::Read, true);
    IO::IOutStorage* out = As<IO::IOutStorage>(s);
    ItfPtr<IO::IOutStream> root = out->CreateOutStream(L"Records");
    out->SetRootStream(root);
    WriteRecords(root, false);
    // Aborting on failure keeps an incomplete write from being reported as a fast time.
    if (!out->Save(Wide(path).c_str())) std::abort();
}

void DomRead(const std::string& path) {
    ItfPtr<IO::IStorage> s = IO::CreateStorage(Wide(path).c_str(), IO::XmlDom, IO::Read, true);
    if (!s) std::abort();
    ItfPtr<IO::IInStream> root = As<IO::IInStorage>(s)->GetRootInStream();
    // GetChildStreams hands over the whole set of records before the first is read, whereas
    // StreamRead steps from one to the next.
    for (const ItfPtr<IO::IInStream>& rec : root->GetChildStreams(L"Record")) ReadRecord(rec);
}

void StreamRead(const std::string& path) {
    ItfPtr<IO::IStorage> s = IO::CreateStorage(Wide(path).c_str(), IO::XmlSequential, IO::Read, false);
    ItfPtr<IO::IInStream> root = As<IO::IInStorage>(s)->GetRootInStream();
    int n = 0;
    // The temporary from GetChildStream lives until rec has been initialised from the cast
    // pointer. Each record is read in full before the step to the next one.
    for (ItfPtr<IO::IXmlReaderStream> rec(As<IO::IXmlReaderStream>(root->GetChildStream(L"Record"))); rec;
         rec = rec->GetNextSameNameStream(), ++n)
        ReadRecord(rec);
    // A walk that ended early would otherwise look like a very fast reader.
    if (n != kRecords) std::abort();
}

void StreamWrite(const std::string& path) {
    // The path is given at creation, so there is no Save call as in DomWrite. Locals are destroyed
    // in reverse order, which releases root before the storage.
    ItfPtr<IO::IStorage> s = IO::CreateStorage(Wide(path).c_str(), IO::XmlSequential, IO::Write, false);
    ItfPtr<IO::IOutStream> root = As<IO::IOutStorage>(s)->CreateOutStream(L"Records");
    WriteRecords(root, true);
}

// ---- the same work with raw libxml2 calls ----------------------------------

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// The order must match the indices of RawRecord::text, since the writers pair the two arrays by
// position.
const char* const kRecordAttributes[4] = {"id", "name", "value", "flag"};
const char* const kAxes[3] = {"X", "Y", "Z"};

// Record r's attribute texts, formatted as the storages' defaults (%d, %G).
struct RawRecord {
    char text[4][32];
    char xyz[3][32];
    explicit RawRecord(int r) {
        std::snprintf(text[0], sizeof text[0], "%d", r);
        std::snprintf(text[1], sizeof text[1], "record-%d", r);
        // %G keeps six significant digits and switches to an exponent below 0.0001: record 0 gives
        // 1/7 as 0.142857, record 99999 gives 1/100006 as 9.9994E-06.
        std::snprintf(text[2], sizeof text[2], "%G", Value(r));
        std::snprintf(text[3], sizeof text[3], "%s", r % 2 == 0 ? "true" : "false");
        // r is negated as an int, so record 0 prints 0; negating a double zero would print -0. Six
        // digits hold every coordinate exactly, the longest being 49999.5 and its like.
        const double p[3] = {double(r), r * 0.5, double(-r)};
        for (int i = 0; i < 3; ++i) std::snprintf(xyz[i], sizeof xyz[i], "%G", p[i]);
    }
};

void RawDomWrite(const std::string& path) {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, X("Records"));
    xmlDocSetRootElement(doc, root);
    for (int r = 0; r < kRecords; ++r) {
        const RawRecord t(r);
        xmlNodePtr rec = xmlNewChild(root, nullptr, X("Record"), nullptr);
        for (int i = 0; i < 4; ++i) xmlSetProp(rec, X(kRecordAttributes[i]), X(t.text[i]));
        xmlNodePtr pos = xmlNewChild(rec, nullptr, X("Pos"), nullptr);
        for (int i = 0; i < 3; ++i) xmlSetProp(pos, X(kAxes[i]), X(t.xyz[i]));
    }
    if (xmlSaveFormatFile(path.c_str(), doc, 1) < 0) std::abort();
    // Frees the whole tree, as the document owns every node linked into it. This is part of the
    // timed work, just as DomWrite's storage goes out of scope inside its own timed call.
    xmlFreeDoc(doc);
}

// Reads a record's values (or a Pos element's) through get(name), which
// returns a library copy of the attribute.
template <class Get>
void RawReadRecord(Get get) {
    // A missing attribute counts as 0. The copy is released with xmlFree because libxml2 allocated
    // it.
    const auto number = [&](const char* name) {
        xmlChar* v = get(name);
        const double d = v ? std::strtod(reinterpret_cast<char*>(v), nullptr) : 0.0;
        xmlFree(v);
        return d;
    };
    g_sink += number("id") + number("value");
    xmlChar* flag = get("flag");
    xmlChar* name = get("name");
    // xmlStrlen returns 0 for null, so a missing name adds nothing.
    g_sink += (flag && xmlStrEqual(flag, X("true"))) + xmlStrlen(name);
    xmlFree(flag);
    xmlFree(name);
}
template <class Get>
void RawReadPos(Get get) {
    for (const char* axis : kAxes) {
        xmlChar* v = get(axis);
        g_sink += v ? std::strtod(reinterpret_cast<char*>(v), nullptr) : 0.0;
        xmlFree(v);
    }
}

void RawDomRead(const std::string& path) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, 0);
    if (!doc) std::abort();
    // The element-only walk passes over text nodes such as the whitespace of indentation.
    for (xmlNodePtr rec = xmlFirstElementChild(xmlDocGetRootElement(doc)); rec; rec = xmlNextElementSibling(rec)) {
        if (!xmlStrEqual(rec->name, X("Record"))) continue;
        RawReadRecord([&](const char* n) { return xmlGetProp(rec, X(n)); });
        for (xmlNodePtr c = xmlFirstElementChild(rec); c; c = xmlNextElementSibling(c))
            if (xmlStrEqual(c->name, X("Pos"))) {
                RawReadPos([&](const char* n) { return xmlGetProp(c, X(n)); });
                break;
            }
    }
    xmlFreeDoc(doc);
}

void RawStreamRead(const std::string& path) {
    // XML_PARSE_HUGE lifts the parser's built-in size limits, and XML_PARSE_NONET forbids network
    // access.
    xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_HUGE | XML_PARSE_NONET);
    if (!r) std::abort();
    // Reads from whichever node the reader currently stands on, so one closure serves both Record
    // and Pos.
    const auto get = [&](const char* n) { return xmlTextReaderGetAttribute(r, X(n)); };
    int n = 0;
    // Both the end of the document (0) and a parse error (-1) end the loop; the count check below
    // catches an error that cuts records off.
    while (xmlTextReaderRead(r) == 1) {
        // End tags are reported as nodes too; without this test each Record would be counted
        // twice.
        if (xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) continue;
        // This string belongs to the reader and is not freed, unlike the attribute copies.
        const xmlChar* name = xmlTextReaderConstName(r);
        if (xmlStrEqual(name, X("Record"))) {
            ++n;
            RawReadRecord(get);
        } else if (xmlStrEqual(name, X("Pos"))) {
            RawReadPos(get);
        }
    }
    xmlFreeTextReader(r);
    if (n != kRecords) std::abort();
}

void RawStreamWrite(const std::string& path) {
    xmlTextWriterPtr w = xmlNewTextWriterFilename(path.c_str(), 0);
    xmlTextWriterSetIndent(w, 1);
    xmlTextWriterSetIndentString(w, X("  "));
    xmlTextWriterStartDocument(w, "1.0", "utf-8", nullptr);
    xmlTextWriterStartElement(w, X("Records"));
    for (int r = 0; r < kRecords; ++r) {
        const RawRecord t(r);
        xmlTextWriterStartElement(w, X("Record"));
        // Attributes have to come before Pos is started, because starting a child closes the
        // parent's start tag.
        for (int i = 0; i < 4; ++i) xmlTextWriterWriteAttribute(w, X(kRecordAttributes[i]), X(t.text[i]));
        xmlTextWriterStartElement(w, X("Pos"));
        for (int i = 0; i < 3; ++i) xmlTextWriterWriteAttribute(w, X(kAxes[i]), X(t.xyz[i]));
        // The first call ends Pos, the second Record.
        xmlTextWriterEndElement(w);
        xmlTextWriterEndElement(w);
    }
    // Also closes the element still open, Records.
    xmlTextWriterEndDocument(w);
    xmlFreeTextWriter(w);
}

// ---- adding N children under one element -----------------------------------

void AddChildren(int n, bool allowSameName) {
    ItfPtr<IO::IStorage> s = IO::CreateStorage(nullptr, IO::XmlDom, IO::Read, allowSameName);
    IO::IOutStorage* out = As<IO::IOutStorage>(s);
    ItfPtr<IO::IOutStream> root = out->CreateOutStream(L"Root");
    out->SetRootStream(root);
    for (int i = 0; i < n; ++i) {
        // Same names where allowed; distinct names where each add checks.
        const std::wstring name = allowSameName ? L"child" : L"child" + std::to_wstring(i);
        // A refused child returns a false value and aborts, so a timing covers exactly n
        // successful adds.
        if (!root->AddChildStream(root->CreateChildOutStream(name.c_str()))) std::abort();
    }
}

// ---- Google Benchmark entries ----------------------------------------------

const std::string& DomFile() {
    // Written once, on first use. All four read benchmarks share this file, so each storage and
    // its raw counterpart parse identical bytes.
    static const std::string p = [] {
        const std::string path = Temp().Path("dom.xml");
        DomWrite(path);
        return path;
    }();
    return p;
}

void BM_DomWrite(benchmark::State& st) {
    // The write benchmarks overwrite w.xml and leave dom.xml, which the readers need, untouched.
    for (auto _ : st) DomWrite(Temp().Path("w.xml"));
}
void BM_RawDomWrite(benchmark::State& st) {
    for (auto _ : st) RawDomWrite(Temp().Path("w.xml"));
}
void BM_DomRead(benchmark::State& st) {
    for (auto _ : st) DomRead(DomFile());
}
void BM_RawDomRead(benchmark::State& st) {
    for (auto _ : st) RawDomRead(DomFile());
}
void BM_StreamRead(benchmark::State& st) {
    for (auto _ : st) StreamRead(DomFile());
}
void BM_RawStreamRead(benchmark::State& st) {
    for (auto _ : st) RawStreamRead(DomFile());
}
void BM_StreamWrite(benchmark::State& st) {
    for (auto _ : st) StreamWrite(Temp().Path("w.xml"));
}
void BM_RawStreamWrite(benchmark::State& st) {
    for (auto _ : st) RawStreamWrite(Temp().Path("w.xml"));
}

BENCHMARK(BM_DomWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDomWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DomRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDomRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStreamWrite)->Unit(benchmark::kMillisecond);

// Fastest of rounds alternating between a and b, in seconds.
std::pair<double, double> Alternating(const std::function<void()>& a, const std::function<void()>& b,
                                      int rounds = 5) {
    using Clock = std::chrono::steady_clock;
    // The start value is larger than any real time, so the first round always replaces it.
    double best[2] = {1e300, 1e300};
    for (int round = 0; round < rounds; ++round)
        for (int which = 0; which < 2; ++which) {
            const auto t0 = Clock::now();
            (which ? b : a)();
            best[which] = std::min(best[which], std::chrono::duration<double>(Clock::now() - t0).count());
        }
    return {best[0], best[1]};
}

// t.first is the storage and t.second raw libxml2, so a ratio above 1 means the storage is slower.
// The goal is only printed; nothing compares it with the ratio.
void Report(const char* what, const std::pair<double, double>& t, const char* goal) {
    std::printf("%-34s %8.1f ms  raw libxml2 %8.1f ms  ratio %.2f%s\n", what, t.first * 1e3, t.second * 1e3,
                t.first / t.second, goal);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Creates the document before any benchmark runs, which keeps its writing out of the read
    // timings.
    const std::string file = DomFile();
    std::printf("document: %d records, %.1f MB\n", kRecords,
                static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    benchmark::RunSpecifiedBenchmarks();

    const std::string w = Temp().Path("w.xml");
    std::printf("\nalternating rounds, fastest of each:\n");
    Report("DOM storage: build and save", Alternating([&] { DomWrite(w); }, [&] { RawDomWrite(w); }),
           " (goal <= 3)");
    Report("DOM storage: open and read", Alternating([&] { DomRead(file); }, [&] { RawDomRead(file); }), "");
    Report("streaming reader", Alternating([&] { StreamRead(file); }, [&] { RawStreamRead(file); }),
           " (goal <= 2)");
    Report("streaming writer", Alternating([&] { StreamWrite(w); }, [&] { RawStreamWrite(w); }),
           " (goal <= 1.5)");

    // Refused names need a far smaller N: 4000 adds make 4000 * 3999 / 2 = 7,998,000 name
    // comparisons and 8000 make 31,996,000, a ratio near 4. Linear adding gives a ratio near 2.
    struct Scaling {
        const char* what;
        int n;
        bool allow;
    } scaling[] = {{"same-name children allowed", 100000, true}, {"same-name children refused", 4000, false}};
    for (const Scaling& s : scaling) {
        const auto t = Alternating([&] { AddChildren(s.n, s.allow); }, [&] { AddChildren(2 * s.n, s.allow); }, 3);
        std::printf("adding N children, %s: N = %d %.1f ms, 2N %.1f ms, time(2N)/time(N) %.2f\n", s.what, s.n,
                    t.first * 1e3, t.second * 1e3, t.second / t.first);
    }
    // Using the total after the last run keeps the compiler from dropping the additions made by
    // the readers.
    benchmark::DoNotOptimize(g_sink);
    benchmark::Shutdown();
    return 0;
}
