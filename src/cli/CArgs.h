// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A small option parser: "--name VALUE" options, "--flag" switches and positional words, in any order.
// "--name=VALUE" is accepted too. "--" ends the options.
class CArgs {
public:
    // valueOptions take a value ("--group"), flags do not ("--force"). Anything else starting with "--"
    // is an error, reported by Error().
    CArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
          const std::set<std::string>& flags);

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    bool Has(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
    std::string ValueOr(const std::string& name, const std::string& fallback) const;
    const std::vector<std::string>& Positional() const { return m_positional; }
    bool WantsHelp() const { return m_help; }

private:
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
    std::vector<std::string> m_positional;
    std::string m_error;
    bool m_help = false;
};
