// A tiny check framework for the programs that run under Wine: each failed check prints where
// and why, and the program's exit code is the number of failures.
#pragma once

#include <stdio.h>

namespace wintest {

// Returned by reference so that the macros can increment the one shared count, which starts at
// zero.
int &failures();
// Names the case that the following checks belong to, in the failure reports.
void section(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Points into a shared buffer, so the text changes with the next call to section(); labels longer
// than 255 characters are cut.
const char *current_section();
// Prints the summary, to stderr when something failed and to stdout otherwise, and returns the
// failure count, at most 255, for main to return.
int finish(const char *program);

}  // namespace wintest

// A failure is counted and printed but execution goes on, so code that depends on the condition
// must test it again itself. The do-while makes the macro one statement.
#define CHECK(cond)                                                                     \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      ++::wintest::failures();                                                          \
      fprintf(stderr, "%s:%d: [%s] failed: %s\n", __FILE__, __LINE__,                   \
              ::wintest::current_section(), #cond);                                     \
    }                                                                                   \
  } while (0)

// Each operand is evaluated once, into a local. The comparison uses the original types, but the
// report casts to long long, so 1.5 is printed as 1.
#define CHECK_EQ(a, b)                                                                  \
  do {                                                                                  \
    auto check_a_ = (a);                                                                \
    auto check_b_ = (b);                                                                \
    if (!(check_a_ == check_b_)) {                                                      \
      ++::wintest::failures();                                                          \
      fprintf(stderr, "%s:%d: [%s] failed: %s == %s (%lld vs %lld)\n", __FILE__, __LINE__, \
              ::wintest::current_section(), #a, #b, static_cast<long long>(check_a_),   \
              static_cast<long long>(check_b_));                                        \
    }                                                                                   \
  } while (0)

// Copying into std::string compares contents, not pointers. Neither side may be a null char
// pointer; callers substitute an empty string first.
#define CHECK_STR(a, b)                                                                 \
  do {                                                                                  \
    std::string check_a_ = (a);                                                         \
    std::string check_b_ = (b);                                                         \
    if (check_a_ != check_b_) {                                                         \
      ++::wintest::failures();                                                          \
      fprintf(stderr, "%s:%d: [%s] failed: %s == %s\n  got:      \"%s\"\n  expected: \"%s\"\n", \
              __FILE__, __LINE__, ::wintest::current_section(), #a, #b, check_a_.c_str(), \
              check_b_.c_str());                                                        \
    }                                                                                   \
  } while (0)
