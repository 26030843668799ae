// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <ostream>
#include <string>

class CArgs;
class CDiskImage;

// Checks --image, --partition and --root together; partition receives the number given (0 for none).
// Answers the usage problem, empty when there is none.
std::string ImageOptionProblem(const CArgs& args, int& partition);

// Prints what the image left out (a partition that cannot be read, one past the end of the image), one line
// each on err after "veskar COMMAND: ".
void PrintImageProblems(const CDiskImage& image, const char* command, std::ostream& err);
