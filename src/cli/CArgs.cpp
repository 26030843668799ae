// SPDX-License-Identifier: Apache-2.0
#include "cli/CArgs.h"

// One pass over the words. Only the first error is kept, and parsing goes on past it so the other
// words are still sorted.
CArgs::CArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
             const std::set<std::string>& flags) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "--" is already handled once optionsEnded is set, so every word after it is positional.
        // A lone "-", one-character words and words not starting with "-" are positional too.
        if (optionsEnded || a.size() < 2 || a.compare(0, 1, "-") != 0 || a == "-") {
            m_positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the exact words are recognised here. "--help=x" goes on to the name lookup and is
        // an error unless it is listed.
        if (a == "--help" || a == "-h") {
            m_help = true;
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        // The split is at the first "=", so "--group=a=b" gives the name "--group" and the value
        // "a=b".
        if (size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        if (valueOptions.count(name)) {
            if (inlineValue) {
                m_values[name] = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next word is taken whatever it looks like: "--group --force" sets group to
                // "--force". A repeated option keeps its last value.
                m_values[name] = args[++i];
            } else if (m_error.empty()) {
                m_error = name + " needs a value";
            }
        } else if (flags.count(name) && !inlineValue) {
            m_flags.insert(name);
        } else if (m_error.empty()) {
            m_error = "unknown option " + a;
        }
    }
}

bool CArgs::Has(const std::string& name) const { return m_flags.count(name) || m_values.count(name); }

std::optional<std::string> CArgs::Value(const std::string& name) const {
    auto it = m_values.find(name);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

std::string CArgs::ValueOr(const std::string& name, const std::string& fallback) const {
    return Value(name).value_or(fallback);
}
