// SPDX-License-Identifier: Apache-2.0
#include "platform/SVersionSpec.h"

SVersionSpec SVersionSpec::Simple(const std::string& company, const std::string& product, const std::string& version,
                                  const std::string& originalFile) {
    SVersionSpec spec;
    STable table{"041204b0", {}};
    const std::pair<const char*, const std::string*> values[] = {
        {"CompanyName", &company}, {"ProductName", &product}, {"ProductVersion", &version},
        {"OriginalFilename", &originalFile}};
    for (const auto& [key, value] : values) {
        if (!value->empty()) {
            table.strings.emplace_back(key, *value);
        }
    }
    spec.tables.push_back(table);
    spec.translations.emplace_back(0x0412, 1200);
    return spec;
}
