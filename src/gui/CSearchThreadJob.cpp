// SPDX-License-Identifier: Apache-2.0
#include "gui/CSearchThreadJob.h"

#include "app/CSetting.h"
#include "doc/CVeskar5Doc.h"
#include "scan/CSearchThread.h"

CSearchThreadJob::CSearchThreadJob(CVeskar5Doc& doc, const IScanTarget& target, CIptFile& ipt,
                                   const CCheckListFile& checkList)
    : m_doc(doc),
      m_pThread(std::make_unique<CSearchThread>(target, ipt, checkList, doc.GetEdition(), this,
                                                CSetting::DetailSearch() != 0)) {
    m_pThread->SetInstalledSearch(CSetting::InstalledSearch() != 0);
    m_pThread->SetOsPrices(doc.GetOsPrice());
}

CSearchThreadJob::~CSearchThreadJob() = default;

int CSearchThreadJob::CountSteps() const { return m_pThread->CountSteps(); }

bool CSearchThreadJob::Start(ISearchObserver& observer) {
    m_pThread->SetObserver(&observer);
    return m_pThread->Start();
}

void CSearchThreadJob::Stop() { m_pThread->Stop(); }

void CSearchThreadJob::Wait() { m_pThread->Wait(); }

// Called on the scan thread while the main thread waits in the progress dialog, so the document is not
// touched from two threads at once.
const CFilterFile* CSearchThreadJob::GetFilter() { return m_doc.GetFilter(); }

void CSearchThreadJob::ReleaseFilter() { m_doc.ReleaseFilter(); }
