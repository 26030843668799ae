// SPDX-License-Identifier: Apache-2.0
#include "print/CReportPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <memory>
#include <string_view>

// The resolution QTextDocument lays text out at when it has no paint device of its own; the sheets
// are painted with the painter scaled from it to the printer's, as QTextDocument::print does.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

// A slice of this much HTML is laid out at a time; slices end only between top-level tables.
constexpr std::size_t kSliceBytes = 256 * 1024;
// Layout units (pixels at the layout resolution) kept free at the foot of each sheet for "n / m".
constexpr qreal kFooterHeight = 28;
// Inner space of the bordered cells: the pages ask for tall rows through height attributes, which
// the text layout ignores; padding gives the rows room to breathe instead.
constexpr qreal kCellPadding = 4;
constexpr qreal kBlankCellPadding = 5;
constexpr qreal kSideSlack = 12;
// A sheet may end at the top of a table (a PC's block, the signatures) when that keeps at least this
// share of it filled; otherwise it ends between two rows.
constexpr qreal kMinFillAtTableBreak = 0.6;

const QColor kHeaderBackground(0xE6, 0xE6, 0xFA);

QFont PrintFont() {
    CReportPrinter::SubstituteFonts();
    QFont font(QStringLiteral("NanumBarunGothic"));
    font.setPointSizeF(10);
    return font;
}

// The page cut into a head (up to and with "<center>"), slices of its body and a tail, so that each
// slice becomes a page of its own with the page's style sheet.
struct SSlices {
    std::string head;
    std::vector<std::string_view> bodies;
    std::string tail;
};

SSlices Slice(const std::string& html) {
    SSlices out;
    const std::size_t body = html.find("<body");
    const std::size_t open = body == std::string::npos ? body : html.find("<center>", body);
    const std::size_t close = html.rfind("</center>");
    if (open == std::string::npos || close == std::string::npos || close < open) {
        out.bodies.push_back(html);
        return out;
    }
    const std::size_t start = open + std::string_view("<center>").size();
    out.head = html.substr(0, start);
    out.tail = html.substr(close);
    const std::string_view all(html);
    std::size_t sliceStart = start;
    std::size_t pos = start;
    int depth = 0;
    while (pos < close) {
        const std::size_t openTag = all.find("<table", pos);
        const std::size_t closeTag = all.find("</table>", pos);
        if (closeTag == std::string::npos || closeTag >= close) break;
        if (openTag != std::string::npos && openTag < closeTag) {
            ++depth;
            pos = openTag + 6;
            continue;
        }
        pos = closeTag + 8;
        if (depth > 0) --depth;
        if (depth == 0 && pos - sliceStart >= kSliceBytes) {
            out.bodies.push_back(all.substr(sliceStart, pos - sliceStart));
            sliceStart = pos;
        }
    }
    out.bodies.push_back(all.substr(sliceStart, close - sliceStart));
    return out;
}

// Gives the lists' cells room around their text, and the signature lines room to sign on.
void Pad(QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(child);
        if (!table) continue;
        QTextTableFormat format = table->format();
        const bool list = format.border() > 0 && table->columns() > 1;
        format.setCellPadding(list ? kCellPadding : kBlankCellPadding);
        table->setFormat(format);
        if (!list) Pad(table); // the signatures sit in a table within a table
    }
}

std::unique_ptr<QTextDocument> LayOut(const SSlices& slices, std::size_t index, qreal width) {
    std::string html = slices.head;
    html.append(slices.bodies[index]);
    html += slices.tail;
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(PrintFont());
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); // a long name without blanks still wraps
    doc->setDefaultTextOption(option);
    doc->setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())));
    Pad(doc->rootFrame());
    doc->setTextWidth(width);
    return doc;
}

// Where a sheet may end, in layout units from the top of the whole page.
struct SBreaks {
    std::vector<qreal> all;    // between rows and before each top-level part, ascending
    std::vector<qreal> strong; // before each top-level part only
    qreal headerTop = -1;      // the list's column header, repeated on later sheets
    qreal headerBottom = -1;
    int headerColumns = 0;
    qreal listEnd = -1; // bottom of the last table laid out like the header
    qreal inkEnd = 0;   // bottom of the last part that shows something; blank spacers after it need no sheet
};

bool HasText(QTextDocument& doc, int from, int to) {
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        if (!block.text().trimmed().isEmpty()) return true;
    }
    return false;
}

void FindBreaks(QTextDocument& doc, qreal offset, bool first, SBreaks& breaks) {
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    auto add = [&](qreal y, bool strong) {
        y += offset;
        if (!breaks.all.empty() && y <= breaks.all.back()) return;
        breaks.all.push_back(y);
        if (strong) breaks.strong.push_back(y);
    };
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        auto* table = qobject_cast<QTextTable*>(it.currentFrame());
        if (!table) {
            const QTextBlock block = it.currentBlock();
            if (!block.isValid()) continue;
            const QRectF rect = layout->blockBoundingRect(block);
            add(rect.top(), true);
            if (!block.text().trimmed().isEmpty()) breaks.inkEnd = std::max(breaks.inkEnd, offset + rect.bottom());
            continue;
        }
        const QTextTableFormat format = table->format();
        // The layout places a table's box at the origin of its first cell's text: the drawn table
        // starts and ends the cell padding and two borders (the table's and the cell's) higher.
        const QRectF rect =
            layout->frameBoundingRect(table).translated(0, -(format.cellPadding() + 2 * format.border()));
        // Above a bordered table, a pixel of blank rather than its top line at the foot of a sheet.
        add(format.border() > 0 ? rect.top() - 1 : rect.top(), true);
        if (format.border() > 0 || HasText(doc, table->firstPosition(), table->lastPosition())) {
            breaks.inkEnd = std::max(breaks.inkEnd, offset + rect.bottom());
        }
        if (first && breaks.headerColumns == 0 && table->columns() >= 4 &&
            format.background().color() == kHeaderBackground) {
            breaks.headerTop = offset + rect.top();
            breaks.headerBottom = offset + rect.bottom();
            breaks.headerColumns = table->columns();
            continue;
        }
        if (breaks.headerColumns > 0 && table->columns() == breaks.headerColumns) {
            breaks.listEnd = offset + rect.bottom();
        }
        // A row starts where the first line of its own cells starts (cells are top-aligned), less
        // the cell's padding and its border; cells spanning down from an earlier row are skipped.
        const qreal inset = format.cellPadding() + format.border();
        for (int row = 1; row < table->rows(); ++row) {
            qreal top = -1;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (!cell.isValid() || cell.row() != row || cell.column() != column) continue;
                const qreal y = layout->blockBoundingRect(cell.firstCursorPosition().block()).top();
                if (top < 0 || y < top) top = y;
            }
            if (top >= 0) add(top - inset, false);
        }
    }
}

struct SSheet {
    qreal top;
    qreal bottom;
    bool header;
};

// Fills sheets greedily: each ends at the last break that fits, preferring the top of a table when
// that keeps the sheet reasonably full. A part taller than a whole sheet is cut where the sheet ends.
std::vector<SSheet> Paginate(const SBreaks& breaks, qreal total, qreal body) {
    std::vector<SSheet> sheets;
    const qreal headerHeight = breaks.headerColumns > 0 ? breaks.headerBottom - breaks.headerTop : 0;
    qreal top = 0;
    while (top < total - 0.5) {
        const bool header = headerHeight > 0 && top >= breaks.headerBottom - 0.5 && top < breaks.listEnd - 0.5;
        const qreal room = body - (header ? headerHeight : 0);
        const qreal limit = top + room;
        qreal bottom = total;
        if (limit < total) {
            auto last = [&](const std::vector<qreal>& ys) {
                auto it = std::upper_bound(ys.begin(), ys.end(), limit);
                return it == ys.begin() ? -1.0 : *(it - 1);
            };
            const qreal strong = last(breaks.strong);
            const qreal any = last(breaks.all);
            if (strong > top + room * kMinFillAtTableBreak) {
                bottom = strong;
            } else if (any > top + 1) {
                bottom = any;
            } else {
                bottom = limit;
            }
        }
        sheets.push_back({top, bottom, header});
        top = bottom;
    }
    if (sheets.empty()) sheets.push_back({0, 0, false});
    return sheets;
}

void DrawSlice(QPainter& painter, QTextDocument& doc, qreal sourceTop, qreal sourceBottom, qreal destTop,
               qreal width) {
    painter.save();
    painter.translate(0, destTop - sourceTop);
    // Sideways the slice is left unclipped by a little: a table whose cells cannot shrink further may
    // stand out past the margin by its right border, which is better shown than cut.
    const QRectF clip(-kSideSlack, sourceTop, width + 2 * kSideSlack, sourceBottom - sourceTop);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

void DrawFooter(QPainter& painter, int number, int count, qreal width, qreal body) {
    painter.save();
    QFont font = PrintFont();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, body - kFooterHeight, width, kFooterHeight), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("%1 / %2").arg(number).arg(count));
    painter.restore();
}

std::string TitleOf(const std::string& html) {
    const std::size_t open = html.find("<title>");
    const std::size_t close = html.find("</title>");
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return html.substr(open + 7, close - open - 7);
}

} // namespace

CReportPrinter::CReportPrinter(std::string html) : m_html(std::move(html)) {}

void CReportPrinter::SubstituteFonts() {
    // The pages name Gulim, a Windows font; NanumBarunGothic is a Korean counterpart here (NanumGothic
    // loses the blanks between words when text is copied out of a PDF).
    static const bool substituted = [] {
        for (const char* name : {"굴림", "Gulim", "굴림체", "GulimChe", "돋움", "Dotum"}) {
            QFont::insertSubstitution(QString::fromUtf8(name), QStringLiteral("NanumBarunGothic"));
        }
        return true;
    }();
    (void)substituted;
}

bool CReportPrinter::Print(QPagedPaintDevice& device) {
    m_pageCount = 0;
    m_lastError.clear();
    const qreal scale = qreal(device.logicalDpiY()) / qt_defaultDpiY();
    const QSizeF area = device.pageLayout().paintRectPixels(device.logicalDpiX()).size();
    const qreal width = area.width() / scale;
    const qreal sheetHeight = area.height() / scale;
    const qreal body = sheetHeight - kFooterHeight;
    if (width <= 0 || body <= 0) {
        m_lastError = "the page leaves no room to print on";
        return false;
    }

    // First pass: lay out each slice, note where sheets may end, keep only the first slice (it holds
    // the column header that later sheets repeat).
    const SSlices slices = Slice(m_html);
    std::vector<qreal> offsets;
    SBreaks breaks;
    std::unique_ptr<QTextDocument> first;
    qreal total = 0;
    for (std::size_t i = 0; i < slices.bodies.size(); ++i) {
        std::unique_ptr<QTextDocument> doc = LayOut(slices, i, width);
        FindBreaks(*doc, total, i == 0, breaks);
        offsets.push_back(total);
        total += doc->size().height();
        if (i == 0) first = std::move(doc);
    }
    const std::vector<SSheet> sheets = Paginate(breaks, std::min(total, breaks.inkEnd), body);
    const int count = int(sheets.size());

    QPainter painter;
    if (!painter.begin(&device)) {
        m_lastError = "the printer cannot be painted on";
        return false;
    }
    painter.scale(scale, scale);
    // Second pass: paint each slice's share of every sheet it reaches.
    int started = -1;
    std::size_t sheet = 0;
    for (std::size_t i = 0; i < slices.bodies.size(); ++i) {
        std::unique_ptr<QTextDocument> own;
        if (i > 0) own = LayOut(slices, i, width);
        QTextDocument& doc = i == 0 ? *first : *own;
        const qreal sliceTop = offsets[i];
        const qreal sliceBottom = i + 1 < offsets.size() ? offsets[i + 1] : total;
        std::size_t s = sheet;
        for (; s < sheets.size() && sheets[s].top < sliceBottom; ++s) {
            const SSheet& current = sheets[s];
            const qreal headerHeight = current.header ? breaks.headerBottom - breaks.headerTop : 0;
            if (int(s) > started) {
                if (started >= 0 && !device.newPage()) {
                    m_lastError = "the printer refused a new sheet";
                    painter.end();
                    return false;
                }
                started = int(s);
                if (current.header) DrawSlice(painter, *first, breaks.headerTop, breaks.headerBottom, 0, width);
                DrawFooter(painter, int(s) + 1, count, width, sheetHeight);
            }
            const qreal from = std::max(current.top, sliceTop);
            const qreal to = std::min(current.bottom, sliceBottom);
            if (to > from) {
                DrawSlice(painter, doc, from - sliceTop, to - sliceTop, headerHeight + from - current.top, width);
            }
            if (current.bottom > sliceBottom) break; // the sheet goes on with the next slice
        }
        sheet = s;
    }
    painter.end();
    m_pageCount = count;
    return true;
}

bool CReportPrinter::WritePdf(const std::string& html, const std::string& path, std::string& error) {
    error.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString().toStdString();
        return false;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 12),
                                      QPageLayout::Millimeter));
        pdf.setTitle(QString::fromStdString(TitleOf(html)));
        pdf.setCreator(QStringLiteral("Veskar"));
        CReportPrinter printer(html);
        if (!printer.Print(pdf)) {
            error = printer.GetLastError();
            return false;
        }
    }
    if (!file.flush()) {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}
