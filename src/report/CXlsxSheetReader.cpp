// SPDX-License-Identifier: Apache-2.0
#include "report/CXlsxSheetReader.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "platform/CSharedLibrary.h"

namespace {

// A part of the workbook larger than this is refused: a list of licences is small, and a zip file can
// claim any size.
constexpr size_t kMaxPartBytes = 64u * 1024 * 1024;

// The minizip functions ReadFirstSheet calls, filled by Zip. Each pointer has the type of the
// library's own declaration, so a call through it is checked against the header as a direct call
// would be.
struct SZipLibrary {
    decltype(&::unzOpen64) unzOpen64 = nullptr;
    decltype(&::unzLocateFile) unzLocateFile = nullptr;
    decltype(&::unzOpenCurrentFile) unzOpenCurrentFile = nullptr;
    decltype(&::unzReadCurrentFile) unzReadCurrentFile = nullptr;
    decltype(&::unzCloseCurrentFile) unzCloseCurrentFile = nullptr;
    decltype(&::unzClose) unzClose = nullptr;
};

// The expat functions Walk calls, filled by Xml and typed from expat's own declarations in the
// same way.
struct SXmlLibrary {
    decltype(&::XML_ParserCreate) XML_ParserCreate = nullptr;
    decltype(&::XML_ParserFree) XML_ParserFree = nullptr;
    decltype(&::XML_SetUserData) XML_SetUserData = nullptr;
    decltype(&::XML_SetElementHandler) XML_SetElementHandler = nullptr;
    decltype(&::XML_SetCharacterDataHandler) XML_SetCharacterDataHandler = nullptr;
    decltype(&::XML_Parse) XML_Parse = nullptr;
    decltype(&::XML_GetErrorCode) XML_GetErrorCode = nullptr;
    decltype(&::XML_ErrorString) XML_ErrorString = nullptr;
};

// Loads "libminizip.so.1" through LoadLibraryOnce. Every symbol is looked up before Complete
// reports the outcome; nullptr leaves the reason in error.
const SZipLibrary* Zip(std::string& error) {
    auto find = [](CSharedLibrary& library, SZipLibrary& f, std::string& why) {
        library.Find("unzOpen64", f.unzOpen64);
        library.Find("unzLocateFile", f.unzLocateFile);
        library.Find("unzOpenCurrentFile", f.unzOpenCurrentFile);
        library.Find("unzReadCurrentFile", f.unzReadCurrentFile);
        library.Find("unzCloseCurrentFile", f.unzCloseCurrentFile);
        library.Find("unzClose", f.unzClose);
        return library.Complete(why);
    };
    return LoadLibraryOnce<SZipLibrary>("libminizip.so.1", find, error);
}

// Loads "libexpat.so.1" the same way. ReadFirstSheet asks for it only once minizip has loaded.
const SXmlLibrary* Xml(std::string& error) {
    auto find = [](CSharedLibrary& library, SXmlLibrary& f, std::string& why) {
        library.Find("XML_ParserCreate", f.XML_ParserCreate);
        library.Find("XML_ParserFree", f.XML_ParserFree);
        library.Find("XML_SetUserData", f.XML_SetUserData);
        library.Find("XML_SetElementHandler", f.XML_SetElementHandler);
        library.Find("XML_SetCharacterDataHandler", f.XML_SetCharacterDataHandler);
        library.Find("XML_Parse", f.XML_Parse);
        library.Find("XML_GetErrorCode", f.XML_GetErrorCode);
        library.Find("XML_ErrorString", f.XML_ErrorString);
        return library.Complete(why);
    };
    return LoadLibraryOnce<SXmlLibrary>("libexpat.so.1", find, error);
}

// One part (file) of the workbook; FALSE when the workbook has no such part or it cannot be read.
bool ReadPart(const SZipLibrary& zip, unzFile file, const std::string& name, std::string& bytes,
              std::string& error) {
    bytes.clear();
    // The 1 asks for a case-sensitive match, so a part must be named exactly as the archive stores
    // it.
    if (zip.unzLocateFile(file, name.c_str(), 1) != UNZ_OK) {
        error = "the workbook has no " + name;
        return false;
    }
    if (zip.unzOpenCurrentFile(file) != UNZ_OK) {
        error = name + " cannot be read";
        return false;
    }
    // The part is read in 64 KiB chunks into bytes.
    char buffer[64 * 1024];
    int n = 0;
    while ((n = zip.unzReadCurrentFile(file, buffer, sizeof(buffer))) > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
        // The size is checked after each chunk, so reading stops at most one chunk past the limit
        // whatever size the archive claims.
        if (bytes.size() > kMaxPartBytes) break;
    }
    // Closed before the outcome is judged, so the current entry is closed on the error paths as
    // well.
    zip.unzCloseCurrentFile(file);
    // A negative n is a read error; 0 is the normal end. A part that passed the limit is reported
    // as too large even when its data read without error.
    if (n < 0 || bytes.size() > kMaxPartBytes) {
        error = name + (n < 0 ? " is damaged" : " is too large for a list of licences");
        return false;
    }
    return true;
}

// An element's attributes by name, the namespace prefix left off.
using TAttributes = std::map<std::string, std::string>;

// Example: "r:id" gives "id" and "x:sheet" gives "sheet", and a name without a colon comes back
// whole. The walks can then match elements and attributes whatever prefix the workbook uses.
std::string LocalName(const char* name) {
    const std::string full(name);
    const size_t colon = full.rfind(':');
    return colon == std::string::npos ? full : full.substr(colon + 1);
}

// Walks an XML part: start(name, attributes), end(name) and text(characters) by local name.
struct SXmlWalk {
    // Any handler may be left empty; Walk then skips that kind of event.
    std::function<void(const std::string&, const TAttributes&)> start;
    std::function<void(const std::string&)> end;
    std::function<void(const char*, int)> text;
};

bool Walk(const SXmlLibrary& xml, const std::string& bytes, SXmlWalk& walk, const std::string& part,
          std::string& error) {
    // The nullptr encoding lets the document declare its own. No namespace processing is asked
    // for, so prefixes stay in the names and LocalName strips them.
    XML_Parser parser = xml.XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        error = "no XML parser";
        return false;
    }
    // The walk goes in as user data. The capture-less lambdas below convert to the C function
    // pointers expat takes and reach the std::function handlers through it.
    xml.XML_SetUserData(parser, &walk);
    xml.XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** atts) {
            auto& w = *static_cast<SXmlWalk*>(data);
            TAttributes attributes;
            // Expat passes attributes as a null-terminated array of name, value pairs. A later
            // attribute with the same local name overwrites an earlier one in the map.
            for (int i = 0; atts[i] != nullptr && atts[i + 1] != nullptr; i += 2)
                attributes[LocalName(atts[i])] = atts[i + 1];
            if (w.start) w.start(LocalName(name), attributes);
        },
        [](void* data, const XML_Char* name) {
            auto& w = *static_cast<SXmlWalk*>(data);
            if (w.end) w.end(LocalName(name));
        });
    // Expat may deliver one text node in several calls, so every text handler here appends rather
    // than assigns.
    xml.XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
        auto& w = *static_cast<SXmlWalk*>(data);
        if (w.text) w.text(s, length);
    });
    // The whole part is parsed in one call with isFinal set, so a document cut short fails here
    // and is not walked in part. The int cast holds because ReadPart caps a part at kMaxPartBytes.
    const bool ok = xml.XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    // The expat message is prefixed with the part's name, so the caller can tell which part
    // failed.
    if (!ok) error = part + ": " + xml.XML_ErrorString(xml.XML_GetErrorCode(parser));
    xml.XML_ParserFree(parser);
    return ok;
}

// "BC12" -> column 54 (0-based 54 for "BC"), -1 when the reference has no letters.
int ColumnOf(const std::string& reference) {
    // Letters are read in bijective base 26 (A=1 .. Z=26). For "BC12", B gives 2, then 2*26+3 =
    // 55, and the first digit ends the loop, giving 55 - 1 = 54. A reference with no leading
    // capital letter, or past column 16384, gives -1, and the cell handler drops that cell.
    int column = 0;
    size_t i = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
        column = column * 26 + (reference[i] - 'A' + 1);
    return i == 0 || column > 16384 ? -1 : column - 1;
}

// A number format that shows a date: the built-in ones, or a format code with day, month or year
// outside quotes and brackets.
bool IsDateFormat(int id, const std::string& code) {
    // These built-in format ids count as dates whatever code is passed.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    // Quoted literals and bracketed sections are skipped. For example, "[Red]0" is not a date
    // because its d sits inside brackets, while "yyyy-mm-dd" is a date.
    bool quoted = false, bracket = false;
    for (char c : code) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '[') bracket = true;
        if (c == ']') bracket = false;
        if (!bracket && (c == 'd' || c == 'm' || c == 'y' || c == 'D' || c == 'M' || c == 'Y')) return true;
    }
    return false;
}

}  // namespace

std::string CXlsxSheetReader::SerialDate(const std::string& number) {
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // strtod must consume the whole text, and the !(...) form also turns NaN away. Trailing text,
    // or a serial below 1 or from 2958466 up, gives an empty string.
    if (number.empty() || end == nullptr || *end != '\0' || !(value >= 1 && value < 2958466)) return {};
    // Days from 1899-12-30 (Excel's day 0 counted so, its false 1900-02-29 included), civil date by the
    // days-from-epoch algorithm.
    long long z = static_cast<long long>(std::floor(value)) - 25569 + 719468;  // days since 0000-03-01
    // Floor division into 400-year eras of 146097 days; for a negative z the subtraction makes the
    // division round down. doe is the day within the era. Example: serial 1 gives z = 1 - 25569 +
    // 719468 = 693900, era 4 and doe 693900 - 584388 = 109512.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // yoe is the year within the era, 0..399, after taking out the extra days of each 4-, 100- and
    // 400-year cycle. doy is the day of a year that starts in March. For doe 109512: (109512 - 75
    // + 2 - 0) / 365 = 299, and doy = 109512 - (109135 + 74 - 2) = 305.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March (0 = March .. 11 = February). For doy 305: mp = 1527 / 153 = 9,
    // day = 305 - 1379 / 5 + 1 = 31, month 12.
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year because the year was counted from March.
    // For serial 1 the year is 299 + 4*400 = 1899, so the text is "1899-12-31".
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day));
    return text;
}

bool CXlsxSheetReader::ReadFirstSheet(const std::string& path, Rows& rows, std::string& error) {
    // Both libraries must load before anything is read. If minizip fails, expat is not tried and
    // error keeps minizip's reason.
    rows.clear();
    const SZipLibrary* zip = Zip(error);
    const SXmlLibrary* xml = zip ? Xml(error) : nullptr;
    if (xml == nullptr) return false;
    unzFile file = zip->unzOpen64(path.c_str());
    if (file == nullptr) {
        error = "not a workbook (no zip archive)";
        return false;
    }
    // Closes the archive on every return below, including the early returns after a failed walk.
    struct SClose {
        const SZipLibrary& zip;
        unzFile file;
        ~SClose() { zip.unzClose(file); }
    } close{*zip, file};

    // The first sheet: its relationship in the workbook, its part in the relationships.
    std::string bytes, firstId, sheetPart = "xl/worksheets/sheet1.xml";
    // A missing workbook.xml or relationships part does not stop the read: sheetPart then stays at
    // sheet1.xml. A part that is present but not well-formed XML does stop it.
    if (ReadPart(*zip, file, "xl/workbook.xml", bytes, error)) {
        SXmlWalk walk;
        walk.start = [&](const std::string& name, const TAttributes& a) {
            // Only the first sheet element in document order is taken. Its id attribute, with the
            // prefix stripped, names the relationship to follow.
            if (name == "sheet" && firstId.empty() && a.count("id")) firstId = a.at("id");
        };
        if (!Walk(*xml, bytes, walk, "xl/workbook.xml", error)) return false;
    }
    if (!firstId.empty() && ReadPart(*zip, file, "xl/_rels/workbook.xml.rels", bytes, error)) {
        SXmlWalk walk;
        walk.start = [&](const std::string& name, const TAttributes& a) {
            if (name != "Relationship" || !a.count("Id") || a.at("Id") != firstId || !a.count("Target"))
                return;
            const std::string& target = a.at("Target");
            // A Target that starts with "/" is taken from the package root, so only the slash
            // goes; any other Target is taken under xl/. Example: "worksheets/sheet2.xml" and
            // "/xl/worksheets/sheet2.xml" both give "xl/worksheets/sheet2.xml".
            sheetPart = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
        };
        if (!Walk(*xml, bytes, walk, "xl/_rels/workbook.xml.rels", error)) return false;
    }

    // Shared strings: the texts of each string item, rich text runs joined.
    std::vector<std::string> shared;
    // Each si starts a new entry, so a string's index is its position among the si elements. Every
    // t inside it, including the t of each rich text run, appends to that entry.
    if (ReadPart(*zip, file, "xl/sharedStrings.xml", bytes, error)) {
        SXmlWalk walk;
        bool inText = false;
        walk.start = [&](const std::string& name, const TAttributes&) {
            if (name == "si") shared.emplace_back();
            // Text is kept only while directly inside a t. The !shared.empty() test ignores a t
            // that comes before any si.
            inText = name == "t" && !shared.empty();
        };
        walk.end = [&](const std::string& name) {
            if (name == "t") inText = false;
        };
        walk.text = [&](const char* s, int n) {
            if (inText) shared.back().append(s, static_cast<size_t>(n));
        };
        if (!Walk(*xml, bytes, walk, "xl/sharedStrings.xml", error)) return false;
    }

    // Styles: which cell formats show dates.
    std::vector<bool> dateStyle;
    // dateStyle[i] tells whether cell format i, the number a cell's s attribute gives, shows a
    // date. Only xf elements inside cellXfs count, because their position is the index cells use;
    // an xf without numFmtId counts as format 0.
    if (ReadPart(*zip, file, "xl/styles.xml", bytes, error)) {
        std::map<int, std::string> codes;
        bool inCellXfs = false;
        std::vector<int> formats;
        SXmlWalk walk;
        walk.start = [&](const std::string& name, const TAttributes& a) {
            if (name == "numFmt" && a.count("numFmtId") && a.count("formatCode")) {
                codes[std::atoi(a.at("numFmtId").c_str())] = a.at("formatCode");
            } else if (name == "cellXfs") {
                inCellXfs = true;
            } else if (name == "xf" && inCellXfs) {
                formats.push_back(a.count("numFmtId") ? std::atoi(a.at("numFmtId").c_str()) : 0);
            }
        };
        walk.end = [&](const std::string& name) {
            if (name == "cellXfs") inCellXfs = false;
        };
        if (!Walk(*xml, bytes, walk, "xl/styles.xml", error)) return false;
        // Custom codes come from the numFmt elements. An id with no code there is judged by
        // IsDateFormat on its id alone, with an empty code.
        for (int id : formats)
            dateStyle.push_back(IsDateFormat(id, codes.count(id) ? codes[id] : std::string()));
    }

    // Unlike the parts read above, the sheet itself is required.
    if (!ReadPart(*zip, file, sheetPart, bytes, error)) return false;
    // The handlers share this state across events. rowIndex and column locate the current cell,
    // type and style come from its c element, and value gathers the text of its v or inline t.
    size_t rowIndex = 0;
    int column = -1;
    std::string type, value, reading;
    int style = -1;
    bool inValue = false;
    SXmlWalk walk;
    walk.start = [&](const std::string& name, const TAttributes& a) {
        if (name == "row") {
            // The r attribute is 1-based, and a value below 1 or unreadable counts as 1; r="5"
            // gives rowIndex 4. A row without r follows the previous row.
            rowIndex = a.count("r") ? static_cast<size_t>(std::max(1, std::atoi(a.at("r").c_str()))) - 1
                                    : rowIndex + 1;
            column = -1;
        } else if (name == "c") {
            // A c without r takes the column after the previous cell. column is reset to -1 at
            // each row, so the first such cell lands in column 0. A c without t is a number ("n");
            // style -1 means no style.
            column = a.count("r") ? ColumnOf(a.at("r")) : column + 1;
            type = a.count("t") ? a.at("t") : "n";
            style = a.count("s") ? std::atoi(a.at("s").c_str()) : -1;
            value.clear();
        } else if (name == "v" || name == "t") {
            // For a shared string, v holds the index into shared; an inline string brings its text
            // in a t.
            inValue = true;
        }
    };
    walk.text = [&](const char* s, int n) {
        if (inValue) value.append(s, static_cast<size_t>(n));
    };
    walk.end = [&](const std::string& name) {
        if (name == "v" || name == "t") inValue = false;
        // The cell is stored when its c closes, after its v or t text has been gathered. A column
        // of -1, or a row past 1048576, is dropped, which also limits how far rows can grow.
        if (name != "c" || column < 0 || rowIndex > 1048576) return;
        std::string text = value;
        if (type == "s") {
            // A v that does not read as a number gives index 0. An index past the table gives an
            // empty cell.
            const size_t k = static_cast<size_t>(std::atoll(value.c_str()));
            text = k < shared.size() ? shared[k] : std::string();
        } else if (type == "b") {
            // Boolean cells store 1 or 0; any value other than "1" reads as FALSE.
            text = value == "1" ? "TRUE" : "FALSE";
        } else if (type == "n" && style >= 0 && static_cast<size_t>(style) < dateStyle.size() &&
                   dateStyle[static_cast<size_t>(style)]) {
            // A number in a date style that SerialDate turns down, such as 0 or a negative, keeps
            // its stored text.
            const std::string date = SerialDate(value);
            if (!date.empty()) text = date;
        }
        // Rows and cells grow on demand, so any gap the sheet leaves becomes an empty string. A
        // later cell with the same reference overwrites the earlier one.
        if (rows.size() <= rowIndex) rows.resize(rowIndex + 1);
        std::vector<std::string>& row = rows[rowIndex];
        if (row.size() <= static_cast<size_t>(column)) row.resize(static_cast<size_t>(column) + 1);
        row[static_cast<size_t>(column)] = std::move(text);
    };
    return Walk(*xml, bytes, walk, sheetPart, error);
}

// Every field is quoted and each quote inside it is doubled, so commas need no other care: a cell
// a"b,c becomes "a""b,c". An empty row gives an empty line, and rows of different lengths give
// lines with different field counts.
std::string CXlsxSheetReader::ToCsv(const Rows& rows) {
    std::string csv;
    for (const std::vector<std::string>& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) csv += ',';
            csv += '"';
            for (char ch : row[c]) {
                if (ch == '"')
                    csv += "\"\"";
                else if (ch == '\n' || ch == '\r')
                    csv += ' ';
                else
                    csv += ch;
            }
            csv += '"';
        }
        csv += '\n';
    }
    return csv;
}
