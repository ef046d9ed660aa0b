#pragma once
// Parameterized cases named by their own prose, so that the test list and a
// failure name the case in words. A case table's struct carries a `name`;
// its file gives it a PrintTo that prints that name, and instantiates the
// suite with CaseName().

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vt::testing {

// The prose as a test name: letters and digits kept, every run of anything
// else one underscore ("80 characters, CR LF" gives "80_characters_CR_LF").
std::string test_name_of(std::string_view prose);

// The name generator for INSTANTIATE_TEST_SUITE_P: the case's own name.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return test_name_of(info.param.name);
    }
};

} // namespace vt::testing
