// Loading a module: the real MP4 module, which the unit tests keep beside
// their program as the programs do, and the reasons given for a file that
// isn't there and for a module without the table asked for.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/build_info.h"
#include "base/module.h"
#include "base/program_dir.h"
#include "imageio/mp4_module.h"

static std::string test_program_dir() {
  char dir[PATH_MAX];
  return program_dir(dir, sizeof dir, nullptr) ? dir : "";
}

TEST(Module, LoadsTheMp4ModuleOnceAndGivesItsTable) {
  Failure why;
  const void* table = load_module(EMBOSSA_MP4_MODULE, kMp4ModuleEntry, &why);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(why.count, 0);
  const Mp4Functions* mp4 = static_cast<const Mp4Functions*>(table);
  EXPECT_TRUE(mp4->open && mp4->add && mp4->finish && mp4->abort && mp4->file);
  EXPECT_EQ(load_module(EMBOSSA_MP4_MODULE, kMp4ModuleEntry, &why), table);
}

TEST(Module, NamesTheFileAndTheLoadersReason) {
  const std::string dir = test_program_dir();
  ASSERT_FALSE(dir.empty());
  struct Case {
    const char* file;
    const char* entry;
    std::string reason;
  };
  const Case cases[] = {
      {"embossa-none.so", kMp4ModuleEntry,
       "can't load the module embossa-none.so: " + dir + "/" + kInstalledModuleDir +
           "/embossa-none.so: cannot open shared object file: No such file or directory"},
      {EMBOSSA_MP4_MODULE, "embossa_none",
       std::string("can't load the module ") + EMBOSSA_MP4_MODULE + ": " + dir + "/" +
           EMBOSSA_MP4_MODULE + ": undefined symbol: embossa_none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.entry);
    Failure why;
    EXPECT_EQ(load_module(c.file, c.entry, &why), nullptr);
    ASSERT_EQ(why.count, 1);
    EXPECT_EQ(std::string(why.reasons[0].text), c.reason);
  }
}
