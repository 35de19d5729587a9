// The Debian package: built with cpack, then checked as an administrator would receive it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shell.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = MakeTempDir("vorn-package");
    const Command pack = Shell("cd " BUILD_DIR " && cpack -G DEB -B " + Quote(dir_));
    ASSERT_EQ(pack.status, 0) << pack.output;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().extension() == ".deb") deb_ = entry.path();
    ASSERT_EQ(deb_.filename().string().rfind("printer-driver-vorn_" VERSION "_", 0), 0u)
        << pack.output;
    ASSERT_EQ(Shell("dpkg-deb -x " + Quote(deb_) + " " + Quote(dir_ / "root")).status, 0);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static std::string Field(const std::string& name) {
    std::string value = Shell("dpkg-deb -f " + Quote(deb_) + " " + name).output;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static inline fs::path dir_, deb_;
};

TEST_F(Package, HoldsExactlyWhatTheInstallPuts) {
  const fs::path staged = dir_ / "staged";
  const Command install =
      Shell("DESTDIR=" + Quote(staged) + " cmake --install " BUILD_DIR " --prefix /usr");
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(FilesUnder(dir_ / "root"), FilesUnder(staged));
  EXPECT_EQ(
      FilesUnder(dir_ / "root"),
      (std::set<std::string>{
          "usr/lib/cups/filter/commandtovorn", "usr/lib/cups/filter/rastertovorn",
          "usr/lib/cups/filter/texttovorn", "usr/share/cups/model/vorn/vorn.ppd",
          "usr/share/doc/printer-driver-vorn/changelog.gz",
          "usr/share/doc/printer-driver-vorn/copyright", "usr/share/man/man8/commandtovorn.8.gz",
          "usr/share/man/man8/rastertovorn.8.gz", "usr/share/man/man8/texttovorn.8.gz"}));
}

TEST_F(Package, FiltersAreExecutableByEveryone) {
  for (const char* filter : {"texttovorn", "commandtovorn", "rastertovorn"}) {
    struct stat info {};
    ASSERT_EQ(stat((dir_ / "root/usr/lib/cups/filter" / filter).c_str(), &info), 0) << filter;
    EXPECT_EQ(info.st_mode & 07777, 0755u) << filter;
  }
}

TEST_F(Package, ControlFieldsDescribeIt) {
  EXPECT_EQ(Field("Package"), "printer-driver-vorn");
  EXPECT_EQ(Field("Version"), VERSION);
  EXPECT_NE(Field("Depends").find("libcups2"), std::string::npos) << Field("Depends");
  EXPECT_EQ(Field("Recommends"), "cups-daemon, cups-filters");
  EXPECT_NE(Field("Maintainer").find('@'), std::string::npos);
  EXPECT_NE(Field("Description").find("texttovorn"), std::string::npos);
}

TEST_F(Package, PackagedPpdPassesCupstestppd) {
  const Command test = TestInstalledPpd(dir_ / "root");
  EXPECT_EQ(test.status, 0) << test.output;
  EXPECT_NE(test.output.find(": PASS"), std::string::npos) << test.output;
}

TEST_F(Package, ManPagesRenderWithoutWarnings) {
  const struct {
    const char* page;
    std::vector<const char*> sections;
  } pages[] = {
      {"texttovorn",
       {"SYNOPSIS", "JOB OPTIONS", "DIAGNOSTICS", "EXIT STATUS", "FILES", "SEE ALSO"}},
      {"commandtovorn", {"SYNOPSIS", "DIAGNOSTICS", "EXIT STATUS", "FILES", "SEE ALSO"}},
      {"rastertovorn",
       {"SYNOPSIS", "JOB OPTIONS", "DIAGNOSTICS", "EXIT STATUS", "FILES", "SEE ALSO"}},
  };
  for (const auto& p : pages) {
    const fs::path path = dir_ / "root/usr/share/man/man8" / (std::string(p.page) + ".8.gz");
    const Command warnings =
        Shell("LC_ALL=C.UTF-8 man --warnings -l " + Quote(path) + " >/dev/null");
    EXPECT_EQ(warnings.output, "") << p.page;
    const std::string text = Shell("LC_ALL=C.UTF-8 MANWIDTH=100 man -l " + Quote(path)).output;
    for (const char* section : p.sections)
      EXPECT_NE(text.find(section), std::string::npos) << p.page << " " << section;
  }
}

TEST_F(Package, LintianFindsNoErrors) {
  const Command lint = Shell("lintian --fail-on error " + Quote(deb_));
  EXPECT_EQ(lint.status, 0) << lint.output;
  EXPECT_EQ(lint.output.find("E: "), std::string::npos) << lint.output;
}

}  // namespace
