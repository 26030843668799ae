// SPDX-License-Identifier: Apache-2.0
#include "refdata/CDeferredTable.h"

#include "core/CLogSink.h"
#include "core/CScrambledLines.h"
#include "core/CUtility.h"

CDeferredTable::CDeferredTable() = default;

CDeferredTable::~CDeferredTable() = default;

// Any rows still pending from an earlier load are read in first, so they keep their place ahead of
// the rows this load will count.
void CDeferredTable::BeginDeferring() {
    // Rows still to come from an earlier load go before the new ones, as a table that kept them has them.
    ReadDeferred();
    m_bDeferring = true;
}

// With no file or no counted rows, nothing stays pending and the file is closed as the argument
// goes out of scope. The release store publishes m_file to the acquire load in ReadDeferred and
// HasRows.
void CDeferredTable::EndDeferring(std::unique_ptr<CScrambledLines> file) {
    m_bDeferring = false;
    if (!file || m_deferred == 0) {
        m_deferred = 0;
        return;
    }
    m_file = std::move(file);
    m_bPending.store(true, std::memory_order_release);
}

bool CDeferredTable::HasWidth(std::string_view text, const std::string& separator) const {
    return CUtility::CountPieces(text, separator) == GetColumns().size();
}

// The flag is checked again under the lock because another thread may have read the rows while
// this one waited. The const_cast lets const getters such as GetCount fill the rows. The read
// starts one line past the section's start marker; with no end marker, -1 reads to the end of the
// file.
void CDeferredTable::ReadPending() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bPending.load(std::memory_order_relaxed)) return;
    auto* self = const_cast<CDeferredTable*>(this);
    const CCellBulkScope bulk;
    const int64_t end = GetEnd() == kNoPos ? int64_t{-1} : int64_t{GetEnd()};
    const bool read = m_file->ForEachPlainLine(int64_t{GetStart()} + 1, end, [&](std::string_view line) {
        // The refused rows were logged at the load.
        if (HasWidth(line, m_separator)) self->CMultiTable::AddRowText(line, m_separator);
        return true;
    });
    if (!read) LogWrite("CHECKLIST FILE OPEN FAIL : " + m_file->Error());
    // The pending state is dropped even after a failed read, so a failure is logged once and never
    // retried.
    self->DropDeferred();
}

void CDeferredTable::DropDeferred() {
    m_file.reset();
    m_deferred = 0;
    // The flag is cleared last, after the file and the count are gone.
    m_bPending.store(false, std::memory_order_release);
}

// Counted rows are discarded without being read from the file.
void CDeferredTable::Clear() {
    DropDeferred();
    CMultiTable::Clear();
}

int CDeferredTable::GetCount() const {
    ReadDeferred();
    return CMultiTable::GetCount();
}

int CDeferredTable::AddRow(const CStringArray& values) {
    ReadDeferred();
    return CMultiTable::AddRow(values);
}

int CDeferredTable::AddRow(CStringArray&& values) {
    ReadDeferred();
    return CMultiTable::AddRow(std::move(values));
}

int CDeferredTable::AddRowText(std::string_view text, const std::string& separator) {
    if (!m_bDeferring) {
        ReadDeferred();
        return CMultiTable::AddRowText(text, separator);
    }
    // Refused as the table refuses it, with its log line.
    if (!HasWidth(text, separator)) return CMultiTable::AddRowText(text, separator);
    m_separator = separator;
    // The returned index is the one the row will have once read. With 5 rows held and 2 already
    // counted, it returns 7, and the count becomes 3.
    return CMultiTable::GetCount() + m_deferred++;
}

bool CDeferredTable::DeleteRow(int index) {
    ReadDeferred();
    return CMultiTable::DeleteRow(index);
}

// As in Clear, rows still in the file are dropped, not read.
void CDeferredTable::RemoveAllRows() {
    DropDeferred();
    CMultiTable::RemoveAllRows();
}

CStringArray* CDeferredTable::GetRow(int index) {
    ReadDeferred();
    return CMultiTable::GetRow(index);
}

bool CDeferredTable::SwapRowPointers(int a, int b) {
    ReadDeferred();
    return CMultiTable::SwapRowPointers(a, b);
}
