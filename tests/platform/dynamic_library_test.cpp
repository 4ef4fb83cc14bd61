/*
 * Exercises DynamicLibrary against the system math library: loading by bare name through the
 * search path, resolving and calling a function, and the state left behind when a library cannot
 * be found.
 */
#include <gtest/gtest.h>

#include "platform/DynamicLibrary.h"

namespace kelvra {
namespace {

TEST(DynamicLibrary, LoadsBySearchPathAndFindsSymbols) {
    DynamicLibrary library;
    ASSERT_TRUE(library.load("libm.so.6")) << library.lastError();
    using Cos = double (*)(double);
    const Cos cosine = library.function<Cos>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library.symbol("no_such_symbol_here"), nullptr);
}

TEST(DynamicLibrary, MissingLibraryFailsWithAReason) {
    DynamicLibrary library;
    EXPECT_FALSE(library.load("libkelvra-does-not-exist.so"));
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(library.lastError().empty());
    // A failed load leaves nothing loaded, so any symbol lookup returns null.
    EXPECT_EQ(library.symbol("cos"), nullptr);
}

}  // namespace
}  // namespace kelvra
