// SPDX-License-Identifier: Apache-2.0
#include "refdata/CCheckListFile.h"

#include "core/CMultiTable.h"
#include "core/CScrambledLines.h"
#include "refdata/CDeferredTable.h"

CCheckListFile::CCheckListFile()
    : CReferenceFile({"CHECKLIST FILE OPEN FAIL : ", "", "CHECKLIST DECRYPT FAIL", "CHECKLIST DAMAGED"}) {
    auto list = std::make_unique<CDeferredTable>();
    list->SetName("#CHECKLIST");
    list->SetColumns("DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE",
                     "\t");
    m_pList = list.get();
    m_tables.push_back(std::move(list));
    m_rejectTexts.push_back("CHECKLIST INSERT FALE : ");
}

CCheckListFile::~CCheckListFile() = default;

bool CCheckListFile::Load(const std::string& path) {
    m_pList->BeginDeferring();
    const bool loaded = CReferenceFile::Load(path);
    m_pList->EndDeferring(loaded ? std::move(m_readFile) : nullptr);
    m_readFile.reset();
    return loaded && RefuseWithoutRows(m_pList->GetName(), m_pList->HasRows());
}

void CCheckListFile::KeepReferenceReader(std::unique_ptr<CScrambledLines> reader) { m_readFile = std::move(reader); }

CMultiTable* CCheckListFile::GetList() const { return m_pList; }

void CCheckListFile::BuildIndexes() const {
    m_productIndex.Clear();
    m_exeIndex.Clear();
    const int count = m_pList->GetCount();
    // The key text is guessed from the first row, on the generous side: pages reserved but never
    // written cost nothing, while growing the text would copy it.
    size_t productBytes = 0, exeBytes = 0;
    if (count > 0) {
        const CStringArray& row = *m_pList->GetRow(0);
        productBytes = row[kCompany].size() + row[kProduct].size() + row[kVersion].size() + row[kOriginalFile].size();
        exeBytes = row[kExeFile].size();
    }
    m_productIndex.Reserve(count, static_cast<size_t>(count) * (2 * productBytes + 16));
    m_exeIndex.Reserve(count, static_cast<size_t>(count) * (2 * exeBytes + 16));
    // Keys are made and hashed a few rows ahead of storing them, and their slots asked for meanwhile:
    // with a large list every slot is a cache miss, and this way the misses overlap.
    constexpr int kAhead = 8;
    struct SPending {
        std::string product;
        std::string_view exe;
        uint64_t productHash = 0;
        uint64_t exeHash = 0;
    } pending[kAhead];
    auto prepare = [&](int r) {
        SPending& p = pending[r % kAhead];
        const CStringArray& row = *m_pList->GetRow(r);
        p.product.assign(row[kCompany]).append(1, '\t').append(row[kProduct]).append(1, '\t');
        p.product.append(row[kVersion]).append(1, '\t').append(row[kOriginalFile]);
        p.exe = row[kExeFile];
        p.productHash = CKeyIndex::Hash(p.product);
        p.exeHash = CKeyIndex::Hash(p.exe);
        m_productIndex.Prefetch(p.productHash);
        m_exeIndex.Prefetch(p.exeHash);
    };
    for (int r = 0; r < count && r < kAhead; ++r) prepare(r);
    for (int r = 0; r < count; ++r) {
        const SPending& p = pending[r % kAhead];
        m_productIndex.Assign(p.product, p.productHash, r);
        m_exeIndex.Assign(p.exe, p.exeHash, r);
        if (r + kAhead < count) prepare(r + kAhead);
    }
}

int CCheckListFile::FindProduct(std::string_view key) const {
    NeedIndexes();
    return m_productIndex.Find(key);
}

int CCheckListFile::FindExeFile(std::string_view name) const {
    NeedIndexes();
    return m_exeIndex.Find(name);
}
