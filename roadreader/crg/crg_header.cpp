// This file reads the header of a CRG file: the line rules, the sections and
// their key values, and the column definitions of $KD_DEFINITION.
#include "crg/crg_header.h"

#include <clocale>
#include <cstdarg>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "crg/crg_message.h"
#include "framework/road_exceptions.h"

namespace KX::Road::Crg {

namespace {

// Stands in both bounds of a key that takes real numbers; KeyLine looks at min and max only when
// the rule's integer flag is set.
constexpr double kAny = 0;

// Row k must describe the key whose RoadKey value is k: KeyLine stores a number under the index of
// the matching row, and the loader fetches it by enumerator.
constexpr KeyRule kRoadKeyTable[] = {
    {"REFERENCE_LINE_INCREMENT", false, kAny, kAny},
    {"REFERENCE_LINE_START_U", false, kAny, kAny},
    {"REFERENCE_LINE_END_U", false, kAny, kAny},
    {"LONG_SECTION_V_RIGHT", false, kAny, kAny},
    {"LONG_SECTION_V_LEFT", false, kAny, kAny},
    {"LONG_SECTION_V_INCREMENT", false, kAny, kAny},
    {"REFERENCE_LINE_START_X", false, kAny, kAny},
    {"REFERENCE_LINE_START_Y", false, kAny, kAny},
    {"REFERENCE_LINE_END_X", false, kAny, kAny},
    {"REFERENCE_LINE_END_Y", false, kAny, kAny},
    {"REFERENCE_LINE_START_PHI", false, kAny, kAny},
    {"REFERENCE_LINE_END_PHI", false, kAny, kAny},
    {"REFERENCE_LINE_START_Z", false, kAny, kAny},
    {"REFERENCE_LINE_END_Z", false, kAny, kAny},
    {"REFERENCE_LINE_START_S", false, kAny, kAny},
    {"REFERENCE_LINE_END_S", false, kAny, kAny},
    {"REFERENCE_LINE_START_B", false, kAny, kAny},
    {"REFERENCE_LINE_END_B", false, kAny, kAny},
};
// Catches a key added to only one of table and enum. Two swapped rows still pass, and their values
// would then be stored under each other's key.
static_assert(std::size(kRoadKeyTable) == kRoadKeyCount);

// The rows follow OptionKey. The whole-number ranges let the loader turn a border mode into an int
// without loss.
constexpr KeyRule kOptionKeyTable[] = {
    {"BORDER_MODE_U", true, 0, 4},        // 0 NaN, 1 zero, 2 keep last, 3 repeat, 4 mirror
    {"BORDER_MODE_V", true, 0, 4},
    {"BORDER_OFFSET_U", false, kAny, kAny},
    {"BORDER_OFFSET_V", false, kAny, kAny},
    {"BORDER_SMOOTH_UBEG", false, kAny, kAny},
    {"BORDER_SMOOTH_UEND", false, kAny, kAny},
    {"REFLINE_CONTINUATION", true, 0, 1},  // 0 straight on, 1 closed track
};
static_assert(std::size(kOptionKeyTable) == kOptionKeyCount);

// The rows follow ModifierKey. Taking a key here only means that its number is kept; the loader
// still refuses some values, such as a SCALE_LENGTH of 2.
constexpr KeyRule kModifierKeyTable[] = {
    {"GRID_NAN_MODE", true, 0, 2},
    {"GRID_NAN_OFFSET", false, kAny, kAny},
    {"SCALE_Z_GRID", false, kAny, kAny},
    {"SCALE_SLOPE", false, kAny, kAny},
    {"SCALE_BANKING", false, kAny, kAny},
    {"SCALE_LENGTH", false, kAny, kAny},
    {"SCALE_WIDTH", false, kAny, kAny},
    {"SCALE_CURVATURE", false, kAny, kAny},
    {"REFLINE_OFFSET_PHI", false, kAny, kAny},
    {"REFLINE_ROTCENTER_X", false, kAny, kAny},
    {"REFLINE_ROTCENTER_Y", false, kAny, kAny},
    {"REFLINE_OFFSET_X", false, kAny, kAny},
    {"REFLINE_OFFSET_Y", false, kAny, kAny},
    {"REFLINE_OFFSET_Z", false, kAny, kAny},
    {"REFPOINT_U", false, kAny, kAny},
    {"REFPOINT_U_FRACTION", false, kAny, kAny},
    {"REFPOINT_U_OFFSET", false, kAny, kAny},
    {"REFPOINT_V", false, kAny, kAny},
    {"REFPOINT_V_FRACTION", false, kAny, kAny},
    {"REFPOINT_V_OFFSET", false, kAny, kAny},
    {"REFPOINT_X", false, kAny, kAny},
    {"REFPOINT_Y", false, kAny, kAny},
    {"REFPOINT_Z", false, kAny, kAny},
    {"REFPOINT_PHI", false, kAny, kAny},
};
static_assert(std::size(kModifierKeyTable) == kModifierKeyCount);

// kOther must stay last, since m_seen takes its size from it. kNone holds both before the first
// section and after a lone '$'; m_sawSection tells the two apart.
enum class Section { kNone, kComment, kRoad, kOptions, kModifiers, kDefinition, kFile, kOther };

struct SectionEntry {
    const char* name;
    Section section;
};
// Names are compared whole, so $ROAD_CRG_OPTS is not taken for $ROAD_CRG. A keyword without a row
// becomes kOther, and its lines are passed over.
constexpr SectionEntry kSections[] = {
    {"CT", Section::kComment},
    {"ROAD_CRG", Section::kRoad},
    {"ROAD_CRG_OPTS", Section::kOptions},
    {"ROAD_CRG_MODS", Section::kModifiers},
    {"KD_DEFINITION", Section::kDefinition},
    {"ROAD_CRG_FILE", Section::kFile},
};

constexpr size_t kColumns = 72;     // header columns that count
constexpr size_t kMaxKeyword = 31;

// A view's length as a printf precision ("%.*s").
int Len(std::string_view s) { return static_cast<int>(s.size()); }

// A carriage return is not a blank here; Read takes it off the line end before anything is
// trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Plain ASCII ranges keep keywords and keys independent of the process locale, which the library's
// character tests would follow.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The result points into the caller's text, so it lives only as long as that text. A view of
// nothing but blanks comes back empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Besides settling unequal lengths early, this lets the loop index b by a's length.
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (Upper(a[k]) != Upper(b[k])) return false;
    return true;
}

// The word at the start of s (a letter, then letters, digits, '_').
std::string_view LeadingWord(std::string_view s) {
    // An empty result means that no word starts here. KeyLine then warns about the line, and Read
    // takes a '$' with no letter right after it as the end of a section.
    if (s.empty() || !IsLetter(s[0])) return {};
    size_t n = 1;
    while (n < s.size() && IsWordChar(s[n])) ++n;
    return s.substr(0, n);
}

// Lower case, runs of blanks as one blank, no blanks at the ends.
std::string NormalizedName(std::string_view s) {
    std::string out;
    // A blank is only remembered and is written when the next other character arrives, so a run
    // gives one: "Long   Section AT v" becomes "long section at v".
    bool blank = false;
    for (char c : Trim(s)) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += Lower(c);
    }
    return out;
}

// Reads one header and gathers its state in the members as the lines go by, so an instance serves
// a single call of Read.
class HeaderReader {
public:
    // Sizing the three value lists up front makes every key index valid even when its section is
    // absent. The name is kept as a pointer and must outlive the reader.
    HeaderReader(const char* name) : m_name(name) {
        m_header.road.resize(kRoadKeyCount);
        m_header.options.resize(kOptionKeyCount);
        m_header.modifiers.resize(kModifierKeyCount);
    }

    Header Read(std::string_view file);

private:
    // printf-style; the line number goes first.
    [[noreturn]] void Fail(const char* format, ...) const __attribute__((format(printf, 2, 3))) {
        // The format attribute counts the hidden object argument as the first, which puts the
        // format string second and its arguments third.
        va_list args;
        va_start(args, format);
        // The message is formatted on its own first, so that the line number can be put before it
        // and the argument list is closed before the throw.
        const std::string what = FormatStringV(format, args);
        va_end(args);
        throw LoadError(FormatString("line %zu: %s", m_line, what.c_str()));
    }
    void Warn(const char* format, ...) const __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        const std::string what = FormatStringV(format, args);
        va_end(args);
        // Unlike Fail this returns, and reading goes on; callers must leave the header in a usable
        // state after it.
        crgMsgPrint(kMsgWarning, "crgLoaderReadFile : %s : line %zu: %s\n", m_name, m_line, what.c_str());
    }
    void OpenSection(std::string_view keyword);
    void KeyLine(std::string_view line, std::span<const KeyRule> keys, KeyValues& values);
    void DefinitionLine(std::string_view line);
    Column ColumnOf(std::string_view name, std::string_view unit) const;

    const char* m_name;
    Header m_header;
    // Counted from 1 and raised before a line is looked at, so messages name the line as an editor
    // shows it.
    size_t m_line = 0;
    Section m_section = Section::kNone;
    // Stays true once a section has opened, even after a lone '$' has set m_section back to kNone.
    bool m_sawSection = false;
    // Needed because the header's format has a default, so its value alone cannot show whether a
    // line gave it.
    bool m_sawFormat = false;
    bool m_seen[static_cast<int>(Section::kOther) + 1] = {};  // sections met, by Section value
};

// Classifies the keyword, checks it against the sections met so far, and only then makes it
// current for the lines that follow.
void HeaderReader::OpenSection(std::string_view keyword) {
    Section section = Section::kOther;
    for (const SectionEntry& s : kSections)
        if (keyword.size() <= kMaxKeyword && EqualsNoCase(keyword, s.name)) section = s.section;
    // An unknown section in first place fails too: only $CT may come before the others.
    if (!m_sawSection && section != Section::kComment)
        Fail("a CRG file begins with a $CT section, not $%.*s", Len(keyword), keyword.data());
    m_sawSection = true;
    if (section == Section::kFile)
        Fail("%s", "files that refer to another CRG file ($ROAD_CRG_FILE) are not supported");
    // These four fill the header, and a second one would mix its values or columns with the first.
    // $CT and unknown sections may repeat.
    const bool unique = section == Section::kRoad || section == Section::kOptions ||
                        section == Section::kModifiers || section == Section::kDefinition;
    if (unique && m_seen[static_cast<int>(section)])
        Fail("section $%.*s is given twice", Len(keyword), keyword.data());
    m_seen[static_cast<int>(section)] = true;
    // Recorded when the section opens, so an empty one counts; the loader fills in its default
    // modifiers only when there was none.
    if (section == Section::kModifiers) m_header.hasModifiers = true;
    m_section = section;
}

// Splits the line at the '=', finds the key's row and stores the number under that row's index. A
// malformed line gets a warning, while a bad value of a known key ends the load.
void HeaderReader::KeyLine(std::string_view line, std::span<const KeyRule> keys, KeyValues& values) {
    line = Trim(line);
    if (line.empty()) return;
    const std::string_view key = LeadingWord(line);
    // Trimming here allows blanks between the key and the '='.
    std::string_view rest = Trim(line.substr(key.size()));
    if (key.empty() || rest.empty() || rest.front() != '=') {
        Warn("<%.*s> is not KEY = value; ignored", Len(line), line.data());
        return;
    }
    // May leave nothing, as in "SCALE_SLOPE =". A known key then fails as not a number; for an
    // unknown key the value is never looked at.
    rest = Trim(rest.substr(1));
    for (size_t k = 0; k < keys.size(); ++k) {
        if (!EqualsNoCase(key, keys[k].name)) continue;
        double value = 0;
        // Text after the number is ignored, so "0.01 m" gives 0.01.
        if (!LeadingNumber(rest, &value))
            Fail("%s: <%.*s> is not a number", keys[k].name, Len(rest), rest.data());
        // strtod also takes "inf" and "nan", and turns an overflowing number such as 1e999 into
        // infinity.
        if (!std::isfinite(value))
            Fail("%s: <%.*s> is not a finite number", keys[k].name, Len(rest), rest.data());
        // For BORDER_MODE_U with its range 0 to 4, "3" and "3.0" pass, while "2.5" and "5" fail.
        if (keys[k].integer && (value != std::floor(value) || value < keys[k].min || value > keys[k].max))
            Fail("%s: <%.*s> is not a whole number from %g to %g", keys[k].name, Len(rest), rest.data(),
                 keys[k].min, keys[k].max);
        if (values[k].has_value()) Warn("%s is given again; the later value holds", keys[k].name);
        values[k] = value;
        return;
    }
    // An unknown key: passed over.
}

// Turns the text of one D: line into a column. A name it does not know gives kSkip, whereas a
// known name in a wrong unit is an error.
Column HeaderReader::ColumnOf(std::string_view name, std::string_view unit) const {
    struct Named {
        const char* name;
        Column::Kind kind;
        const char* unit;
    };
    static constexpr Named kNamed[] = {
        {"reference line phi", Column::kPhi, "rad"},
        {"reference line slope", Column::kSlope, "m/m"},
        {"reference line banking", Column::kBanking, "m/m"},
    };
    // Both texts are put in lower case with single blanks, so the names and units they are
    // compared with must be written that way.
    const std::string n = NormalizedName(name);
    const std::string u = NormalizedName(unit);
    auto checkUnit = [&](const char* expected) {
        // A missing unit is accepted and taken as the expected one.
        if (!u.empty() && u != expected)
            Fail("column <%s> is given in <%s>, not in <%s>", n.c_str(), u.c_str(), expected);
    };
    Column c;
    for (const Named& k : kNamed) {
        if (n != k.name) continue;
        checkUnit(k.unit);
        c.kind = k.kind;
        return c;
    }
    constexpr std::string_view kAtV = "long section at v";
    // Ends in a blank on purpose: a bare "long section" has lost its last blank in normalizing,
    // does not match, and is skipped.
    constexpr std::string_view kNumbered = "long section ";
    if (n.compare(0, kAtV.size(), kAtV) == 0) {
        // A view into n, which lives until the function returns.
        std::string_view rest = Trim(std::string_view(n).substr(kAtV.size()));
        double v = 0;
        std::string_view after;
        // Here nothing may follow the number: "= -1.25" gives v = -1.25, but "= 1.5 m" fails, as
        // the unit belongs after the comma.
        if (rest.empty() || rest.front() != '=' || !LeadingNumber(rest.substr(1), &v, &after) ||
            !Trim(after).empty() || !std::isfinite(v))
            Fail("column <%s> names no lateral position", n.c_str());
        checkUnit("m");
        c.kind = Column::kSectionAtV;
        c.v = v;
        return c;
    }
    if (n.compare(0, kNumbered.size(), kNumbered) == 0) {
        const std::string_view digits = std::string_view(n).substr(kNumbered.size());
        long number = 0;
        // Nine digits fit a long of 32 bits, so the sum below cannot overflow.
        bool ok = !digits.empty() && digits.size() <= 9;  // at most 999,999,999
        for (size_t k = 0; ok && k < digits.size(); ++k) {
            // A character that is no digit ends the loop and the number is dropped, so "long
            // section 12a" becomes a skipped column.
            ok = digits[k] >= '0' && digits[k] <= '9';
            number = number * 10 + (digits[k] - '0');
        }
        if (ok) {
            checkUnit("m");
            c.kind = Column::kSectionNumbered;
            // Zero passes here; the loader, which demands 1, 2, 3 and so on, turns it down.
            c.number = number;
            return c;
        }
    }
    return c;  // another channel: its column is skipped
}

// Takes lines made of one tag letter, a colon and text; lines of another shape are passed over
// without a message.
void HeaderReader::DefinitionLine(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line[1] != ':') return;
    const char tag = Upper(line[0]);
    const std::string_view text = line.substr(2);
    if (tag == '#') {
        struct Format {
            const char* name;
            PayloadFormat format;
        };
        static constexpr Format kFormats[] = {{"LRFI", PayloadFormat::kLRFI},
                                              {"LDFI", PayloadFormat::kLDFI},
                                              {"KRBI", PayloadFormat::kKRBI},
                                              {"KDBI", PayloadFormat::kKDBI}};
        for (const Format& f : kFormats) {
            if (!EqualsNoCase(Trim(text), f.name)) continue;
            // Warned about even when both lines name the same format.
            if (m_sawFormat) Warn("%s", "the payload format is given again; the later one holds");
            m_sawFormat = true;
            m_header.format = f.format;
            return;
        }
        Warn("<%.*s> names no payload format; ignored", Len(line), line.data());
    } else if (tag == 'D') {
        // The last comma splits name from unit, so a name may itself contain commas. Without one
        // the unit is empty, which ColumnOf accepts.
        const size_t comma = text.rfind(',');
        const std::string_view name = comma == std::string_view::npos ? text : text.substr(0, comma);
        const std::string_view unit = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Skipped columns are stored as well: the position in this list is the column's position
        // in the payload, and leaving one out would shift those after it.
        m_header.columns.push_back(ColumnOf(name, unit));
    }
    // U: lines define virtual channels, not columns.
}

// Walks the lines up to the $$ line and hands each to the handler of the open section, then checks
// what only the whole header can show.
Header HeaderReader::Read(std::string_view file) {
    size_t pos = 0;
    bool ended = false;
    while (pos < file.size()) {
        size_t end = file.find('\n', pos);
        // Taken before end is clamped, so a last line without a line feed ends the loop instead of
        // stepping past the text.
        const size_t next = end == std::string_view::npos ? file.size() : end + 1;
        if (end == std::string_view::npos) end = file.size();
        std::string_view line = file.substr(pos, end - pos);
        pos = next;
        ++m_line;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Tested before any cutting, and it stops the loop, so payload bytes are never read as
        // header lines.
        if (line.size() >= 2 && line[0] == '$' && line[1] == '$') {
            m_header.payloadOffset = next;
            ended = true;
            break;
        }
        // Comes before the search for '!', so a mark beyond column 72 has no effect; shorter lines
        // stay whole.
        line = line.substr(0, kColumns);
        if (line.empty() || line[0] == '*') continue;
        // Without a '!' the search gives npos, and the whole line is kept.
        line = line.substr(0, line.find('!'));
        if (line.empty()) continue;
        // Only column 1 counts; a '$' after a blank is ordinary text of the open section.
        if (line[0] == '$') {
            const std::string_view keyword = LeadingWord(line.substr(1));
            if (keyword.empty()) {
                m_section = Section::kNone;  // a lone '$' closes the section
            } else {
                OpenSection(keyword);
            }
            continue;
        }
        switch (m_section) {
            case Section::kNone:
                // Text before the first section is an error, but text after a closed section is
                // passed over.
                if (!m_sawSection && !Trim(line).empty()) Fail("%s", "a CRG file begins with a $CT section");
                break;
            case Section::kRoad: KeyLine(line, RoadKeys(), m_header.road); break;
            case Section::kOptions: KeyLine(line, OptionKeys(), m_header.options); break;
            case Section::kModifiers: KeyLine(line, ModifierKeys(), m_header.modifiers); break;
            case Section::kDefinition: DefinitionLine(line); break;
            default: break;  // free text, unknown sections
        }
    }
    // The checks from here on concern the whole file and so name no line. An empty file ends at
    // this one.
    if (!m_sawSection) throw LoadError("a CRG file begins with a $CT section");
    if (!ended) throw LoadError("the header has no end ($$ line): the file holds no road data");
    // Asks whether the section was opened, not whether it held keys; the loader checks for the
    // increment itself.
    if (!m_seen[static_cast<int>(Section::kRoad)]) throw LoadError("the header has no $ROAD_CRG section");
    if (!m_seen[static_cast<int>(Section::kDefinition)])
        throw LoadError("the header has no $KD_DEFINITION section");
    return m_header;
}

}  // namespace

std::span<const KeyRule> RoadKeys() { return kRoadKeyTable; }
std::span<const KeyRule> OptionKeys() { return kOptionKeyTable; }
std::span<const KeyRule> ModifierKeys() { return kModifierKeyTable; }

bool LeadingNumber(std::string_view text, double* value, std::string_view* rest) {
    text = Trim(text);
    // The length limit applies to the whole trimmed text, not just to the number at its start.
    if (text.empty() || text.size() > 256) return false;
    // strtod would follow the process locale, where a decimal comma may make it stop at the point
    // of "0.5". The locale object is made once and kept for later calls.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (classic == locale_t(0)) return false;
    // strtod needs a terminating zero, which a view into the file lacks; without the copy it could
    // read on into the following bytes.
    const std::string copy(text);
    char* end = nullptr;
    const double d = strtod_l(copy.c_str(), &end, classic);
    // Nothing was converted; value and rest keep what the caller had in them.
    if (end == copy.c_str()) return false;
    *value = d;
    // Offsets in the copy equal those in the trimmed text, so rest can point into the caller's
    // storage: "0.01 m" leaves " m".
    if (rest != nullptr) *rest = text.substr(static_cast<size_t>(end - copy.c_str()));
    return true;
}

Header ParseHeader(std::string_view file, const char* name) { return HeaderReader(name).Read(file); }

}  // namespace KX::Road::Crg
