// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <xlsxwriter.h>

#include <string>

// The functions of libxlsxwriter that CWorkbookExport calls, found when the first workbook is written:
// only the workbook export needs them, and every other command starts without the library and the zip
// and cryptography libraries under it.
struct CXlsxLibrary {
    decltype(&::workbook_new) workbook_new = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
    // For the sheets of CSheetWorkbook.
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::worksheet_autofilter) worksheet_autofilter = nullptr;

    // The library, loaded on the first call (from any thread); nullptr with a reason that names the
    // library when it cannot be loaded, then and on every later call.
    static const CXlsxLibrary* Get(std::string& error);
};
