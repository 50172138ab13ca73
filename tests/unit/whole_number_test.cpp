// Whole numbers: an optional minus sign and decimal digits with blanks
// around, read within a limit either way, alone or several separated.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/whole_number.h"

namespace {

// Table-driven checks of the two readers of whole numbers. Each row gives a text, a limit or
// separators, and the form and values expected; a loop passes the text to the reader as a begin
// and end pointer, then compares the returned form by its name, so that a mismatch prints words
// instead of enum numbers. SCOPED_TRACE adds the row's text to a failure, since the rows share the
// same check lines.
const char* form_name(WholeNumberForm form) {
  switch (form) {
    case kWholeNumber:
      return "a whole number";
    case kNotWholeNumber:
      return "not a whole number";
    case kWholeNumberBeyond:
      return "beyond the limit";
  }
  return "?";
}

TEST(WholeNumber, ReadsOneNumberWithBlanksAroundAndNothingElse) {
  // No row expects 12345 as a number read, so finding it afterwards shows that the reader wrote
  // nothing.
  constexpr int kUntouched = 12345;
  struct Case {
    std::string text;
    int limit;
    WholeNumberForm form;
    int value;  // kUntouched: left as it was
  };
  // Form is judged before size: 26 nines are beyond the limit, but the same digits with an x after
  // them are not a number at all. The limit itself is accepted with either sign, as 512 and -512
  // are within 512. The row with the NUL gives its length, 2, because a plain literal would end at
  // the NUL.
  const Case cases[] = {
      {"0", 10, kWholeNumber, 0},
      {"-0", 10, kWholeNumber, 0},
      {"007", 10, kWholeNumber, 7},
      {" 7", 10, kWholeNumber, 7},
      {"7\t", 10, kWholeNumber, 7},
      {" \t-7 \t ", 10, kWholeNumber, -7},
      {"512", 512, kWholeNumber, 512},
      {"513", 512, kWholeNumberBeyond, kUntouched},
      {"-512", 512, kWholeNumber, -512},
      {"-513", 512, kWholeNumberBeyond, kUntouched},
      {"0", 0, kWholeNumber, 0},
      {"5", 0, kWholeNumberBeyond, kUntouched},
      {"2147483647", INT_MAX, kWholeNumber, INT_MAX},
      {"2147483648", INT_MAX, kWholeNumberBeyond, kUntouched},
      {"-2147483647", INT_MAX, kWholeNumber, -INT_MAX},
      {"99999999999999999999999999", INT_MAX, kWholeNumberBeyond, kUntouched},
      {"99999999999999999999999999x", INT_MAX, kNotWholeNumber, kUntouched},
      {"+7", 10, kNotWholeNumber, kUntouched},
      {"", 10, kNotWholeNumber, kUntouched},
      {" \t ", 10, kNotWholeNumber, kUntouched},
      {"-", 10, kNotWholeNumber, kUntouched},
      {"--7", 10, kNotWholeNumber, kUntouched},
      {"- 7", 10, kNotWholeNumber, kUntouched},
      {"7-", 10, kNotWholeNumber, kUntouched},
      {"1 2", 100, kNotWholeNumber, kUntouched},
      {"1.0", 10, kNotWholeNumber, kUntouched},
      {"1e1", 100, kNotWholeNumber, kUntouched},
      {"0x1", 10, kNotWholeNumber, kUntouched},
      {"7\r", 10, kNotWholeNumber, kUntouched},
      {"\n7", 10, kNotWholeNumber, kUntouched},
      {std::string("7\0", 2), 10, kNotWholeNumber, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "' within " + std::to_string(c.limit));
    int value = kUntouched;
    const WholeNumberForm form =
        read_whole_number(c.text.data(), c.text.data() + c.text.size(), c.limit, &value);
    EXPECT_STREQ(form_name(form), form_name(c.form));
    EXPECT_EQ(value, c.value);
  }
}

TEST(WholeNumber, ReadsSeveralBetweenTheirSeparators) {
  struct Case {
    std::string text;
    const char* separators;
    WholeNumberForm form;
    std::vector<int> values;  // read when the form is kWholeNumber
  };
  // Each separator character stands for one gap, in order, so ",:," needs exactly four numbers:
  // "1,2:3" has too few and "1,2,3,4" has the wrong second separator. A number beyond 100 counts
  // as such only if the whole text is well formed, so "101,x" is not a whole number.
  const Case cases[] = {
      {"5,6", ",", kWholeNumber, {5, 6}},
      {" 5 ,\t-6 ", ",", kWholeNumber, {5, -6}},
      {"0, 0:1,1", ",:,", kWholeNumber, {0, 0, 1, 1}},
      {"19 x 10", "x", kWholeNumber, {19, 10}},
      {"12,9,30", ",,", kWholeNumber, {12, 9, 30}},
      {"100,-100", ",", kWholeNumber, {100, -100}},
      {"101,0", ",", kWholeNumberBeyond, {}},
      {"0,-101", ",", kWholeNumberBeyond, {}},
      {"101,x", ",", kNotWholeNumber, {}},
      {"x,101", ",", kNotWholeNumber, {}},
      {"1,2,3", ",", kNotWholeNumber, {}},
      {"1,2:3", ",:,", kNotWholeNumber, {}},
      {"1,2,3,4", ",:,", kNotWholeNumber, {}},
      {"1;2", ",", kNotWholeNumber, {}},
      {"1,", ",", kNotWholeNumber, {}},
      {",2", ",", kNotWholeNumber, {}},
      {"+1,2", ",", kNotWholeNumber, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "' split by '" + c.separators + "'");
    // Room for the longest row: three separators, four numbers.
    int values[4] = {};
    const WholeNumberForm form = read_whole_numbers(c.text.data(), c.text.data() + c.text.size(),
                                                    c.separators, 100, values);
    EXPECT_STREQ(form_name(form), form_name(c.form));
    // On any other outcome the array's contents are left unchecked; a differing form has already
    // failed above.
    if (form == kWholeNumber && c.form == kWholeNumber) {
      EXPECT_EQ(std::vector<int>(values, values + c.values.size()), c.values);
    }
  }
}

}  // namespace
