// SPDX-License-Identifier: Apache-2.0
#include "report/CXlsxLibrary.h"

#include "platform/CSharedLibrary.h"

// Binds the libxlsxwriter functions that CXlsxLibrary holds, each looked up by its symbol name,
// and hands the loading to LoadLibraryOnce under the name the VESKAR_XLSXWRITER_LIBRARY macro
// gives. Find is called for every symbol without checking each result, so one missing symbol does
// not stop the others from being looked up. Complete then gives the verdict, with its reason in
// why, and a nullptr return leaves that reason in error.
const CXlsxLibrary* CXlsxLibrary::Get(std::string& error) {
    auto find = [](CSharedLibrary& library, CXlsxLibrary& f, std::string& why) {
        library.Find("workbook_new", f.workbook_new);
        library.Find("workbook_add_worksheet", f.workbook_add_worksheet);
        library.Find("workbook_add_format", f.workbook_add_format);
        library.Find("workbook_close", f.workbook_close);
        library.Find("format_set_bold", f.format_set_bold);
        library.Find("worksheet_write_number", f.worksheet_write_number);
        library.Find("worksheet_write_string", f.worksheet_write_string);
        library.Find("worksheet_set_column", f.worksheet_set_column);
        library.Find("worksheet_freeze_panes", f.worksheet_freeze_panes);
        library.Find("lxw_strerror", f.lxw_strerror);
        library.Find("workbook_new_opt", f.workbook_new_opt);
        library.Find("worksheet_autofilter", f.worksheet_autofilter);
        return library.Complete(why);
    };
    return LoadLibraryOnce<CXlsxLibrary>(VESKAR_XLSXWRITER_LIBRARY, find, error);
}
