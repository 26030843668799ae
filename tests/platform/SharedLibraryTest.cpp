// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "platform/CSharedLibrary.h"

namespace {

using CosFn = double (*)(double);

TEST(SharedLibrary, FindsTheFunctionsOfALibrary) {
    CSharedLibrary library;
    std::string error;
    ASSERT_TRUE(library.Open("libm.so.6", error)) << error;
    CosFn cosine = nullptr;
    // Find only records a function that is absent, and the error waits for Complete, so several
    // functions can be looked up before one check.
    library.Find("cos", cosine);
    ASSERT_TRUE(library.Complete(error)) << error;
    EXPECT_EQ(cosine(0.0), 1.0);
}

// What a command says when the library of its feature is missing or older than the one built against.
TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamed) {
    std::string error;
    CSharedLibrary missing;
    EXPECT_FALSE(missing.Open("libveskar-no-such.so.1", error));
    // rfind at position 0 checks that the message starts with this text; the loader's own reason
    // follows inside the parenthesis.
    EXPECT_EQ(error.rfind("cannot load the library libveskar-no-such.so.1 (", 0), 0u) << error;

    CSharedLibrary old;
    ASSERT_TRUE(old.Open("libm.so.6", error)) << error;
    CosFn cosine = nullptr, absent = nullptr, also = nullptr;
    old.Find("cos", cosine);
    old.Find("veskar_no_such_function", absent);
    old.Find("veskar_another_missing", also);
    EXPECT_NE(cosine, nullptr);
    EXPECT_EQ(absent, nullptr);
    // With two functions missing, the message names only the first one asked for.
    EXPECT_FALSE(old.Complete(error));
    EXPECT_EQ(error, "cannot load the library libm.so.6 (it has no function veskar_no_such_function)");
}

} // namespace
