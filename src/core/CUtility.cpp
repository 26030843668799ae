// SPDX-License-Identifier: Apache-2.0
#include "core/CUtility.h"

#include "core/CBreakCursor.h"
#include "core/CTextCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <system_error>

namespace {

const std::map<int, std::string>& StringTable() {
    static const std::map<int, std::string> table = {
        {CUtility::kIdsAppTitle, "Veskar4"},
        {CUtility::kIdsHeaderVersion, "1"},
        {CUtility::kIdsUpdateBaseUrl, "https://update.veskar.example/refdata/"},
        {CUtility::kIdsFileNotLoaded, "해당 파일이 존재하지 않거나 손상되었습니다."},
        {CUtility::kIdsManualUrl, "https://www.veskar.example/manual/"},
    };
    return table;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string DescribeError(int error) { return std::error_code(error, std::system_category()).message(); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool AllDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

} // namespace

std::string CUtility::GetProgramFolder() const {
    if (!m_programFolder.empty()) return m_programFolder;
    std::string exe(4096, '\0');
    ssize_t len = readlink("/proc/self/exe", exe.data(), exe.size());
    if (len <= 0) return "./";
    exe.resize(static_cast<size_t>(len));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return "./";
    return exe.substr(0, slash + 1);
}

void CUtility::SetProgramFolder(const std::string& folder) {
    m_programFolder = folder;
    if (!m_programFolder.empty() && !IsSeparator(m_programFolder.back())) m_programFolder += '/';
}

std::string CUtility::LoadText(int id) {
    auto it = StringTable().find(id);
    return it == StringTable().end() ? std::string() : it->second;
}

std::string CUtility::GetTimeStamp(bool withTime) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof(text), withTime ? "%Y%m%d_%H%M%S" : "%Y%m%d", &local);
    return text;
}

bool CUtility::IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CUtility::IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CUtility::MakeFolder(const std::string& path) {
    if (path.empty()) return false;
    if (Exists(path)) return IsFolder(path);
    if (mkdir(path.c_str(), 0777) == 0) return true;
    // Create the missing levels one by one; a level made meanwhile by someone else is fine.
    for (size_t i = 1; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) continue;
        std::string level = path.substr(0, i);
        if (Exists(level)) continue;
        if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return mkdir(path.c_str(), 0777) == 0 || IsFolder(path);
}

namespace {

// The high bit of each of the eight bytes at p that equals c, the byte at p lowest.
static_assert(std::endian::native == std::endian::little);
uint64_t ByteMatches(const char* p, char c) {
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return ZeroBytes(word ^ (0x0101010101010101ull * static_cast<unsigned char>(c)));
}

#if defined(__SSE2__)
// The sum of the sixteen bytes of counts, each a count of its own.
size_t SumOfBytes(__m128i counts) {
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si64(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
}
#endif

// Cells are built straight from the pieces of the text, without a std::string in between.
template <typename Strings>
void SplitInto(std::string_view text, std::string_view separator, Strings& out) {
    out.clear();
    // Text is UTF-8 here, where a separator can never match inside a multibyte character.
    if (separator.empty()) {
        if (!text.empty()) out.emplace_back(text);
        return;
    }
    size_t pos = 0;
    auto piece = [&](size_t end) {
        if (end == pos) {
            out.emplace_back("-");
        } else {
            out.emplace_back(text.substr(pos, end - pos));
        }
    };
    if (separator.size() == 1) {
        // The usual one-byte separator (a tab): the text is looked through eight bytes at a time, not
        // searched again for every piece.
        const char sep = separator[0];
        size_t i = 0;
#if defined(__SSE2__)
        if (text.size() >= 16) {
            // Sixteen at a time, the last of them the text's last sixteen less those already looked at.
            const __m128i seps = _mm_set1_epi8(sep);
            auto take = [&](size_t from, unsigned found) {
                for (; found != 0; found &= found - 1) {
                    const size_t at = from + static_cast<size_t>(std::countr_zero(found));
                    piece(at);
                    pos = at + 1;
                }
            };
            auto bitsAt = [&](size_t at) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
                return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, seps)));
            };
            for (; i + 16 <= text.size(); i += 16) take(i, bitsAt(i));
            if (i < text.size()) {
                const size_t last = text.size() - 16, seen = i - last;
                take(last, bitsAt(last) >> seen << seen);
            }
            i = text.size();
        }
#endif
        for (; i + 8 <= text.size(); i += 8) {
            for (uint64_t found = ByteMatches(text.data() + i, sep); found != 0; found &= found - 1) {
                const size_t at = i + static_cast<size_t>(std::countr_zero(found)) / 8;
                piece(at);
                pos = at + 1;
            }
        }
        for (; i < text.size(); ++i) {
            if (text[i] != sep) continue;
            piece(i);
            pos = i + 1;
        }
    } else {
        for (size_t i = text.find(separator); i != std::string_view::npos; i = text.find(separator, pos)) {
            piece(i);
            pos = i + separator.size();
        }
    }
    if (pos < text.size()) out.emplace_back(text.substr(pos));
}

} // namespace

CStringArray CUtility::Split(std::string_view text, std::string_view separator) {
    CStringArray out;
    Split(text, separator, out);
    return out;
}

void CUtility::Split(std::string_view text, std::string_view separator, CStringArray& out) {
    SplitInto(text, separator, out);
}

void CUtility::Split(std::string_view text, std::string_view separator, std::vector<std::string>& out) {
    SplitInto(text, separator, out);
}

size_t CUtility::CountPieces(std::string_view text, std::string_view separator) {
    if (separator.empty()) return text.empty() ? 0 : 1;
    if (separator.size() == 1) {
        // Every separator ends a piece, and text after the last one is one more; counted in one sweep
        // (a reference file's every row is measured so).
        const char sep = separator[0];
        size_t ends = 0, i = 0;
#if defined(__SSE2__)
        // Each byte of counts counts the separators in its column, up to 255 rows of 16 bytes; summed
        // across then (std::popcount would be a call on the x86-64 base).
        const __m128i seps = _mm_set1_epi8(sep);
        while (i + 16 <= text.size()) {
            __m128i counts = _mm_setzero_si128();
            for (int rows = 0; rows < 255 && i + 16 <= text.size(); ++rows, i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
                counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, seps));
            }
            ends += SumOfBytes(counts);
        }
#endif
        for (; i < text.size(); ++i) ends += text[i] == sep ? 1 : 0;
        return ends + (!text.empty() && text.back() != sep ? 1 : 0);
    }
    size_t pieces = 0, pos = 0;
    for (size_t i = text.find(separator); i != std::string_view::npos; i = text.find(separator, pos)) {
        ++pieces;
        pos = i + separator.size();
    }
    return pieces + (pos < text.size() ? 1 : 0);
}

size_t CUtility::CountWholePieces(std::string_view text, char separator) {
    if (text.empty() || text.front() == separator || text.back() == separator) return 0;
#if defined(__SSE2__)
    if (text.size() >= 16) {
        // Sixteen bytes at a time with no branch on what they hold: the separators counted in the vector
        // (as CountPieces does), and any two side by side noted. The last bytes are the text's last 16,
        // less those already looked at.
        const char* const p = text.data();
        const size_t n = text.size();
        const __m128i seps = _mm_set1_epi8(separator);
        __m128i counts = _mm_setzero_si128();
        size_t separators = 0;
        unsigned adjacent = 0, before = 0; // before: a separator ended the bytes before the block
        size_t i = 0;
        for (int blocks = 0; i + 16 <= n; i += 16) {
            const __m128i hits = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), seps);
            const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
            adjacent |= bits & (bits << 1 | before);
            before = bits >> 15;
            counts = _mm_sub_epi8(counts, hits);
            // A byte counts up to 255.
            if (++blocks == 255) {
                separators += SumOfBytes(counts);
                counts = _mm_setzero_si128();
                blocks = 0;
            }
        }
        if (i < n) {
            const int seen = static_cast<int>(i - (n - 16));
            const __m128i hits = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), seps);
            const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
            const unsigned fresh = bits >> seen << seen;
            adjacent |= fresh & bits << 1;
            const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            counts = _mm_sub_epi8(counts, _mm_and_si128(hits, _mm_cmpgt_epi8(index, _mm_set1_epi8(static_cast<char>(seen - 1)))));
        }
        return adjacent != 0 ? 0 : separators + SumOfBytes(counts) + 1;
    }
#endif
    // Looked through eight bytes at a time, as Split does; a separator right after another ends the count.
    size_t pieces = 1, last = 0, i = 0;
    auto at = [&](size_t pos) {
        if (pos == last + 1 && pieces > 1) return false;
        last = pos;
        ++pieces;
        return true;
    };
    for (; i + 8 <= text.size(); i += 8) {
        for (uint64_t found = ByteMatches(text.data() + i, separator); found != 0; found &= found - 1) {
            if (!at(i + static_cast<size_t>(std::countr_zero(found)) / 8)) return 0;
        }
    }
    for (; i < text.size(); ++i) {
        if (text[i] == separator && !at(i)) return 0;
    }
    return pieces;
}

void CUtility::DashIfEmpty(std::string& value) {
    if (value.empty()) value = "-";
}

void CUtility::DashIfEmpty(CCell& value) {
    if (value.empty()) value = "-";
}

std::string CUtility::GetExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    size_t sep = path.find_last_of("/\\");
    if (sep != std::string::npos && dot < sep) return {};
    return path.substr(dot);
}

std::string CUtility::UnusedPath(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return path;
    const std::string extension = GetExtension(path);
    const std::string stem = path.substr(0, path.size() - extension.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + "_" + std::to_string(n) + extension;
        if (lstat(candidate.c_str(), &st) != 0) return candidate;
    }
}

std::string CUtility::FlattenText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (text[i] == '\t' || text[i] == '\n') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CUtility::MajorVersion(const std::string& text) {
    std::string version = Trim(text);
    for (char& c : version) {
        if (c == ',') c = '.';
    }
    size_t dot = version.find('.');
    if (dot != std::string::npos && dot >= 1) return version.substr(0, dot);
    return version;
}

int CUtility::ToInt(std::string_view text) {
    if (!AllDigits(text)) return -1;
    // Wraps like the C conversion does for values beyond int; the texts are counts and prices.
    uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
    return static_cast<int>(value);
}

namespace {

// The digits' value up to the first point where it exceeds limit, then limit + 1.
long long DigitsValue(std::string_view digits, long long limit) {
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > limit) return limit + 1;
    }
    return value;
}

} // namespace

bool CUtility::CountFits(std::string_view text) {
    return !text.empty() && AllDigits(text) && DigitsValue(text, kMaxCount) <= kMaxCount;
}

long long CUtility::ToCount(std::string_view text) {
    if (!AllDigits(text)) return -1;
    return std::min(DigitsValue(text, kMaxCount), kMaxCount);
}

double CUtility::ToDouble(std::string_view text) {
    if (!AllDigits(text)) return -1;
    double value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

std::string CUtility::IntToText(int n) { return std::to_string(n); }

std::string CUtility::DoubleToText(double x) {
    // printf's "%.f" (round half to even), which to_chars with a precision is defined to give, at a
    // fraction of printf's cost: the result sheet prints two amounts a program.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof(text), x, std::chars_format::fixed, 0);
    if (error == std::errc()) return std::string(text, end);
    snprintf(text, sizeof(text), "%.f", x);
    return text;
}

std::string CUtility::GroupThousands(double x) {
    const std::string digits = DoubleToText(x);
    // A comma before every third character from the right.
    const size_t n = digits.size();
    std::string result;
    result.reserve(n + n / 3);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) result += ',';
        result += digits[i];
    }
    return result;
}

void CUtility::SortNumericTexts(CStringArray& texts, bool ascending) {
    std::vector<uint32_t> numbers;
    numbers.reserve(texts.size());
    for (const CCell& text : texts) numbers.push_back(static_cast<uint32_t>(ToInt(text)));
    for (size_t pass = 0; pass + 1 < numbers.size(); ++pass) {
        for (size_t i = 0; i + 1 < numbers.size() - pass; ++i) {
            bool outOfOrder = ascending ? numbers[i] > numbers[i + 1] : numbers[i] < numbers[i + 1];
            if (outOfOrder) std::swap(numbers[i], numbers[i + 1]);
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = IntToText(static_cast<int>(numbers[i]));
}

namespace {

// What a row is sorted by: a number in a numeric column (a cell that holds none comes before every
// number), otherwise the text as it stands on disk, so that the order matches the Windows clients.
struct SSortKey {
    bool number = false;
    double value = 0;
    std::string text;

    bool operator<(const SSortKey& other) const {
        if (number != other.number) return !number;
        return number ? value < other.value : text < other.text;
    }
    bool operator==(const SSortKey& other) const {
        return number == other.number && (number ? value == other.value : text == other.text);
    }
};

SSortKey SortKey(const ISortableRows& list, int row, int column) {
    SSortKey key;
    const std::string text = list.Text(row, column);
    if (!list.IsNumericColumn(column)) {
        key.text = Utf8ToCp949(text);
        return key;
    }
    std::string digits;
    for (char c : text) {
        if (c != ',' && c != ' ') digits += c;
    }
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, key.value);
    key.number = !digits.empty() && error == std::errc() && stop == end;
    return key;
}

bool SortRows(int column, bool ascending, int first, int last, ISortableRows& list) {
    if (last == -1) last = list.RowCount() - 1;
    if (first >= last || first < 0 || last >= list.RowCount()) return false;
    auto key = [&](int row) { return SortKey(list, row, column); };
    auto before = [ascending](const SSortKey& a, const SSortKey& b) { return ascending ? a < b : b < a; };
    const SSortKey pivot = key((first + last) / 2);
    int i = first;
    int j = last;
    while (i <= j) {
        while (i < last && before(key(i), pivot)) ++i;
        while (j > first && before(pivot, key(j))) --j;
        if (i <= j) {
            if (!(key(i) == key(j))) list.SwapRows(i, j);
            ++i;
            --j;
        }
    }
    if (first < j) SortRows(column, ascending, first, j, list);
    if (i < last) SortRows(column, ascending, i, last, list);
    return true;
}

} // namespace

bool CUtility::SortListByColumn(int column, bool ascending, int first, int last, ISortableRows& list) {
    if (column < 0 || column >= list.ColumnCount()) return false;
    list.SortedBy(column, ascending);
    return SortRows(column, ascending, first, last, list);
}

std::string CUtility::GetCategoryLabel(const std::string& gubun, const std::string& dbId,
                                       const std::string& originalFile) {
    static const char* const kFonts[] = {".otf", ".ttf", ".ttc", ".fon", ".hft",
                                         ".fnt", ".mcf", ".ps",  ".atm"};
    std::string ext;
    size_t dot = originalFile.rfind('.');
    size_t slash = originalFile.rfind('\\');
    if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash)) {
        ext = AsciiLower(originalFile.substr(dot));
    }
    bool font = false;
    for (const char* f : kFonts) font = font || ext == f;
    if (gubun == "1") return dbId == "0" && !font ? "OS" : "";
    if (gubun == "2") return dbId == "0" && !font ? "MAC(OS)" : "MAC";
    return "";
}

CUtility& TheUtility() {
    static CUtility utility;
    return utility;
}

std::string CUtility::GetOsPrice(const std::string& osName) {
    struct SPrice {
        const char* name;
        const char* price;
    };
    struct SFamily {
        const char* prefix;
        std::vector<SPrice> prices; // empty: every name of the family has the family's price
        const char* familyPrice;
    };
    // Tried in this order; the first family whose prefix matches decides.
    static const std::vector<SFamily> families = {
        {"Windows-Vista",
         {{"Windows-Vista(Home-Basic)", "275000"},
          {"Windows-Vista(Home-Pre)", "326000"},
          {"Windows-Vista(Ultimate)", "543000"},
          {"Windows-Vista(Business)", "405000"},
          {"Windows-Vista(Ent)", "392000"}},
         nullptr},
        {"Windows2003 Server",
         {{"Windows2003 Server(Std)", "1273000"},
          {"Windows2003 Server(Ent)", "4889000"},
          {"Windows2003 Server(Web)", "575000"},
          {"Windows2003 Server(Datacenter)", "4051000"}},
         nullptr},
        {"WindowsXP", {{"WindowsXP(Pro)", "405000"}, {"WindowsXP(Home)", "273000"}}, nullptr},
        {"Windows2000",
         {{"Windows2000 Server", "1347000"}, {"Windows2000 Server(Adv)", "5374000"}, {"Windows2000(Pro)", "378000"}},
         nullptr},
        {"Windows NT",
         {{"Windows NT Server", "1189000"},
          {"Windows NT Server 4.0", "1189000"},
          {"Windows NT 4.0(Workstation)", "378000"}},
         nullptr},
        {"WindowsME", {}, "303600"},
        {"Windows98", {}, "275000"},
        {"Windows95", {}, "266000"},
    };
    const std::string name = Trim(osName);
    for (const SFamily& family : families) {
        if (name.rfind(family.prefix, 0) != 0) continue;
        if (family.familyPrice) return family.familyPrice;
        for (const SPrice& p : family.prices) {
            if (name == p.name) return p.price;
        }
        return "0";
    }
    return "0";
}

int CUtility::OpenDataFile(const std::string& path, uint64_t& size, std::string& error) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer that may never come.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = DescribeError(errno);
        return -1;
    }
    struct stat st;
    int code = 0;
    if (fstat(fd, &st) != 0) {
        code = errno;
    } else if (!S_ISREG(st.st_mode)) {
        code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (code != 0) {
        close(fd);
        error = DescribeError(code);
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

bool CUtility::ReadFileBytes(const std::string& path, std::string& bytes, std::string& error, bool regularOnly) {
    uint64_t size = 0;
    const int fd = regularOnly ? OpenDataFile(path, size, error) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (!regularOnly) error = DescribeError(errno);
        return false;
    }
    // Read straight into the text (one byte more than the size known, so that the end shows without
    // growing it); a buffer in between would copy every byte once more. A size not known (a file that
    // is not regular) starts at 64 KB.
    size_t used = 0;
    bytes.assign(size > 0 ? static_cast<size_t>(size) + 1 : 64 * 1024, '\0');
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = DescribeError(errno);
            close(fd);
            bytes.resize(used);
            return false;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(used);
    return true;
}

std::string CUtility::Trim(std::string_view text, std::string_view space) {
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}
