// Whole numbers as embossa-render's options and light path files write them:
// an optional minus sign followed by decimal digits, with blanks (spaces or
// tabs) allowed around it. Nothing else is one: not a plus sign, a decimal
// point, an exponent or a hexadecimal prefix.
#pragma once

enum WholeNumberForm {
  kWholeNumber,        // a whole number within the limit
  kNotWholeNumber,     // not written as a whole number
  kWholeNumberBeyond,  // a whole number beyond the limit, however many digits it has
};

// The first character from at on that is not a blank, or end.
const char* skip_blanks(const char* at, const char* end);

// Reads the whole number that fills [begin, end), blanks around it allowed,
// for a limit of 0 or more. *value is set only when it lies within
// -limit..limit (kWholeNumber).
WholeNumberForm read_whole_number(const char* begin, const char* end, int limit, int* value);

// Reads strlen(separators) + 1 whole numbers that fill [begin, end),
// separated by the characters of separators in turn: "," reads X,Y and
// ",:," X1,Y1:X2,Y2. A number not written as one outweighs one beyond the
// limit; values holds the numbers only when it returns kWholeNumber.
WholeNumberForm read_whole_numbers(const char* begin, const char* end, const char* separators,
                                   int limit, int* values);
