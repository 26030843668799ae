// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Environment variables as Windows programs see them: names match ignoring case, the first spelling set
// is kept. Also the two ways Windows expands "%NAME%" references in registry values.
class CEnvironment {
public:
    using CLookup = std::function<bool(const std::string& name, std::string& value)>;

    void Set(const std::string& name, const std::string& value);
    bool Get(const std::string& name, std::string& value) const;
    const std::vector<std::pair<std::string, std::string>>& Variables() const { return m_vars; }
    CLookup Lookup() const;

    // As ExpandEnvironmentStrings: every "%NAME%" of a defined variable is replaced by its value; an
    // undefined one stays as it stands, "%" signs included.
    static std::string ExpandAll(const std::string& text, const CLookup& lookup);

    // The scan's expansion of an App Paths value: only the first "%NAME%" pair counts. When NAME is
    // defined, the result is its value (at most 260 characters) followed by the text after the pair,
    // and the text before the first "%" is dropped; otherwise the value stays unchanged.
    static std::string ExpandFirst(const std::string& text, const CLookup& lookup);

private:
    std::vector<std::pair<std::string, std::string>> m_vars;
};
