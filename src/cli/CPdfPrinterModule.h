// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>

#include "print/IPdfPrinter.h"

// Loads veskar-print.so (see IPdfPrinter.h) and answers a printer from it: the module beside the program
// (the build tree, or a program folder that holds it) or else the one in the installed library folder.
// nullptr with a reason that names the module, or the library it could not load, when that fails.
std::unique_ptr<IPdfPrinter> MakePdfPrinter(std::string& error);
