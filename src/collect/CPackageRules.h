// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CPackageFile;

// One package of the package file, cut up once per collection instead of once per PC.
struct SPackageRule {
    std::string dbId;
    std::string company;
    std::string product;
    // The distinct member DB_IDs of SUIT in the order they first appear, each with the number of times
    // it is listed: a member listed twice takes two rows of that id.
    std::vector<std::pair<std::string, int>> members;
};

// The package file read into the shape package detection needs: the packages in file order and the
// editions ("#SUB") found by package id and exact member key, first row first.
class CPackageRules {
public:
    void Build(CPackageFile& file);
    // Whether Build read this file as it is now (the same object and row counts).
    bool IsBuiltFrom(const CPackageFile* file) const;

    const std::vector<SPackageRule>& Packages() const { return m_packages; }
    // The first "#SUB" row whose PACKAGE_ID and SUIT equal the texts, or -1.
    int FindEdition(const std::string& packageId, const std::string& suitKey) const;
    const std::string& EditionName(int row) const { return m_editions[row].first; }
    const std::string& EditionPrice(int row) const { return m_editions[row].second; }

private:
    static std::string EditionKey(const std::string& packageId, const std::string& suitKey);

    const CPackageFile* m_pSource = nullptr;
    int m_packageRows = -1;
    int m_editionRows = -1;
    std::vector<SPackageRule> m_packages;
    std::vector<std::pair<std::string, std::string>> m_editions;  // NAME, PRICE by "#SUB" row
    std::unordered_map<std::string, int> m_firstEdition;
};
