// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "result/CResultTotals.h"

class CRstFile;

// What changed between two results of one organisation, an earlier and a later audit: their totals side
// by side, the programs added, removed and changed, the PCs added and removed, and per PC kept the
// programs installed or removed since.
//
// A program is the same in both when its company, name, version, list kind (STATUS) and platform (GUBUN)
// are; rows of one result that share all five are taken together, so that the programs' counts always add
// up to the result's totals. A PC is the same when its group and computer name are; when one result lists
// a name twice, the first of the earlier is paired with the first of the later, and so on.
//
// Only live rows count (a row marked deleted is as good as gone). On a PC, a package counts once however
// many of its members were found there, any other program once per installation found, as the usage-by-PC
// report counts them.
class CResultDiff {
public:
    enum EChange { kAdded, kRemoved, kChanged, kSame };

    struct SProgram {
        std::string company, product, version, status, gubun;
        long long oldInstalled = 0, oldGenuine = 0, newInstalled = 0, newGenuine = 0;
        bool inOld = false, inNew = false;
        EChange change = kSame;

        long long OldCopies() const { return oldInstalled - oldGenuine; }
        long long NewCopies() const { return newInstalled - newGenuine; }
        // The name the lists print: the product, with " (MAC)" for a program of the Macintosh PCs.
        std::string Name() const;
        // The largest of the three changes (installed, genuine, copies), by which the list is ordered.
        long long Size() const;
    };

    struct SPc {
        std::string group, name, user;
        long long programs = 0;  // its installations, counted as above
    };

    // A program installed on or removed from a PC since, and how many times.
    struct SPcProgram {
        int program = 0;  // index into Programs()
        long long count = 0;
    };

    struct SPcChange {
        SPc pc;  // as the later result lists it
        std::vector<SPcProgram> installed, removed;
    };

    // Both results loaded (Load or LoadForReports); neither is kept.
    void Compare(const CRstFile& older, const CRstFile& newer);

    const SResultTotals& OldTotals() const { return m_oldTotals; }
    const SResultTotals& NewTotals() const { return m_newTotals; }
    // Every program of either result: the changed ones first, largest change first (then by name),
    // followed by those that stayed the same.
    const std::vector<SProgram>& Programs() const { return m_programs; }
    // How many of Programs() changed, and how many of each change.
    size_t ChangedCount() const { return m_changed; }
    size_t Count(EChange change) const;
    const std::vector<SPc>& AddedPcs() const { return m_addedPcs; }
    const std::vector<SPc>& RemovedPcs() const { return m_removedPcs; }
    // The PCs in both whose programs differ, in the later result's order.
    const std::vector<SPcChange>& PcChanges() const { return m_pcChanges; }
    bool NoChange() const {
        return m_changed == 0 && m_addedPcs.empty() && m_removedPcs.empty() && m_pcChanges.empty();
    }

    static const char* ChangeLabel(EChange change);

private:
    SResultTotals m_oldTotals, m_newTotals;
    std::vector<SProgram> m_programs;
    size_t m_changed = 0;
    std::vector<SPc> m_addedPcs, m_removedPcs;
    std::vector<SPcChange> m_pcChanges;
};
