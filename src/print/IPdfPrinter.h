// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// PDF printing for the command line. It needs Qt GUI, which costs every command tens of milliseconds
// just to load, so the command line is not linked with it: the printing is built as a module of its own
// (veskar-print.so, beside the program or in the installed library folder) that `veskar report --pdf`
// loads when it prints. The desktop program links the printing directly and does not use this. The
// interface is C++: the program and the module come from one build.
class IPdfPrinter {
public:
    virtual ~IPdfPrinter() = default;
    // CReportPrinter::WritePdf (into the caller's temporary file), with the Qt application it needs alive
    // for as long as this object lives.
    virtual bool WritePdf(const std::string& html, const std::string& path, std::string& error) = 0;
};

// The module's file name and its one entry point, which answers a new printer for the caller to delete.
constexpr const char* kPdfPrinterModule = "veskar-print.so";
constexpr const char* kPdfPrinterEntry = "VeskarMakePdfPrinter";
using PdfPrinterEntryFn = IPdfPrinter* (*)();
