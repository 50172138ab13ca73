// The one way failures are reported: the forms print_failure (and
// format_failure, the same text in memory) gives each kind of reason, the
// same reasons named on every line as a run over many files prints them,
// the overlay's one-line description, and a full record.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "base/failure.h"
#include "support/test_pictures.h"

// What print_failure_named writes to a file, read back.
static std::string printed_named(const Failure& why, const char* file) {
  std::FILE* out = std::tmpfile();
  // Without a temporary file the returned words match none of the expected texts, so the caller's
  // comparison fails and shows them.
  if (!out) return "no temporary file";
  print_failure_named(out, "embossa", file, why);
  // The position after printing is the number of bytes written, so it has to be taken before the
  // rewind. An empty record prints nothing and gives an empty string here.
  std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  const std::size_t read = std::fread(&text[0], 1, text.size(), out);
  std::fclose(out);
  // A short read would leave NUL bytes at the end of the buffer; cutting to the count keeps them
  // out of the comparison.
  text.resize(read);
  return text;
}

// Each case fills a fresh record through its function and has it rendered four ways: by the
// printed helper, formatted in memory, with the name on every line, and as a one-line description.
// The first two must give the same text.
TEST(Failure, EachKindOfReasonPrintsInItsForm) {
  struct Case {
    const char* what;
    std::function<void(Failure*)> fill;
    const char* file;
    std::string printed;
    // This form puts program and file before each reason, including the as-is and perror ones that
    // stand bare in the plain form. With a null file just the program goes in front.
    std::string named;
    // With several reasons this is the one recorded last; an empty record gives an empty line.
    std::string described;
  };
  const Case cases[] = {
      {"named", [](Failure* w) { fail(w, "picture too large (%d x %d pixels)", 40000, 8); },
       "wide.jpg", "embossa: wide.jpg: picture too large (40000 x 8 pixels)\n",
       "embossa: wide.jpg: picture too large (40000 x 8 pixels)\n",
       "picture too large (40000 x 8 pixels)"},
      {"named with errno", [](Failure* w) { fail_errno(w, ENOENT, "can't create the file"); },
       "out.png", "embossa: out.png: can't create the file: No such file or directory\n",
       "embossa: out.png: can't create the file: No such file or directory\n",
       "can't create the file: No such file or directory"},
      {"errno alone", [](Failure* w) { fail_errno(w, EACCES, "%s", ""); }, "capture100.mp4",
       "embossa: capture100.mp4: Permission denied\n",
       "embossa: capture100.mp4: Permission denied\n", "Permission denied"},
      {"no file", [](Failure* w) { fail(w, "EMBOSSA_KERNEL=x: no such kernel"); }, nullptr,
       "embossa: EMBOSSA_KERNEL=x: no such kernel\n", "embossa: EMBOSSA_KERNEL=x: no such kernel\n",
       "EMBOSSA_KERNEL=x: no such kernel"},
      {"as is", [](Failure* w) { fail_as_is(w, "can't open %s", "missing.jpg"); }, "missing.jpg",
       "can't open missing.jpg\n", "embossa: missing.jpg: can't open missing.jpg\n",
       "can't open missing.jpg"},
      {"perror form", [](Failure* w) { fail_perror(w, ENOMEM, "Out of heap memory"); }, "x.jpg",
       "Out of heap memory: Cannot allocate memory\n",
       "embossa: x.jpg: Out of heap memory: Cannot allocate memory\n",
       "Out of heap memory: Cannot allocate memory"},
      {"perror form, error below",
       [](Failure* w) { fail_perror_below(w, ENOMEM, "Out of memory"); }, "x.jpg",
       "Out of memory\n: Cannot allocate memory\n",
       "embossa: x.jpg: Out of memory: Cannot allocate memory\n",
       "Out of memory: Cannot allocate memory"},
      {"in the order they arose",
       [](Failure* w) {
         fail(w, "not a picture Embossa reads (tried BMP, PNG and JPEG)");
         fail_as_is(w, "Not a JPEG file: starts with 0x68 0x65");
       },
       "notes.txt",
       "embossa: notes.txt: not a picture Embossa reads (tried BMP, PNG and JPEG)\n"
       "Not a JPEG file: starts with 0x68 0x65\n",
       "embossa: notes.txt: not a picture Embossa reads (tried BMP, PNG and JPEG)\n"
       "embossa: notes.txt: Not a JPEG file: starts with 0x68 0x65\n",
       "Not a JPEG file: starts with 0x68 0x65"},
      {"one line each",
       [](Failure* w) {
         // The newline inside the text becomes a space and the one at its end disappears, so a
         // reason stays on its own line. The newline fail_perror_below puts before the error is
         // different: the plain form keeps it, the named form drops it.
         fail_as_is(w, "%s", "Premature end\nof data\n");
         fail(w, "bad\nname");
       },
       "cut.jpg", "Premature end of data\nembossa: cut.jpg: bad name\n",
       "embossa: cut.jpg: Premature end of data\nembossa: cut.jpg: bad name\n", "bad name"},
      {"none", [](Failure*) {}, "a.jpg", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Failure why;
    c.fill(&why);
    EXPECT_EQ(printed(why, c.file), c.printed);
    // What a dialog shows is what the console got.
    char text[4 * kReasonMax];
    // The whole text of a case, prefixes and several reasons included, has to fit the buffer: a
    // cut would show as a mismatch.
    format_failure(text, sizeof text, "embossa", c.file, why);
    EXPECT_EQ(std::string(text), c.printed);
    EXPECT_EQ(printed_named(why, c.file), c.named);
    char line[kReasonMax];
    describe_failure(why, line, sizeof line);
    EXPECT_EQ(std::string(line), c.described);
  }
}

// A full record keeps the first reasons and drops the rest; a null record
// drops everything; both still say the step failed.
TEST(Failure, AFullOrMissingRecordDropsReasonsButStillFails) {
  Failure why;
  // With room for four reasons, i runs from 0 to 5 and the last two are dropped. The result stays
  // false even then, so a failing step can return it as its own result.
  for (int i = 0; i < kFailureReasons + 2; ++i) EXPECT_FALSE(fail(&why, "reason %d", i));
  EXPECT_EQ(why.count, kFailureReasons);
  // Finding reason 3 in the last slot shows that the later ones did not overwrite it.
  EXPECT_STREQ(why.reasons[kFailureReasons - 1].text, "reason 3");
  // A null record must be accepted by these calls without being written through.
  EXPECT_FALSE(fail(nullptr, "dropped"));
  EXPECT_FALSE(fail_errno(nullptr, EIO, "dropped"));
  EXPECT_FALSE(fail_perror(nullptr, EIO, "dropped"));
  EXPECT_FALSE(fail_perror_below(nullptr, EIO, "dropped"));
}
