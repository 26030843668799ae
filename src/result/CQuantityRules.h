// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>

#include "result/CHistoryByProgram.h"

class CRstFile;

// What an edit of a quantity came to.
struct SQuantityEdit {
    bool accepted = false;   // FALSE: refused, message says why, nothing changed
    bool changed = false;    // the program row took the new value
    std::string message;
    long long copies = 0;    // recomputed copy count and illegal-copy rate, when changed
    long long rate = 0;
};

// The editing rules of the result's two quantities, installed ("설치수량") and genuine ("정품수량"):
// genuine <= installed <= the count the program was found with, installed >= 1. An accepted installed
// count also decides which installations count as removed (the history's deletion marks). The desktop
// program's quantity list and `veskar result set` both go through here.
class CQuantityRules {
public:
    // Any pseudo-random numbers will do; tests pass a fixed sequence.
    using RandomSource = std::function<unsigned()>;

    enum EQuantity { kInstalled, kGenuine };

    explicit CQuantityRules(CRstFile& rst, RandomSource random = {});

    // A count beyond what a result file holds (CUtility::kMaxCount).
    static constexpr const char* kTooLargeMessage = "수량은 최대 2147483647개까지 입력할 수 있습니다.";

    // copies = installed - genuine; rate = copies * 100 / installed, truncated toward zero. A row with
    // no installations has no copies to rate: its rate is 0 rather than a division by zero. In 64 bits:
    // copies * 100 of a large count does not fit an int.
    static long long Copies(long long installed, long long genuine);
    static long long Rate(long long installed, long long genuine);

    // Checks a new quantity for "#SWLIST" row program and, when it is accepted, stores it. A row that
    // does not exist is accepted without effect, as is the text the row already holds.
    SQuantityEdit Apply(int program, EQuantity which, const std::string& text);

    // Marks `remove` installations of the program removed, chosen at random, and every other one live:
    // single programs by history entry, packages by PC (all entries of a PC or none).
    void MarkRemovals(int program, int remove);

    // The result's history by program, made at the first use. The result view lists installations
    // through it too, so a result is indexed once.
    const CHistoryByProgram& History();

private:
    SQuantityEdit ApplyInstalled(int program, const std::string& text);
    SQuantityEdit ApplyGenuine(int program, const std::string& text);
    template <typename T> void Shuffle(std::vector<T>& items);

    CRstFile& m_rst;
    RandomSource m_random;
    CHistoryByProgram m_history;
};
