// SPDX-License-Identifier: Apache-2.0
// The entry point of veskar-print.so (see IPdfPrinter.h).
#include "print/CPrintApplication.h"
#include "print/CReportPrinter.h"
#include "print/IPdfPrinter.h"

namespace {

class CPdfPrinter : public IPdfPrinter {
public:
    bool WritePdf(const std::string& html, const std::string& path, std::string& error) override {
        return CReportPrinter::WritePdf(html, path, error);
    }

private:
    // As a member, the Qt application lives as long as the printer. It is torn down, and the
    // earlier message handler put back, only when the caller deletes the printer.
    CPrintApplication m_application;
};

} // namespace

// extern "C" keeps the name unmangled so that the loader finds it as kPdfPrinterEntry.
extern "C" __attribute__((visibility("default"))) IPdfPrinter* VeskarMakePdfPrinter() {
    return new CPdfPrinter;
}
