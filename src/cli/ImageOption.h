// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

class CArgs;

// Checks --image, --partition and --root together; partition receives the number given (0 for none).
// Answers the usage problem, empty when there is none.
std::string ImageOptionProblem(const CArgs& args, int& partition);
