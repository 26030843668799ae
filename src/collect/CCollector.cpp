#include "collect/CCollector.h"

#include "collect/CTlsFile.h"
#include "core/CSingleTable.h"
#include "core/CUtility.h"

ECollectResult CCollector::Check(const CPackageFile* package, size_t fileCount) {
    if (!package) return ECollectResult::kNoPackage;
    if (fileCount == 0) return ECollectResult::kNothingToCollect;
    return ECollectResult::kSaved;
}

ECollectResult CCollector::Run(CTlsFile& tls, CPackageFile* package, const std::vector<std::string>& iptPaths,
                               const std::string& tlsPath, ICollectObserver& observer) {
    m_failed.clear();
    ECollectResult checked = Check(package, iptPaths.size());
    if (checked != ECollectResult::kSaved) return checked;

    const int files = static_cast<int>(iptPaths.size());
    int position = 0;
    observer.SetRange(files + 1);
    observer.SetPosition(position);

    tls.SetPackageFile(package);
    tls.GetHeaderTable()->AddRowText(CUtility::LoadText(CUtility::kIdsHeaderVersion), "\t");
    for (const std::string& path : iptPaths) {
        if (tls.AddIPT(path) == 0) {
            m_failed.push_back(path);
            position = 0;
            observer.SetPosition(position);
            if (observer.OnFailure(path) == ECollectAnswer::kStop) return ECollectResult::kStopped;
        }
        observer.SetPosition(++position);
    }
    tls.OrderByVendor();
    // A failed save must not be announced as a created file: the caller reports it instead.
    bool saved = tls.Save(tlsPath);
    observer.SetPosition(++position);
    return saved ? ECollectResult::kSaved : ECollectResult::kSaveFailed;
}

std::string CCollector::FailureQuestion(const std::string& path) {
    return path + " 파일을 취합할 수 없습니다. 중지하시겠습니까?";
}

std::string CCollector::FailureMessage(const std::string& path) {
    return path + " 파일을 취합할 수 없습니다.";
}

std::string CCollector::CreatedMessage(const std::string& fileName) {
    return fileName + "가 생성되었습니다.";
}

std::string CCollector::SaveFailedMessage(const std::string& fileName) {
    return fileName + " 파일을 저장할 수 없습니다.";
}
