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

// Paths relative to `root`, so that trees unpacked in different places compare equal. Directories
// are left out: an empty one goes unnoticed here.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

// Packing is slow, so the packages are built and unpacked once for the suite. The tests share the
// static paths and only read the unpacked trees.
class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = MakeTempDir("vorn-package");
    // cpack works from the build tree's configuration, hence the cd; -B sends the packages to the
    // temporary directory instead of the build tree.
    const Command pack = Shell("cd " BUILD_DIR " && cpack -G DEB -B " + Quote(dir_));
    ASSERT_EQ(pack.status, 0) << pack.output;
    // These names must match the ones cpack writes, or the existence check below fails. Both are
    // set in every build, while Debs() decides which of them count.
    driver_ = dir_ / ("printer-driver-vorn_" VERSION "_" + Architecture() + ".deb");
    app_ = dir_ / ("vorn-printer-app_" VERSION "_" + Architecture() + ".deb");
    for (const fs::path& deb : Debs()) {
      ASSERT_TRUE(fs::exists(deb)) << pack.output;
      // Unpacks without installing: no maintainer script runs and the system stays as it is. The
      // control data is not extracted, so it never appears in the file lists.
      ASSERT_EQ(Shell("dpkg-deb -x " + Quote(deb) + " " + Quote(Root(deb))).status, 0);
    }
  }
  // Takes the packages, their unpacked trees and the staged install with it, as all lie under
  // dir_.
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static std::string Architecture() {
    std::string arch = Shell("dpkg --print-architecture").output;
    // Cuts the newline that dpkg prints, which would otherwise end up inside the package file
    // names.
    return arch.substr(0, arch.find('\n'));
  }

  // The packages this build makes. Without WITH_PRINTER_APP there is no app package, and loops
  // over this list skip it.
  static std::vector<fs::path> Debs() {
#ifdef WITH_PRINTER_APP
    return {driver_, app_};
#else
    return {driver_};
#endif
  }

  // stem() drops only the last extension, so dots in the version survive: a_1.2_amd64.deb unpacks
  // to a_1.2_amd64.
  static fs::path Root(const fs::path& deb) { return dir_ / deb.stem(); }

  // Asked for a single field, dpkg-deb prints its value without the name. Only the final newline
  // goes; a long description keeps its inner ones.
  static std::string Field(const fs::path& deb, const std::string& name) {
    std::string value = Shell("dpkg-deb -f " + Quote(deb) + " " + name).output;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static inline fs::path dir_, driver_, app_;
};

// Compares two ways: the packages together against a fresh install, which finds files that no
// package claims, then each package against a fixed list, which finds files in the wrong one. A
// newly installed file must be added to its list.
TEST_F(Package, HoldsExactlyWhatTheInstallPuts) {
  const fs::path staged = dir_ / "staged";
  // DESTDIR is put before the /usr prefix, so the staged paths begin with usr/ just as the
  // unpacked ones do.
  const Command install =
      Shell("DESTDIR=" + Quote(staged) + " cmake --install " BUILD_DIR " --prefix /usr");
  ASSERT_EQ(install.status, 0) << install.output;
  std::set<std::string> packaged;
  // The union hides a file that sits in both packages; the separate lists below would show it.
  for (const fs::path& deb : Debs()) packaged.merge(FilesUnder(Root(deb)));
  EXPECT_EQ(packaged, FilesUnder(staged));
  EXPECT_EQ(
      FilesUnder(Root(driver_)),
      (std::set<std::string>{
          "usr/lib/cups/filter/bannertovorn", "usr/lib/cups/filter/commandtovorn",
          "usr/lib/cups/filter/imagetovorn",
          "usr/lib/cups/filter/pdftovorn", "usr/lib/cups/filter/rastertovorn",
          "usr/lib/cups/filter/texttovorn", "usr/share/cups/model/vorn/vorn.ppd",
          "usr/share/cups/model/vorn/vorn-58mm.ppd", "usr/share/cups/model/vorn/vorn-80mm-180dpi.ppd",
          "usr/share/cups/model/vorn/generic-escpos-58mm.ppd",
          "usr/share/cups/model/vorn/generic-escpos-80mm.ppd",
          "usr/share/cups/model/vorn/generic-escpos-80mm-180dpi.ppd",
          "usr/share/doc/printer-driver-vorn/changelog.gz",
          "usr/share/doc/printer-driver-vorn/copyright", "usr/share/man/man8/commandtovorn.8.gz",
          "usr/share/man/man8/bannertovorn.8.gz", "usr/share/man/man8/imagetovorn.8.gz", "usr/share/man/man8/pdftovorn.8.gz",
          "usr/share/man/man8/rastertovorn.8.gz", "usr/share/man/man8/texttovorn.8.gz"}));
#ifdef WITH_PRINTER_APP
  EXPECT_EQ(
      FilesUnder(Root(app_)),
      (std::set<std::string>{
          "usr/bin/vorn-printer-app", "usr/lib/systemd/system/vorn-printer-app.service",
          "usr/share/doc/vorn-printer-app/changelog.gz", "usr/share/doc/vorn-printer-app/copyright",
          "usr/share/man/man8/vorn-printer-app.8.gz"}));
  EXPECT_NE(ReadFile(Root(app_) / "usr/lib/systemd/system/vorn-printer-app.service")
                .find("ExecStart=/usr/bin/vorn-printer-app server"),
            std::string::npos);
#endif
}

// The model folder holds the printer descriptions alone: no folder of the build comes along.
TEST_F(Package, ModelFolderHoldsOnlyThePpds) {
  // Directories count here, marked by a trailing slash, so even an empty stray folder breaks the
  // equality. The model folder itself is not listed, since the walk starts inside it.
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(Root(driver_) / "usr/share/cups/model"))
    entries.insert(fs::relative(entry.path(), Root(driver_)).string() +
                   (entry.is_directory() ? "/" : ""));
  EXPECT_EQ(entries, (std::set<std::string>{"usr/share/cups/model/vorn/",
                                            "usr/share/cups/model/vorn/vorn.ppd",
                                            "usr/share/cups/model/vorn/vorn-58mm.ppd",
                                            "usr/share/cups/model/vorn/vorn-80mm-180dpi.ppd",
                                            "usr/share/cups/model/vorn/generic-escpos-58mm.ppd",
                                            "usr/share/cups/model/vorn/generic-escpos-80mm.ppd",
                                            "usr/share/cups/model/vorn/generic-escpos-80mm-180dpi.ppd"}));
}

TEST_F(Package, FiltersAreExecutableByEveryone) {
  for (const char* filter : {"texttovorn", "commandtovorn", "rastertovorn", "bannertovorn"}) {
    struct stat info {};
    ASSERT_EQ(stat((Root(driver_) / "usr/lib/cups/filter" / filter).c_str(), &info), 0) << filter;
    // The mask keeps the setuid, setgid and sticky bits along with the permissions, so any of them
    // set fails the test as well.
    EXPECT_EQ(info.st_mode & 07777, 0755u) << filter;
  }
}

TEST_F(Package, ControlFieldsDescribeIt) {
  EXPECT_EQ(Field(driver_, "Package"), "printer-driver-vorn");
  EXPECT_EQ(Field(driver_, "Version"), VERSION);
  // Searched and not compared whole, since a dependency field can carry versions and further
  // libraries.
  EXPECT_NE(Field(driver_, "Depends").find("libcups2"), std::string::npos)
      << Field(driver_, "Depends");
  EXPECT_EQ(Field(driver_, "Recommends"), "cups-daemon, cups-filters");
  EXPECT_NE(Field(driver_, "Maintainer").find('@'), std::string::npos);
#ifdef WITH_PRINTER_APP
  EXPECT_EQ(Field(app_, "Package"), "vorn-printer-app");
  EXPECT_NE(Field(app_, "Depends").find("libpappl1"), std::string::npos) << Field(app_, "Depends");
  EXPECT_NE(Field(app_, "Description").find("IPP Everywhere"), std::string::npos);
#endif
  EXPECT_NE(Field(driver_, "Description").find("texttovorn"), std::string::npos);
}

TEST_F(Package, PackagedPpdPassesCupstestppd) {
  const Command test = TestInstalledPpd(Root(driver_));
  EXPECT_EQ(test.status, 0) << test.output;
  // The verdict must be printed too: a zero status alone does not show that a PPD was tested.
  EXPECT_NE(test.output.find(": PASS"), std::string::npos) << test.output;
}

TEST_F(Package, ManPagesRenderWithoutWarnings) {
  struct Page {
    const char* page;
    std::vector<const char*> sections;
    // The unpacked package that holds the page, as the app's page is in a package of its own.
    fs::path root;
  };
  std::vector<Page> pages = {
      {"texttovorn",
       {"SYNOPSIS", "JOB OPTIONS", "DIAGNOSTICS", "EXIT STATUS", "FILES", "SEE ALSO"},
       Root(driver_)},
      {"commandtovorn",
       {"SYNOPSIS", "DIAGNOSTICS", "EXIT STATUS", "FILES", "SEE ALSO"},
       Root(driver_)},
      {"rastertovorn",
       {"SYNOPSIS", "JOB OPTIONS", "DIAGNOSTICS", "EXIT STATUS", "FILES", "SEE ALSO"},
       Root(driver_)},
  };
#ifdef WITH_PRINTER_APP
  pages.push_back({"vorn-printer-app",
                   {"SYNOPSIS", "OPTIONS", "DRIVERS", "JOB ATTRIBUTES", "DEVICES", "SEE ALSO"},
                   Root(app_)});
#endif
  for (const auto& p : pages) {
    const fs::path path = p.root / "usr/share/man/man8" / (std::string(p.page) + ".8.gz");
    // The rendered page goes to /dev/null, so it cannot mix with the output that must be empty.
    const Command warnings =
        Shell("LC_ALL=C.UTF-8 man --warnings -l " + Quote(path) + " >/dev/null");
    EXPECT_EQ(warnings.output, "") << p.page;
    // A fixed width and locale keep the rendering independent of the terminal and the user's
    // settings. The headings are then sought anywhere in the text.
    const std::string text = Shell("LC_ALL=C.UTF-8 MANWIDTH=100 man -l " + Quote(path)).output;
    for (const char* section : p.sections)
      EXPECT_NE(text.find(section), std::string::npos) << p.page << " " << section;
  }
}

TEST_F(Package, LintianFindsNoErrors) {
  for (const fs::path& deb : Debs()) {
    // Lintian's warnings are tolerated; only errors make it fail. Its error lines start with "E:
    // ", which the second check looks for.
    const Command lint = Shell("lintian --fail-on error " + Quote(deb));
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_EQ(lint.output.find("E: "), std::string::npos) << lint.output;
  }
}

}  // namespace
