// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>

#include "gui/IScanJob.h"
#include "scan/IFilterSource.h"

class CCheckListFile;
class CIptFile;
class CSearchThread;
class CVeskar5Doc;
class IScanTarget;

// The program's scan: CSearchThread over a target, with the document's checklist, edition and filter
// (lent for the registry phase) and the detailed-search setting read as the scan is made.
class CSearchThreadJob : public IScanJob, public IFilterSource {
public:
    CSearchThreadJob(CVeskar5Doc& doc, const IScanTarget& target, CIptFile& ipt, const CCheckListFile& checkList);
    ~CSearchThreadJob() override;

    int CountSteps() const override;
    bool Start(ISearchObserver& observer) override;
    void Stop() override;
    void Wait() override;

    CSearchThread& Thread() const { return *m_pThread; }

    // IFilterSource: the document's filter file, lent to the registry phase.
    const CFilterFile* GetFilter() override;
    void ReleaseFilter() override;

private:
    CVeskar5Doc& m_doc;
    std::unique_ptr<CSearchThread> m_pThread;
};
