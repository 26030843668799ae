// SPDX-License-Identifier: Apache-2.0
#include "platform/CSharedLibrary.h"

#include <dlfcn.h>

bool CSharedLibrary::Open(const std::string& fileName, std::string& error) {
    m_fileName = fileName;
    // RTLD_NOW resolves every undefined symbol at load time, so a library whose own dependencies
    // are missing fails here rather than on a later call. RTLD_LOCAL keeps its symbols out of the
    // global lookup.
    m_pHandle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_pHandle) return true;
    const char* reason = dlerror();
    error =
        "cannot load the library " + fileName + (reason ? std::string(" (") + reason + ")" : std::string());
    return false;
}

void* CSharedLibrary::Symbol(const char* name) {
    void* address = m_pHandle ? dlsym(m_pHandle, name) : nullptr;
    // Only the first missing name is kept, so Complete reports that one even when several Finds
    // fail. After a failed Open, every Find ends up here.
    if (!address && m_missing.empty()) m_missing = name;
    return address;
}

bool CSharedLibrary::Complete(std::string& error) const {
    if (m_missing.empty()) return true;
    error = "cannot load the library " + m_fileName + " (it has no function " + m_missing + ")";
    return false;
}
