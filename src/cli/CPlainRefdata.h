// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// The authors' form of a reference file: section text in UTF-8, one line per row. Turned into what a
// reference file holds before scrambling: CP949 with CR LF line ends.
class CPlainRefdata {
public:
    // FALSE with the line's number in error when a line is not UTF-8 or holds a character that CP949
    // cannot hold (it would be stored as "?", changing the data).
    static bool ToStored(const std::string& utf8Text, std::string& stored, std::string& error);
};
