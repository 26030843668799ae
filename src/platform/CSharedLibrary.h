// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <utility>

// A C library opened (dlopen) when a feature first needs it, rather than linked into the program: a
// command that never uses the feature never pays for loading the library and everything it pulls in.
// The library stays loaded for the life of the process.
//
//     CSharedLibrary library;
//     if (!library.Open("libfoo.so.1", error)) return false;
//     library.Find("foo_open", functions.foo_open);
//     ...
//     if (!library.Complete(error)) return false;
class CSharedLibrary {
public:
    // By file name, as the dynamic linker looks it up (the SONAME of the library built against). FALSE with
    // a reason that names the library.
    bool Open(const std::string& fileName, std::string& error);

    // Sets function to the address of the named function, or to nullptr when the library lacks it.
    template <typename F>
    void Find(const char* name, F& function) {
        function = reinterpret_cast<F>(Symbol(name));
    }

    // FALSE, with a reason that names the library and the function, when a Find came back empty: a
    // library older than the one the program was built against.
    bool Complete(std::string& error) const;

private:
    void* Symbol(const char* name);

    std::string m_fileName;
    void* m_pHandle = nullptr;
    std::string m_missing; // the first function not found
};

// The functions of a library, loaded on the first call (from any thread) and kept for the life of the
// process: find opens nothing itself, it is given the library opened by fileName and the functions to
// fill (bool find(CSharedLibrary&, TFunctions&, std::string& error), which may also initialise the
// library). Answers the functions, or nullptr with the reason, then and on every later call.
template <typename TFunctions, typename Find>
const TFunctions* LoadLibraryOnce(const char* fileName, Find find, std::string& error) {
    struct SLoaded {
        TFunctions functions;
        bool ok = false;
        std::string error;
    };
    static const SLoaded loaded = [&] {
        SLoaded result;
        CSharedLibrary library;
        result.ok = library.Open(fileName, result.error) && find(library, result.functions, result.error);
        return result;
    }();
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.functions;
}
